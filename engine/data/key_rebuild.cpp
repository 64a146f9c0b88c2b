#include "engine/data/key_rebuild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/error_state.h"
#include "engine/core/run_error.h"
#include "engine/data/file_system_calls.h"
#include "engine/data/folder_lock.h"
#include "engine/data/key_value.h"
#include "engine/data/open_files.h"
#include "engine/data/record_statements.h"

namespace zv {

namespace {

constexpr uint32_t kSlotsPerRead = 1024;
// Bytes of a run read back at a time while the runs are merged.
constexpr size_t kMergeBuffer = 64 * 1024;

size_t& run_limit() {
  static size_t bytes = kDefaultRebuildRunBytes;
  return bytes;
}

[[noreturn]] void failed_on(const std::string& path) {
  const int err = errno;
  set_dos_error_from_errno(err);
  file_error(dos_error_from_errno(err), path);
}

// Where finished nodes go: the key file being made, written in runs of
// consecutive nodes.
class NodeWriter {
 public:
  NodeWriter(DosFile& out, const std::string& path) : out_(out), path_(path) {}
  void put(uint32_t n, const uint8_t* node) {
    if (!pending_.empty() && n != first_ + pending_.size() / kKeyBlockSize) flush();
    if (pending_.empty()) first_ = n;
    pending_.insert(pending_.end(), node, node + kKeyBlockSize);
    if (pending_.size() >= kMergeBuffer) flush();
  }
  void flush() {
    if (pending_.empty()) return;
    if (!out_.write_at(uint64_t(first_) * kKeyBlockSize, pending_.data(), pending_.size()))
      file_error(out_.last_error(), path_);
    pending_.clear();
  }

 private:
  DosFile& out_;
  const std::string& path_;
  uint32_t first_ = 0;
  std::vector<uint8_t> pending_;
};

// A key tree grown by appends at its right end, the insert's outcome for a
// value greater than every stored one: a node with room takes the entry and
// its ancestors' last entries take the new value; a full node is not split
// but gets a new right neighbour holding the entry alone, announced to the
// level above in the same way, and a full root gets a new root over it and
// its neighbour.  Only the right-hand node of each level still changes:
// a node is written out as soon as it has a right neighbour.
class AppendedTree {
 public:
  AppendedTree(const KeyControlBlock& k, NodeWriter& out)
      : k_(k), out_(out), len_(k.key_length()), cap_(k.capacity()) {
    live_[1] = KeyNode{};
  }

  void append(uint32_t record, const uint8_t* value) {
    if (h_.entries == 0) h_.first_record = record;
    ++h_.entries;
    h_.last_record = record;
    uint32_t n = h_.last_leaf, number = record;
    bool leaf = true;
    for (;;) {
      if (node(n).count() < cap_) {
        add(n, number, value);
        if (!leaf) node(number).set_parent(n);
        for (uint32_t p = node(n).parent(); p != 0; p = node(p).parent())
          std::memcpy(last_value(p), value, len_);
        return;
      }
      const uint32_t m = new_node();
      add(m, number, value);
      node(m).set_prev(n);
      node(m).set_parent(node(n).parent());
      node(n).set_next(m);
      if (leaf) h_.last_leaf = m;
      if (!leaf) node(number).set_parent(m);
      if (n == h_.root) {
        new_root(n, m);
        finished(n);
        return;
      }
      const uint32_t up = node(n).parent();
      finished(n);
      n = up;
      number = m;
      leaf = false;
    }
  }

  // Writes the nodes still open and the header.
  void finish(DosFile& file, const std::string& path) {
    for (auto& [n, kn] : live_) out_.put(n, kn.b.data());
    out_.flush();
    KeyFileHeader h = h_;
    h.attributes = k_.decl.attributes;
    h.capacity = uint8_t(cap_);
    h.components = uint8_t(k_.decl.components.size());
    h.entry_length = uint16_t(k_.entry_length());
    auto head = encode_key_header(h);
    if (!file.write_at(0, head.data(), head.size())) file_error(file.last_error(), path);
  }

 private:
  KeyNode& node(uint32_t n) { return live_.at(n); }
  void add(uint32_t n, uint32_t number, const uint8_t* value) {
    KeyNode& kn = node(n);
    uint8_t* e = k_.entry(kn, kn.count());
    store_u32(e, number);
    std::memcpy(e + 4, value, len_);
    kn.set_count(kn.count() + 1u);
  }
  uint8_t* last_value(uint32_t n) { return k_.entry(node(n), node(n).count() - 1u) + 4; }
  uint32_t new_node() {
    live_[++h_.nodes] = KeyNode{};
    return h_.nodes;
  }
  void new_root(uint32_t left, uint32_t right) {
    const uint32_t root = new_node();
    add(root, left, last_value(left));
    add(root, right, last_value(right));
    node(left).set_parent(root);
    node(right).set_parent(root);
    h_.root = root;
    ++h_.depth;
  }
  void finished(uint32_t n) {
    out_.put(n, node(n).b.data());
    live_.erase(n);
  }

