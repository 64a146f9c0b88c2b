// Key files: one B+-tree per key over (key value, record number) entries,
// in 512-byte blocks.  Block 0 is the header, block n (n >= 1) node n at
// offset n x 512.  Little-endian throughout.
//
// KeyFileHeader, 512 bytes:
//   offset width  meaning                                   new file
//   0      32     root node number                          1
//   4      32     number of entries                         0
//   8      32     number of nodes (highest node number)     1
//   12     32     last leaf (rightmost node of the lowest level)  1
//   16     32     record number of the last entry in key order    0
//   20     32     record number of the first entry in key order   0
//   24     4      zero
//   28     8      key attributes (from the key descriptor)
//   29     8      node capacity: 499 / entry length
//   30     8      number of components
//   31     16     entry length: key length + 4
//   33     16     depth: number of levels                   1
//   35     477    zero
//
// KeyNode, 512 bytes:
//   0      8      number of entries
//   1      32     next node on the same level (0: none)
//   5      32     previous node on the same level (0: none)
//   9      32     parent node (0 for the root)
//   13     capacity x entry length: the entries in key order; rest zero
//
// KeyEntry: a 32-bit number, then the key value (key length bytes).  In a
// leaf the number is a record number; above the leaves it is a child node
// and the value the highest value in that child's subtree.
//
// Entries are ordered by key value (unsigned bytes) and, among equal values,
// by record number.  Nodes are never reused: a new node is always number of
// nodes + 1, and a node that falls empty is written as zeros.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/block_cache.h"
#include "engine/data/dos_file.h"
#include "engine/data/file_declaration.h"

namespace zv {

inline constexpr size_t kKeyBlockSize = 512;
inline constexpr size_t kKeyNodeHeadSize = 13;
inline constexpr size_t kNodesPerCacheBlock = 8;
inline constexpr size_t kKeyCacheBlock = kNodesPerCacheBlock * kKeyBlockSize;

struct KeyFileHeader {
  uint32_t root = 1;
  uint32_t entries = 0;
  uint32_t nodes = 1;
  uint32_t last_leaf = 1;
  uint32_t last_record = 0;
  uint32_t first_record = 0;
  uint8_t attributes = 0;
  uint8_t capacity = 0;
  uint8_t components = 0;
  uint16_t entry_length = 0;
  uint16_t depth = 1;
};

std::array<uint8_t, kKeyBlockSize> encode_key_header(const KeyFileHeader& h);
KeyFileHeader decode_key_header(const uint8_t* block);

struct KeyNode {
  std::array<uint8_t, kKeyBlockSize> b{};
  uint8_t count() const { return b[0]; }
  uint32_t next() const { return load_u32(&b[1]); }
  uint32_t prev() const { return load_u32(&b[5]); }
  uint32_t parent() const { return load_u32(&b[9]); }
  void set_count(unsigned n) { b[0] = uint8_t(n); }
  void set_next(uint32_t n) { store_u32(&b[1], n); }
  void set_prev(uint32_t n) { store_u32(&b[5], n); }
  void set_parent(uint32_t n) { store_u32(&b[9], n); }
  void clear() { b.fill(0); }
};

// Where a file's key-order reading stands: a copy of the leaf, its number
// and the entry index in it.
struct KeyPosition {
  KeyNode node;
  uint32_t node_no = 0;
  int index = 0;
};

// A file being read in a key's order lets that key's changes adjust the
// reading position (see key_insert and key_delete).
struct KeyWatch {
  KeyPosition* position = nullptr;
  uint16_t* flags = nullptr;
  uint32_t* sequence_position = nullptr;
};

// Outcomes of a search.
inline constexpr int kFoundEqual = 1;
inline constexpr int kFoundGreater = 2;
inline constexpr int kFoundEnd = 4;

struct SearchResult {
  int outcome = kFoundEnd;
  uint32_t record = 0;
  uint32_t node_no = 0;
  int index = 0;
  KeyNode node;
};

// The run-time state of one declared key.
struct KeyControlBlock {
  KeyDescriptor decl;
  std::vector<ValueKind> kinds;  // one per component
  int ordinal = 0;               // among the file's keys and indexes, from 1
  std::string path;
  DosFile file;
  bool open = false;
  KeyFileHeader header;
  KeyNode root_copy;
  // The file's bytes as last read or written, kNodesPerCacheBlock nodes to
  // a block: a node missing from the cache brings in its neighbours too.
  BlockCache node_cache{kKeyCacheBlock};
  // The nodes a statement (or a bulk import's batch) changed and whether it
  // changed the header: kept until they are written, each once and in node
  // order (write_key_changes).
  std::unordered_map<uint32_t, KeyNode> changed_nodes;
  bool header_changed = false;
  uint32_t nodes_written = 0;  // the number of nodes the file held after the last write
  // Value of the record last read or written; built from the record as read
  // only when it is asked for (saved_key_value) while stale.
  std::vector<uint8_t> saved_value;
  bool saved_value_stale = false;
  std::vector<uint8_t> position_entry;  // record number and value of the reading position
  KeyWatch watch;                       // set while the file is read in this key's order
  // ADD leaves this key's entry out: a bulk import lays the key's entries
  // afterwards, from all the records at once (rebuild_key_files).
  bool entries_deferred = false;

