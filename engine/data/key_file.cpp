/*
 * Opens, searches and rewrites a key file: block 0 holds the header, block n holds node n, and the
 * leaves are linked both ways in ascending order. Opening checks the header and keeps it in memory
 * with a copy of the root. Searches go down from the root through get_node, which prefers
 * unwritten changes to the file's bytes. put_node only collects changes, so write_key_changes must
 * follow before they reach the file. Sequential reading steps a KeyPosition, which carries its own
 * copy of a leaf that put_node keeps in touch through k.watch.
 */
#include "engine/data/key_file.h"

#include <algorithm>
#include <cstring>

#include "engine/core/run_error.h"
#include "engine/data/key_value.h"
#include "engine/data/position_flags.h"

namespace zv {

namespace {

// A header with a greater depth is refused at opening, so the path array in search has room for
// each level.
constexpr unsigned kMaxDepth = 32;

[[noreturn]] void damaged(const KeyControlBlock& k) {
  raise_error(kInvalidKeyFile, k.path);
}

// Search modes: by value alone, by value and record number, and the place of
// a new entry (after every equal value with a record number <= its own).
enum class Mode { Value, Entry, Insert };

// Goes down by the first entry not smaller than the value, and along the next links when a whole
// node is smaller. The result is the first entry at or after the place searched for, or kFoundEnd
// with the index one past the last leaf's entries.
SearchResult search(KeyControlBlock& k, const std::vector<uint8_t>& value, uint32_t record,
                    Mode mode) {
  SearchResult r;
  const size_t len = k.key_length();
  uint32_t n = k.header.root;
  unsigned level = 1;
  uint32_t steps = 0;
  // The nodes passed on the way down: a child met again is a loop.
  std::array<uint32_t, kMaxDepth + 1> path;
  size_t depth = 0;
  get_node(k, n, r.node);
  path[depth++] = n;
  for (;;) {
    const bool leaf = level >= k.header.depth;
    // Whether entry i comes before the place searched for.  Entries ascend
    // (by value, then record number), so the place is found by halving.
    auto before = [&](unsigned i) {
      int c = compare_key_values(k.value(r.node, i), value.data(), len);
      // Above the leaves the number is a child node, not a record, so the value alone decides. A
      // run of equal values is therefore entered at its first child, and the next links lead
      // through the rest.
      if (c != 0 || !leaf) return c < 0;
      switch (mode) {
        case Mode::Value:
          return false;
        case Mode::Entry:
          return k.number(r.node, i) < record;
        case Mode::Insert:
          // With equal values under records 3 and 7, inserting record 5 passes 3 and stops at 7,
          // which gives index 1.
          return k.number(r.node, i) <= record;
      }
      return false;
    };
    // For 10, 20, 30, 40 and the value 30: mid 2 is not before, so hi is 2; mid 1 is before, so lo
    // is 2, the first entry not smaller. When all are smaller, lo ends at count().
    unsigned lo = 0, hi = r.node.count();
    while (lo < hi) {
      unsigned mid = (lo + hi) / 2;
      if (before(mid))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo < r.node.count()) {
      const uint32_t num = k.number(r.node, lo);
      if (!leaf) {
        for (size_t j = 0; j < depth; ++j)
          if (path[j] == num) damaged(k);
        if (depth == path.size()) damaged(k);
        n = num;
        ++level;
        get_node(k, n, r.node);
        path[depth++] = n;
        continue;
      }
      // Insert never reports equality: its caller gets a place, not a match. Entry mode reports it
      // only when the record number agrees as well.
      const bool same = compare_key_values(k.value(r.node, lo), value.data(), len) == 0;
      r.outcome = same && mode != Mode::Insert && (mode != Mode::Entry || num == record)
                      ? kFoundEqual
                      : kFoundGreater;
      r.record = num;
      r.node_no = n;
      r.index = int(lo);
      return r;
    }
    // Every entry of the node is smaller: go on along the level.
    uint32_t next = r.node.next();
    if (next == 0) {
      // No entry on this level reaches the value, so it lies beyond the whole file. The end is
      // reported on the last leaf, whatever level the search had come to.
      if (!leaf) {
        n = k.header.last_leaf;
        get_node(k, n, r.node);
      }
      r.outcome = kFoundEnd;
      r.record = 0;
      r.node_no = n;
      r.index = r.node.count();
      return r;
    }
    // Steps are counted over the whole search, so a ring of next links ends here as damage instead
    // of looping.
    if (++steps > k.header.nodes) damaged(k);
    n = next;
    get_node(k, n, r.node);
    // The neighbour replaces its sibling in the path, which keeps one node for each level.
    path[depth - 1] = n;
  }
}

// Entries ascend strictly along the leaves (value, then record number).  A
// neighbour that breaks the order is a damaged chain, which would otherwise
// lead a reading loop round and round.
bool ascends(const KeyControlBlock& k, const KeyNode& a, unsigned i, const KeyNode& b, unsigned j) {
  int c = compare_key_values(k.value(a, i), k.value(b, j), k.key_length());
  return c < 0 || (c == 0 && k.number(a, i) < k.number(b, j));
}

// A leaf whose own entries ascend: checked as a reading loop enters it, so
// that, with the check at each neighbour, the values read only ever grow
// (or only ever fall) and a chain of damaged links cannot lead round.
bool leaf_ascends(const KeyControlBlock& k, const KeyNode& node) {
  for (unsigned i = 1; i < node.count(); ++i)
    if (!ascends(k, node, i - 1, node, i)) return false;
  return true;
}

// Takes entry 0 at each level. With depth 1 the root is itself the leaf and may be empty; an empty
// node above the leaves is damage.
uint32_t leftmost_leaf(KeyControlBlock& k, KeyNode& node) {
  uint32_t n = k.header.root;
  get_node(k, n, node);
  for (unsigned level = 1; level < k.header.depth; ++level) {
    if (node.count() == 0) damaged(k);
    uint32_t child = k.number(node, 0);
    if (child == n) damaged(k);
    n = child;
    get_node(k, n, node);
  }
  return n;
}

}  // namespace

// The three single bytes put the two 16-bit fields at the odd offsets 31 and 33. Bytes not stored
// here are written as zero, and decode_key_header must keep the same offsets.
std::array<uint8_t, kKeyBlockSize> encode_key_header(const KeyFileHeader& h) {
  std::array<uint8_t, kKeyBlockSize> b{};
  store_u32(&b[0], h.root);
  store_u32(&b[4], h.entries);
  store_u32(&b[8], h.nodes);
  store_u32(&b[12], h.last_leaf);
  store_u32(&b[16], h.last_record);
  store_u32(&b[20], h.first_record);
  b[28] = h.attributes;
  b[29] = h.capacity;
  b[30] = h.components;
  store_u16(&b[31], h.entry_length);
  store_u16(&b[33], h.depth);
  return b;
}

KeyFileHeader decode_key_header(const uint8_t* b) {
  KeyFileHeader h;
  h.root = load_u32(b);
  h.entries = load_u32(b + 4);
  h.nodes = load_u32(b + 8);
  h.last_leaf = load_u32(b + 12);
  h.last_record = load_u32(b + 16);
  h.first_record = load_u32(b + 20);
  h.attributes = b[28];
  h.capacity = b[29];
  h.components = b[30];
  h.entry_length = load_u16(b + 31);
  h.depth = load_u16(b + 33);
  return h;
}

// Ordinal 37 of DATA/ITEMS.DAT gives DATA/ITEMS.K11, or .I11 for an index; ordinal 10 gives .K0A.
// Two base-36 digits tell 1296 ordinals apart, after which names repeat.
std::string key_file_name(const std::string& data_path, int ordinal, bool index) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string base = data_path;
  auto slash = base.find_last_of('/');
  auto dot = base.find_last_of('.');
  // Only a dot after the last slash starts an extension; one in a folder name must stay.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  base += index ? ".I" : ".K";
  base += kDigits[(ordinal / 36) % 36];
  base += kDigits[ordinal % 36];
  return base;
}