  const KeyControlBlock& k_;
  NodeWriter& out_;
  const size_t len_;
  const unsigned cap_;
  KeyFileHeader h_;
  std::map<uint32_t, KeyNode> live_;  // the right-hand node of each level
};

// A key's entries (record number, then value) put in key order within a
// memory bound: runs collected in record order are sorted in memory; when
// there is more than one, each goes to a scratch file beside the key file
// (removed from the folder as soon as it is made) and the runs are merged,
// an earlier run first among equal values, as record order has it.
class EntrySorter {
 public:
  EntrySorter(size_t len, std::string scratch)
      : len_(len), entry_(len + 4), scratch_(std::move(scratch)) {}
  ~EntrySorter() {
    if (fd_ >= 0) file_system_calls().close(fd_);
  }
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  void add(uint32_t record, const uint8_t* value) {
    const size_t limit = std::max(run_limit(), entry_);
    if (!run_.empty() && run_.size() + entry_ > limit) spill();
    if (run_.capacity() < limit) run_.reserve(limit);  // grown once, not by doubling
    uint8_t e[4];
    store_u32(e, record);
    run_.insert(run_.end(), e, e + 4);
    run_.insert(run_.end(), value, value + len_);
  }

  template <class Out>
  void finish(Out&& out) {
    if (runs_.empty()) {
      for (uint32_t i : sorted_run()) out(load_u32(&run_[i * entry_]), &run_[i * entry_ + 4]);
      return;
    }
    spill();
    merge(out);
  }

 private:
  std::vector<uint32_t> sorted_run() const {
    std::vector<uint32_t> order(run_.size() / entry_);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return compare_key_values(&run_[a * entry_ + 4], &run_[b * entry_ + 4], len_) < 0;
    });
    return order;
  }

  void spill() {
    if (run_.empty()) return;
    if (fd_ < 0) {
      fd_ = file_system_calls().open(scratch_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno == EEXIST) {  // left by a rebuild cut off
        file_system_calls().unlink(scratch_.c_str());
        fd_ =
            file_system_calls().open(scratch_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      }
      if (fd_ < 0) failed_on(scratch_);
      file_system_calls().unlink(scratch_.c_str());
    }
    std::vector<uint32_t> order = sorted_run();
    runs_.push_back({written_, order.size()});
    std::vector<uint8_t> chunk;
    chunk.reserve(kMergeBuffer + entry_);
    auto write = [&] {
      for (size_t done = 0; done < chunk.size();) {
        ssize_t w = file_system_calls().pwrite(fd_, chunk.data() + done, chunk.size() - done,
                                               off_t(written_));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) failed_on(scratch_);
        done += size_t(w);
        written_ += uint64_t(w);
      }
      chunk.clear();
    };
    for (uint32_t i : order) {
      chunk.insert(chunk.end(), &run_[i * entry_], &run_[i * entry_] + entry_);
      if (chunk.size() >= kMergeBuffer) write();
    }
    write();
    run_.clear();
  }

  // One run being read back: its next entry at `at` in `buf`.
  struct Reader {
    uint64_t offset = 0, left = 0;  // in the scratch file, entries
    std::vector<uint8_t> buf;
    size_t at = 0;
  };
  bool fill(Reader& r) {
    if (r.at < r.buf.size()) return true;
    if (r.left == 0) return false;
    const uint64_t n = std::min<uint64_t>(r.left, std::max<size_t>(1, kMergeBuffer / entry_));
    r.buf.resize(size_t(n) * entry_);
    for (size_t done = 0; done < r.buf.size();) {
      ssize_t got = file_system_calls().pread(fd_, r.buf.data() + done, r.buf.size() - done,
                                              off_t(r.offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) failed_on(scratch_);
      done += size_t(got);
    }
    r.offset += r.buf.size();
    r.left -= n;
    r.at = 0;
    return true;
  }

  template <class Out>
  void merge(Out&& out) {
    std::vector<Reader> readers(runs_.size());
    for (size_t i = 0; i < runs_.size(); ++i) {
      readers[i].offset = runs_[i].first;
      readers[i].left = runs_[i].second;
    }
    auto value = [&](size_t i) { return &readers[i].buf[readers[i].at + 4]; };
    // A min-heap of run numbers by their next entry's value, the earlier
    // run first among equal values.
    auto later = [&](size_t a, size_t b) {
      int c = compare_key_values(value(a), value(b), len_);
      return c > 0 || (c == 0 && a > b);
    };
    std::vector<size_t> heap;
    for (size_t i = 0; i < readers.size(); ++i)
      if (fill(readers[i])) heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      const size_t i = heap.back();
      Reader& r = readers[i];
      out(load_u32(&r.buf[r.at]), &r.buf[r.at + 4]);
      r.at += entry_;
      if (fill(r)) {
        std::push_heap(heap.begin(), heap.end(), later);
      } else {
        heap.pop_back();
      }
    }
  }

