#include "engine/data/key_rebuild.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "engine/core/error_state.h"
#include "engine/core/run_error.h"
#include "engine/data/folder_lock.h"
#include "engine/data/key_value.h"
#include "engine/data/open_files.h"
#include "engine/data/record_statements.h"

namespace zv {

namespace {

constexpr uint32_t kSlotsPerRead = 1024;

// The entries of one key: values side by side, record numbers beside them.
struct KeyEntries {
  std::vector<uint8_t> values;
  std::vector<uint32_t> records;
};

// A key tree grown in memory by appends at its right end, the insert's
// outcome for a value greater than every stored one: a node with room takes
// the entry and its ancestors' last entries take the new value; a full node
// is not split but gets a new right neighbour holding the entry alone,
// announced to the level above in the same way, and a full root gets a new
// root over it and its neighbour.
class AppendedTree {
 public:
  explicit AppendedTree(const KeyControlBlock& k)
      : k_(k), len_(k.key_length()), cap_(k.capacity()), nodes_(2) {}

  void append(uint32_t record, const uint8_t* value) {
    if (h_.entries == 0) h_.first_record = record;
    ++h_.entries;
    h_.last_record = record;
    uint32_t n = h_.last_leaf, number = record;
    bool leaf = true;
    for (;;) {
      if (nodes_[n].count() < cap_) {
        add(n, number, value);
        if (!leaf) nodes_[number].set_parent(n);
        for (uint32_t p = nodes_[n].parent(); p != 0; p = nodes_[p].parent())
          std::memcpy(last_value(p), value, len_);
        return;
      }
      const uint32_t m = new_node();
      add(m, number, value);
      nodes_[m].set_prev(n);
      nodes_[m].set_parent(nodes_[n].parent());
      nodes_[n].set_next(m);
      if (leaf) h_.last_leaf = m;
      if (!leaf) nodes_[number].set_parent(m);
      if (n == h_.root) {
        new_root(n, m);
        return;
      }
      n = nodes_[n].parent();
      number = m;
      leaf = false;
    }
  }

  // The key file's bytes: the header, then nodes 1 to the number of nodes.
  std::vector<uint8_t> file_bytes() const {
    KeyFileHeader h = h_;
    h.attributes = k_.decl.attributes;
    h.capacity = uint8_t(cap_);
    h.components = uint8_t(k_.decl.components.size());
    h.entry_length = uint16_t(k_.entry_length());
    std::vector<uint8_t> out(nodes_.size() * kKeyBlockSize);
    auto head = encode_key_header(h);
    std::memcpy(out.data(), head.data(), head.size());
    for (size_t n = 1; n < nodes_.size(); ++n)
      std::memcpy(&out[n * kKeyBlockSize], nodes_[n].b.data(), kKeyBlockSize);
    return out;
  }

 private:
  void add(uint32_t n, uint32_t number, const uint8_t* value) {
    KeyNode& node = nodes_[n];
    uint8_t* e = k_.entry(node, node.count());
    store_u32(e, number);
    std::memcpy(e + 4, value, len_);
    node.set_count(node.count() + 1u);
  }
  uint8_t* last_value(uint32_t n) { return k_.entry(nodes_[n], nodes_[n].count() - 1u) + 4; }
  uint32_t new_node() {
    nodes_.emplace_back();
    return ++h_.nodes;
  }
  void new_root(uint32_t left, uint32_t right) {
    const uint32_t root = new_node();
    add(root, left, last_value(left));
    add(root, right, last_value(right));
    nodes_[left].set_parent(root);
    nodes_[right].set_parent(root);
    h_.root = root;
    ++h_.depth;
  }