int create_key_file(const std::string& path, const KeyDescriptor& key) {
  DosFile f;
  if (f.create(path) != 0) return -1;
  KeyFileHeader h;
  h.attributes = key.attributes;
  h.entry_length = uint16_t(key.length + 4);
  // A key of length 10 has entries of 14 bytes and so a capacity of 499 / 14 = 35. Opening
  // compares this with k.capacity(), so the two calculations must agree.
  h.capacity = uint8_t(499 / h.entry_length);
  h.components = uint8_t(key.components.size());
  auto head = encode_key_header(h);
  std::array<uint8_t, kKeyBlockSize> zero{};
  if (!f.write_at(0, head.data(), head.size()) ||
      !f.write_at(kKeyBlockSize, zero.data(), zero.size()) || !f.commit())
    return -1;
  return 0;
}

// A missing file is returned as kKeyFileMustBeRebuilt and other open errors as they are, but a
// damaged header is raised, not returned.
int open_key_file(KeyControlBlock& k, bool read_only) {
  int err = k.file.open(k.path, read_only);
  if (err == kDosFileNotFound || err == kDosPathNotFound) return kKeyFileMustBeRebuilt;
  if (err) return err;
  read_key_file_header(k);
  k.saved_value.assign(k.key_length(), ' ');
  k.saved_value_stale = false;
  k.position_entry.assign(k.entry_length(), 0);
  return 0;
}