  size_t key_length() const { return decl.length; }
  size_t entry_length() const { return size_t(decl.length) + 4; }
  unsigned capacity() const { return unsigned(499 / entry_length()); }

  // Entry access in a node of this key.
  uint8_t* entry(KeyNode& n, unsigned i) const {
    return &n.b[kKeyNodeHeadSize + i * entry_length()];
  }
  const uint8_t* entry(const KeyNode& n, unsigned i) const {
    return &n.b[kKeyNodeHeadSize + i * entry_length()];
  }
  uint32_t number(const KeyNode& n, unsigned i) const { return load_u32(entry(n, i)); }
  const uint8_t* value(const KeyNode& n, unsigned i) const { return entry(n, i) + 4; }
};

// NAME.K01 for the first key of NAME.DAT: the data file's path with its
// extension replaced by ".K" (".I" for an index) and the ordinal in base 36.
std::string key_file_name(const std::string& data_path, int ordinal, bool index);

// Creates a key file: the header of a new file and an empty node 1.
// Returns 0, or -1 when the file cannot be made.
int create_key_file(const std::string& path, const KeyDescriptor& key);

// Opens the key file named in kcb.path (for reading only with read_only)
// and reads its header and root.  Returns 0, 46 when the file is missing, or
// the DOS error.  A short or inconsistent header raises 38, a wrong entry
// length internal error 1018.
int open_key_file(KeyControlBlock& k, bool read_only = false);
// Reads the header and the root of the open key file again, its node cache
// emptied (another program changed the file).  Raises as open_key_file.
void read_key_file_header(KeyControlBlock& k);
void close_key_file(KeyControlBlock& k);

// Node access: node numbers outside 1..number of nodes and short blocks
// raise 38 with the key file's path.  get_node checks the entry count; it
// reads the file only for a node that is neither the root, changed by the
// statement, nor cached.  put_node changes the node for the statement's
// later reads; the file gets it from write_key_changes.
void get_node(KeyControlBlock& k, uint32_t n, KeyNode& out);
void put_node(KeyControlBlock& k, uint32_t n, const KeyNode& node);
// Writes each node the statement changed once, in node order, then the
// header if it changed (the key file is committed at the end of the
// statement).  write_key_header writes the header in any case.
void write_key_changes(KeyControlBlock& k);
void write_key_header(KeyControlBlock& k);

SearchResult key_search(KeyControlBlock& k, const std::vector<uint8_t>& value);
SearchResult key_search_entry(KeyControlBlock& k, uint32_t record,
                              const std::vector<uint8_t>& value);
SearchResult key_locate_position(KeyControlBlock& k, uint32_t n);
uint32_t key_position_of(KeyControlBlock& k, uint32_t record);
bool key_value_exists(KeyControlBlock& k, const std::vector<uint8_t>& value);

// Moving a reading position.  key_first places it on the n-th entry (0 when
// n is 0 or beyond the entries); key_next returns slot_count + 1 past the
// last entry and leaves the position there; key_previous returns 0 before
// the first.
uint32_t key_first(KeyControlBlock& k, KeyPosition& pos, uint32_t n);
uint32_t key_last(KeyControlBlock& k, KeyPosition& pos);
uint32_t key_next(KeyControlBlock& k, KeyPosition& pos, uint32_t slot_count);
uint32_t key_previous(KeyControlBlock& k, KeyPosition& pos);

// Insert (ADDKEY) and delete of one entry; both change the key header.  A
// null value of a key without attribute 0x40 is neither stored nor deleted.
// A delete whose entry is missing raises 46.
void key_insert(KeyControlBlock& k, uint32_t record, const std::vector<uint8_t>& value);
void key_delete(KeyControlBlock& k, uint32_t record, const std::vector<uint8_t>& value);

}  // namespace zv