  const size_t len_, entry_;
  const std::string scratch_;
  std::vector<uint8_t> run_;
  int fd_ = -1;
  uint64_t written_ = 0;
  std::vector<std::pair<uint64_t, uint64_t>> runs_;  // offset, entries
};

// Reads the live records once and gives key `key`'s entry of each, in
// record order; a key without attribute 0x40 leaves out null values.
// progress gets the slots read so far of all `passes` reads of the file.
template <class Out>
void collect_entries(FileControlBlock& f, size_t key, unsigned pass, unsigned passes, Out&& out,
                     const std::function<void(uint32_t, uint32_t)>& progress) {
  const DataFileHeader& h = f.header;
  const size_t rlen = h.record_length, dlen = f.layout.data_length();
  if (rlen != f.layout.record_length) raise_error(kInvalidRecordDeclaration, f.path);
  const KeyControlBlock& kcb = f.keys[key];
  std::vector<uint8_t> buf(size_t(kSlotsPerRead) * rlen), data(dlen), v;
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
      build_key_value(kcb.decl, kcb.kinds, data, v);
      if (!(kcb.decl.attributes & kKeyAttrNulls) && is_null_key_value(kcb.decl, kcb.kinds, v))
        continue;
      out(n + i, v.data());
    }
    n += count;
    if (progress)
      progress(uint32_t((uint64_t(pass) * h.slot_count + (n - 1)) / passes), h.slot_count);
  }
}

}  // namespace

std::vector<std::string> leftover_files(const std::string& data_path, const FileLayout& layout) {
  std::vector<std::string> found;
  auto look = [&](const std::string& path) {
    struct stat st;
    if (file_system_calls().lstat(path.c_str(), &st) == 0) found.push_back(path);
  };
  for (size_t i = 0; i < layout.keys.size(); ++i)
    if (layout.keys[i].is_key()) look(key_file_name(data_path, int(i + 1), false) + ".NEW");
  look(data_path + ".NEW");
  return found;
}

std::vector<std::string> remove_leftover_files(const FileControlBlock& f) {
  std::vector<std::string> removed;
  for (const std::string& path : leftover_files(f.path, f.layout))
    if (file_system_calls().unlink(path.c_str()) == 0)
      removed.push_back(path.substr(path.find_last_of('/') + 1));
  if (!removed.empty()) sync_folder_of(f.path);
  return removed;
}

void set_rebuild_run_bytes(size_t bytes) {
  run_limit() = bytes;
}

namespace {

void rebuild_keys(FileControlBlock& f, const std::function<bool(const KeyControlBlock&)>& chosen,
                  const std::function<void(uint32_t done, uint32_t total)>& progress) {
  // Readers wait until every key file is whole again.
  ChangeLock lock(f);
  const bool registered = is_open_path(f.path);
  unsigned passes = 0, pass = 0;
  for (const KeyControlBlock& k : f.keys) passes += k.decl.is_key() && chosen(k) ? 1 : 0;
  for (size_t i = 0; i < f.keys.size(); ++i) {
    KeyControlBlock& k = f.keys[i];
    if (!k.decl.is_key() || !chosen(k)) continue;
    const std::string final_path = key_file_name(f.path, k.ordinal, false);
    const std::string temp = final_path + ".NEW";
    EntrySorter sorter(k.key_length(), final_path + ".SRT");
    collect_entries(
        f, i, pass++, passes,
        [&](uint32_t record, const uint8_t* value) { sorter.add(record, value); }, progress);
    DosFile out;
    if (int err = out.create_new(temp)) file_error(err, temp);
    NodeWriter writer(out, temp);
    AppendedTree tree(k, writer);
    sorter.finish([&](uint32_t record, const uint8_t* value) { tree.append(record, value); });
    tree.finish(out, temp);
    if (!out.commit()) file_error(out.last_error(), temp);
    out.close();
    if (k.file.is_open()) {
      if (registered) unregister_open_file(k.path);
      close_key_file(k);
    }
    if (file_system_calls().rename(temp.c_str(), final_path.c_str()) != 0) failed_on(final_path);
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

}  // namespace

void rebuild_key_files(FileControlBlock& f,
                       const std::function<void(uint32_t done, uint32_t total)>& progress) {
  rebuild_keys(
      f, [](const KeyControlBlock&) { return true; }, progress);
}

void rebuild_deferred_keys(FileControlBlock& f) {
  rebuild_keys(f, [](const KeyControlBlock& k) { return k.entries_deferred; }, {});
  for (KeyControlBlock& k : f.keys) k.entries_deferred = false;
}

}  // namespace zv