  const KeyControlBlock& k_;
  const size_t len_;
  const unsigned cap_;
  KeyFileHeader h_;
  std::vector<KeyNode> nodes_;  // by node number; [0] unused
};

// Reads the live records once and collects every key's entries in record
// order; a key without attribute 0x40 leaves out null values.
std::vector<KeyEntries> collect_entries(FileControlBlock& f,
                                        const std::function<void(uint32_t, uint32_t)>& progress) {
  const DataFileHeader& h = f.header;
  const size_t rlen = h.record_length, dlen = f.layout.data_length();
  if (rlen != f.layout.record_length) raise_error(kInvalidRecordDeclaration, f.path);
  std::vector<KeyEntries> out(f.keys.size());
  std::vector<uint8_t> buf(size_t(kSlotsPerRead) * rlen), data(dlen);
  for (uint32_t n = 1; n <= h.slot_count;) {
    const uint32_t count = std::min(kSlotsPerRead, h.slot_count - n + 1);
    const size_t want = size_t(count) * rlen;
    long got = f.data.read_at(uint64_t(n - 1) * rlen + h.first_record_offset, buf.data(), want);
    if (got < 0) file_error(f.data.last_error(), f.path);
    if (size_t(got) < want) raise_error(kInvalidDataFile, f.path);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* slot = &buf[size_t(i) * rlen];
      if (slot[0] & kStatusDeleted) continue;
      std::memcpy(data.data(), slot + kRecordPrefixSize, dlen);
      if (f.layout.attributes & kFileAttrScrambleData) scramble(data.data(), dlen, f.scramble_key);
      for (size_t k = 0; k < f.keys.size(); ++k) {
        const KeyControlBlock& kcb = f.keys[k];
        if (!kcb.decl.is_key()) continue;
        std::vector<uint8_t> v = build_key_value(kcb.decl, kcb.kinds, data);
        if (!(kcb.decl.attributes & kKeyAttrNulls) && is_null_key_value(kcb.decl, kcb.kinds, v))
          continue;
        out[k].values.insert(out[k].values.end(), v.begin(), v.end());
        out[k].records.push_back(n + i);
      }
    }
    n += count;
    if (progress) progress(n - 1, h.slot_count);
  }
  return out;
}

std::vector<uint8_t> build_key_file(const KeyControlBlock& k, const KeyEntries& e) {
  const size_t len = k.key_length();
  std::vector<uint32_t> order(e.records.size());
  std::iota(order.begin(), order.end(), 0u);
  // Collected in record order: a stable sort by value keeps equal values in
  // record order.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return compare_key_values(&e.values[size_t(a) * len], &e.values[size_t(b) * len], len) < 0;
  });
  AppendedTree tree(k);
  for (uint32_t i : order) tree.append(e.records[i], &e.values[size_t(i) * len]);
  return tree.file_bytes();
}

[[noreturn]] void failed_on(const std::string& path) {
  const int err = errno;
  set_dos_error_from_errno(err);
  file_error(dos_error_from_errno(err), path);
}

}  // namespace

std::vector<std::string> leftover_files(const std::string& data_path, const FileLayout& layout) {
  std::vector<std::string> found;
  auto look = [&](const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) found.push_back(path);
  };
  for (size_t i = 0; i < layout.keys.size(); ++i)
    if (layout.keys[i].is_key()) look(key_file_name(data_path, int(i + 1), false) + ".NEW");
  look(data_path + ".NEW");
  return found;
}

std::vector<std::string> remove_leftover_files(const FileControlBlock& f) {
  std::vector<std::string> removed;
  for (const std::string& path : leftover_files(f.path, f.layout))
    if (::unlink(path.c_str()) == 0) removed.push_back(path.substr(path.find_last_of('/') + 1));
  if (!removed.empty()) sync_folder_of(f.path);
  return removed;
}

void rebuild_key_files(FileControlBlock& f,
                       const std::function<void(uint32_t done, uint32_t total)>& progress) {
  // Readers wait until every key file is whole again.
  ChangeLock lock(f);
  std::vector<KeyEntries> entries = collect_entries(f, progress);
  const bool registered = is_open_path(f.path);
  for (size_t i = 0; i < f.keys.size(); ++i) {
    KeyControlBlock& k = f.keys[i];
    if (!k.decl.is_key()) continue;
    const std::string final_path = key_file_name(f.path, k.ordinal, false);
    const std::string temp = final_path + ".NEW";
    std::vector<uint8_t> bytes = build_key_file(k, entries[i]);
    entries[i] = KeyEntries{};
    DosFile out;
    if (int err = out.create_new(temp)) file_error(err, temp);
    if (!out.write_at(0, bytes.data(), bytes.size()) || !out.commit())
      file_error(out.last_error(), temp);
    out.close();
    if (k.file.is_open()) {
      if (registered) unregister_open_file(k.path);
      close_key_file(k);
    }
    if (std::rename(temp.c_str(), final_path.c_str()) != 0) failed_on(final_path);
  }
  sync_folder_of(f.path);
  f.sequence_mode = kSequenceNone;
  f.sequence_key = -1;
  f.key_position = KeyPosition{};
  for (KeyControlBlock& k : f.keys) {
    if (!k.decl.is_key() || k.file.is_open()) continue;
    k.path = key_file_name(f.path, k.ordinal, false);
    if (int err = open_key_file(k)) file_error(err, k.path);
    if (registered && !register_open_file(k.path, k.file.fd(), f.owner, OpenFileKind::Key))
      raise_error(kFileAlreadyOpen, k.path);
  }
  if (progress) progress(f.header.slot_count, f.header.slot_count);
}

}  // namespace zv