void read_key_file_header(KeyControlBlock& k) {
  std::array<uint8_t, kKeyBlockSize> b;
  long got = k.file.read_at(0, b.data(), b.size());
  if (got < 0) file_error(k.file.last_error(), k.path);
  if (size_t(got) < kKeyBlockSize) damaged(k);
  KeyFileHeader h = decode_key_header(b.data());
  // Checked ahead of the damage tests, so that a file whose entry length differs from the declared
  // key gets its own error.
  if (h.entry_length != k.entry_length()) raise_error(kInternalKeyEntryLength, k.path);
  long long size = k.file.size();
  if (size < 0) file_error(k.file.last_error(), k.path);
  // Nodes are numbered from 1 behind the header block, so 3 nodes need at least 4 blocks; with a
  // capacity of 35 they can hold at most 105 entries.
  if (h.capacity != k.capacity() || h.nodes == 0 || h.root == 0 || h.root > h.nodes ||
      h.last_leaf == 0 || h.last_leaf > h.nodes || h.depth == 0 || h.depth > kMaxDepth ||
      (unsigned long long)size < (unsigned long long)(h.nodes + 1ull) * kKeyBlockSize ||
      // Every entry sits in a leaf: a count beyond what the nodes hold is
      // damage, which readers that trust the count would otherwise walk.
      (unsigned long long)h.entries > (unsigned long long)h.nodes * k.capacity())
    damaged(k);
  k.header = h;
  k.open = true;
  // The root copy is read from the file once, then kept in step by put_node.
  KeyNode root;
  // get_node would answer the root's number from root_copy, which is not filled yet, so this read
  // goes to the file directly.
  long r = k.file.read_at(uint64_t(h.root) * kKeyBlockSize, root.b.data(), kKeyBlockSize);
  if (r < 0) file_error(k.file.last_error(), k.path);
  if (size_t(r) < kKeyBlockSize || root.count() > k.capacity()) {
    k.open = false;
    damaged(k);
  }
  k.root_copy = root;
  k.node_cache.clear();
  k.node_cache.set_file_size(uint64_t(size));
  k.changed_nodes.clear();
  k.header_changed = false;
  // Nodes numbered above this are new to the file; write_key_changes tells the cache so.
  k.nodes_written = h.nodes;
}

void close_key_file(KeyControlBlock& k) {
  k.file.close();
  k.open = false;
  k.watch = KeyWatch{};
  // Statements write their changes before they return, also when they
  // fail (StatementWrites); what is left here is of no file.
  k.changed_nodes.clear();
  k.header_changed = false;
  k.node_cache.clear();
  k.node_cache.set_file_size(0);
}

// The order of the sources matters: a changed node must be found before the cache, which still
// holds the bytes last written. Code that changes header.root must refresh root_copy too, as
// put_node does when called after the change; otherwise the former root is returned.
void get_node(KeyControlBlock& k, uint32_t n, KeyNode& out) {
  if (n == 0 || n > k.header.nodes) damaged(k);
  if (n == k.header.root) {
    out = k.root_copy;
    return;
  }
  if (auto it = k.changed_nodes.find(n); it != k.changed_nodes.end()) {
    out = it->second;
    return;
  }
  // The cache block that holds the node, read whole when it is missing.
  const uint64_t offset = uint64_t(n) * kKeyBlockSize;
  // If a cache block were eight nodes long, node 10 would lie in block 1, two nodes from its
  // start.
  const uint64_t block = offset / kKeyCacheBlock;
  const size_t in = size_t(offset % kKeyCacheBlock);
  size_t valid = 0;
  const uint8_t* bytes = k.node_cache.find(block, valid);
  std::array<uint8_t, kKeyCacheBlock> read;
  if (!bytes) {
    long got = k.file.read_at(block * kKeyCacheBlock, read.data(), read.size());
    if (got < 0) file_error(k.file.last_error(), k.path);
    valid = size_t(got);
    k.node_cache.insert(block, read.data(), valid);
    bytes = read.data();
  }
  // A block at the end of the file may be read short; a node that is not wholly within the bytes
  // read is damage.
  if (valid < in + kKeyBlockSize) damaged(k);
  std::memcpy(out.b.data(), bytes + in, kKeyBlockSize);
  if (out.count() > k.capacity()) damaged(k);
}

// A new node must be counted in header.nodes before it is put, or its number is refused here.
void put_node(KeyControlBlock& k, uint32_t n, const KeyNode& node) {
  if (n == 0 || n > k.header.nodes) damaged(k);
  // The root goes into the map as well: write_key_changes writes from the map and does not look at
  // root_copy.
  k.changed_nodes[n] = node;
  if (n == k.header.root) k.root_copy = node;
  KeyPosition* pos = k.watch.position;
  if (pos && pos->node_no == n) {
    // The reading position's copy follows the links of its leaf; a change
    // of its entries makes the next read find the position again.
    if (std::memcmp(&pos->node.b[kKeyNodeHeadSize], &node.b[kKeyNodeHeadSize],
                    kKeyBlockSize - kKeyNodeHeadSize) != 0 ||
        pos->node.count() != node.count()) {
      if (k.watch.flags) *k.watch.flags |= kPosRefind;
    }
    pos->node.set_next(node.next());
    pos->node.set_prev(node.prev());
    pos->node.set_parent(node.parent());
  }
}

void write_key_changes(KeyControlBlock& k) {
  std::vector<uint32_t> order;
  order.reserve(k.changed_nodes.size());
  for (const auto& [n, node] : k.changed_nodes) order.push_back(n);
  // Ascending order lets new nodes extend the file one after another.
  std::sort(order.begin(), order.end());
  for (uint32_t n : order) {
    const KeyNode& node = k.changed_nodes.at(n);
    if (!k.file.write_at(uint64_t(n) * kKeyBlockSize, node.b.data(), kKeyBlockSize))
      file_error(k.file.last_error(), k.path);
    k.node_cache.update(uint64_t(n) * kKeyBlockSize, node.b.data(), kKeyBlockSize,
                        n > k.nodes_written);
  }
  k.changed_nodes.clear();
  // With 5 nodes written and header.nodes at 7, nodes 6 and 7 passed as new above; from here on
  // they count as old.
  k.nodes_written = std::max(k.nodes_written, k.header.nodes);
  if (!k.header_changed) return;
  k.header_changed = false;
  KeyFileHeader& h = k.header;
  // These fields come from the declaration, not from what was read, so they agree with the checks
  // made at the next opening.
  h.attributes = k.decl.attributes;
  h.capacity = uint8_t(k.capacity());
  h.components = uint8_t(k.decl.components.size());
  h.entry_length = uint16_t(k.entry_length());
  auto b = encode_key_header(h);
  if (!k.file.write_at(0, b.data(), b.size())) file_error(k.file.last_error(), k.path);
  k.node_cache.update(0, b.data(), b.size());
}

// Marks the header as changed so that it is written in any case; waiting nodes go out before it.
void write_key_header(KeyControlBlock& k) {
  k.header_changed = true;
  write_key_changes(k);
}

// Finds the first of several equal values, the one with the lowest record number. The record
// argument 0 plays no part in this mode.
SearchResult key_search(KeyControlBlock& k, const std::vector<uint8_t>& value) {
  return search(k, value, 0, Mode::Value);
}

SearchResult key_search_entry(KeyControlBlock& k, uint32_t record,
                              const std::vector<uint8_t>& value) {
  return search(k, value, record, Mode::Entry);
}

bool key_value_exists(KeyControlBlock& k, const std::vector<uint8_t>& value) {
  return key_search(k, value).outcome == kFoundEqual;
}

// Finds the n-th entry, counted from 1, by adding up the leaves' counts, so the cost grows with n.
// With leaves of 3 and 4 entries, n = 5 skips the first and gives index 5 - 3 - 1 = 1 in the
// second.
SearchResult key_locate_position(KeyControlBlock& k, uint32_t n) {
  SearchResult r;
  r.node_no = leftmost_leaf(k, r.node);
  if (n == 0 || n > k.header.entries) {
    r.outcome = kFoundEnd;
    return r;
  }
  uint32_t seen = 0;
  for (uint32_t steps = 0;; ++steps) {
    // seen stays below n here, since a leaf is added only when n lies beyond it, so the unsigned
    // difference cannot wrap.
    if (n - seen <= r.node.count()) {
      r.index = int(n - seen - 1);
      r.record = k.number(r.node, unsigned(r.index));
      r.outcome = kFoundEqual;
      return r;
    }
    seen += r.node.count();
    uint32_t next = r.node.next();
    if (next == 0) {
      r.outcome = kFoundEnd;
      r.index = r.node.count();
      return r;
    }
    if (steps > k.header.nodes) damaged(k);
    r.node_no = next;
    get_node(k, next, r.node);
  }
}

// The leaves are ordered by value, so a record number alone can only be found by reading them from
// the start. The place counts from 1; 0 means the record has no entry.
uint32_t key_position_of(KeyControlBlock& k, uint32_t record) {
  KeyNode node;
  leftmost_leaf(k, node);
  uint32_t ordinal = 0;
  for (uint32_t steps = 0;; ++steps) {
    for (unsigned i = 0; i < node.count(); ++i) {
      ++ordinal;
      if (k.number(node, i) == record) return ordinal;
    }
    uint32_t next = node.next();
    if (next == 0) return 0;
    if (steps > k.header.nodes) damaged(k);
    get_node(k, next, node);
  }
}

// With n = 0 the position is set on the first leaf but no record is returned. A place beyond the
// entries also returns 0, with the index at 0.
uint32_t key_first(KeyControlBlock& k, KeyPosition& pos, uint32_t n) {
  SearchResult r = key_locate_position(k, n == 0 ? 1 : n);
  pos.node = r.node;
  pos.node_no = r.node_no;
  pos.index = 0;
  if (n == 0 || r.outcome != kFoundEqual) return 0;
  pos.index = r.index;
  return r.record;
}

// Relies on header.last_leaf instead of going down the tree, so that field must follow whenever
// another leaf becomes the last.
uint32_t key_last(KeyControlBlock& k, KeyPosition& pos) {
  pos.node_no = k.header.last_leaf;
  get_node(k, pos.node_no, pos.node);
  if (pos.node.count() == 0) {
    pos.index = 0;
    return 0;
  }
  pos.index = pos.node.count() - 1;
  return k.number(pos.node, unsigned(pos.index));
}

// The end is told by slot_count + 1, while key_previous tells the start by 0. At the end the
// position stays on the last entry, so a repeated call gives the same answer.
uint32_t key_next(KeyControlBlock& k, KeyPosition& pos, uint32_t slot_count) {
  if (pos.node.count() == 0) return slot_count + 1;
  if (pos.index + 1 < int(pos.node.count())) {
    ++pos.index;
    return k.number(pos.node, unsigned(pos.index));
  }
  uint32_t next = pos.node.next();
  if (next == 0) {
    pos.index = pos.node.count() - 1;
    return slot_count + 1;
  }
  // The neighbour is read into a local node and checked first; damage then leaves the position
  // where it was.
  KeyNode node;
  get_node(k, next, node);
  if (node.count() == 0 || !ascends(k, pos.node, pos.node.count() - 1u, node, 0) ||
      !leaf_ascends(k, node))
    damaged(k);
  pos.node = node;
  pos.node_no = next;
  pos.index = 0;
  return k.number(pos.node, 0);
}

uint32_t key_previous(KeyControlBlock& k, KeyPosition& pos) {
  if (pos.node.count() == 0) return 0;
  if (pos.index > 0) {
    // An index beyond the entries counts as just after the last one: with 4 entries, 9 becomes 4
    // and the step below gives 3.
    if (pos.index > int(pos.node.count())) pos.index = pos.node.count();
    --pos.index;
    return k.number(pos.node, unsigned(pos.index));
  }
  uint32_t prev = pos.node.prev();
  if (prev == 0) return 0;
  KeyNode node;
  get_node(k, prev, node);
  // The mirror of key_next's check: the neighbour's last entry must come before the first entry of
  // the leaf being left.
  if (node.count() == 0 || !ascends(k, node, node.count() - 1u, pos.node, 0) ||
      !leaf_ascends(k, node))
    damaged(k);
  pos.node = node;
  pos.node_no = prev;
  pos.index = node.count() - 1;
  return k.number(pos.node, unsigned(pos.index));
}

}  // namespace zv
