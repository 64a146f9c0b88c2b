/*
 * Compares a data file and its key and memo files with the declaration and with each other,
 * collecting findings as sentences in a CheckReport. check_data_file takes a shared lock, checks
 * header, descriptors and size, then reads the slots once into Slots, which the later steps
 * consult for what is live. KeyCheck walks each key's tree and matches its leaves against values
 * built afresh from the live records; check_memo follows the chains the slots name. Damage that
 * would make further reading meaningless ends the step, or the whole check, early; other findings
 * are added and the work goes on.
 */
#include "engine/data/data_check.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/run_error.h"
#include "engine/data/data_file_header.h"
#include "engine/data/file_control_block.h"
#include "engine/data/file_locks.h"
#include "engine/data/file_system_calls.h"
#include "engine/data/key_file.h"
#include "engine/data/key_rebuild.h"
#include "engine/data/key_value.h"
#include "engine/data/memo_file.h"

namespace zv {

namespace {

// Slots read at a time while streaming a data file.
constexpr uint32_t kSlotsPerRead = 1024;

// A file read in pieces at given offsets, opened read-only; never raises.
class Source {
 public:
  explicit Source(const std::string& path) {
    fd_ = file_system_calls().open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) error_ = errno;
    struct stat st;
    // Opening a directory read-only succeeds, so the type is tested here and anything but a
    // regular file is turned into an error code for why_not_open.
    if (fd_ >= 0 && (file_system_calls().fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      file_system_calls().close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) size_ = uint64_t(st.st_size);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() {
    if (fd_ >= 0) file_system_calls().close(fd_);
  }
  bool is_open() const { return fd_ >= 0; }
  // Why the file is not open: "missing", or that it cannot be read and the
  // system's reason.
  std::string why_not_open() const {
    // ENOTDIR means that a part of the path is no folder, so the file cannot exist there either.
    if (error_ == ENOENT || error_ == ENOTDIR) return "missing";
    return std::string("cannot be read: ") + std::strerror(error_);
  }
  uint64_t size() const { return size_; }
  // Shares the file with the clerks' statements (file_locks.h): waits for
  // the statement or action changing it, then keeps changes out until
  // closed.  The size is taken again under the lock.  Raises 32 when the
  // wait runs out.
  void lock_shared(const std::string& path) {
    DosFile file;
    file.adopt(fd_);
    lock_file_waiting(file, DosFile::Lock::kShared, path);
    file.release();
    window_.clear();  // what was read before the lock may have changed
    struct stat st;
    if (file_system_calls().fstat(fd_, &st) == 0) size_ = uint64_t(st.st_size);
  }
  // True when all len bytes at offset were read.  Small reads (a key
  // node) come from a window of the file read ahead, which the shared lock
  // keeps true: a walk of a tree reads mostly neighbouring nodes.
  bool read(uint64_t offset, void* buf, size_t len) const {
    if (len == 0) return true;
    // Reads of up to 8 KB go through the 64 KB window, longer ones straight to the file. A small
    // read at 100000 loads bytes up to 165536; 512 bytes at 165000 then come from memory, while
    // 512 at 165400 run past the window and load it again from 165400.
    if (len <= kWindow / 8) {
      // A cleared window fails this test for any offset, since len is above 0 here, so it is
      // filled before use.
      if (offset < window_at_ || offset + len > window_at_ + window_.size()) {
        window_.resize(kWindow);
        window_at_ = offset;
        size_t got = 0;
        if (!read_direct(offset, window_.data(), kWindow, &got)) {
          // The buffer was already resized, so it is emptied on an error; otherwise the next read
          // would take its contents for bytes of the file.
          window_.clear();
          return false;
        }
        // Near the end of the file the window shrinks to what was read, so bytes past the end do
        // not count as present.
        window_.resize(got);
        if (len > got) return false;
      }
      std::memcpy(buf, window_.data() + (offset - window_at_), len);
      return true;
    }
    size_t got = 0;
    return read_direct(offset, buf, len, &got) && got == len;
  }

 private:
  static constexpr size_t kWindow = 64 * 1024;

  // Reads up to len bytes; `got` says how many (short at the end of the
  // file).  False on an error.
  bool read_direct(uint64_t offset, void* buf, size_t len, size_t* got) const {
    size_t done = 0;
    // pread may return fewer bytes than asked for; only 0 means the end of the file.
    while (done < len) {
      ssize_t n = file_system_calls().pread(fd_, static_cast<char*>(buf) + done, len - done,
                                            off_t(offset + done));
      if (n < 0) return false;
      if (n == 0) break;
      done += size_t(n);
    }
    *got = done;
    return true;
  }

  int fd_ = -1;
  int error_ = 0;
  uint64_t size_ = 0;
  // Changed by the const read(), so one Source must not be read from two threads at once.
  mutable std::vector<uint8_t> window_;
  mutable uint64_t window_at_ = 0;
};

std::string file_name(const std::string& path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0: the whole path is the name.
  return path.substr(path.find_last_of('/') + 1);
}

struct Checker {
  CheckReport& report;
  void problem(std::string s) { report.problems.push_back(std::move(s)); }
};

// What the slots of a data file hold, kept small: one status byte per slot
// and the memo link of each live record that has one.
struct Slots {
  std::vector<uint8_t> status;                            // [n] for slot n; [0] unused
  std::vector<std::pair<uint32_t, uint32_t>> memo_links;  // record, first block
  bool live(uint32_t n) const {
    // Numbers read from a damaged file can be anything: 0 and numbers past the last slot count as
    // not live, so after a true result a caller may index per-slot tables with n.
    return n != 0 && n < status.size() && !(status[n] & kStatusDeleted);
  }
};

// Calls each(record number, record data) for every live record, reading the
// data file in runs of slots.  False when a run cannot be read.
template <class Each>
bool for_each_live(const Source& data, const DataFileHeader& h, const FileLayout& layout,
                   uint16_t key, Each&& each) {
  const size_t rlen = h.record_length;
  std::vector<uint8_t> buf(size_t(kSlotsPerRead) * rlen);
  // With 2500 slots the runs are 1 to 1024, 1025 to 2048 and 2049 to 2500, the last of 452 slots.
  // Slot n begins (n - 1) record lengths after the first record offset, as numbering starts at 1.
  for (uint32_t n = 1; n <= h.slot_count;) {
    const uint32_t count = std::min(kSlotsPerRead, h.slot_count - n + 1);
    if (!data.read(h.first_record_offset + uint64_t(n - 1) * rlen, buf.data(), count * rlen))
      return false;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* slot = &buf[size_t(i) * rlen];
      if (slot[0] & kStatusDeleted) continue;
      std::span<uint8_t> record(slot + kRecordPrefixSize, rlen - kRecordPrefixSize);
      // Works in place on the buffer, not on the file. The span handed on points into that buffer,
      // so it holds only during the call: the next run overwrites it.
      if (layout.attributes & kFileAttrScrambleData) scramble(record.data(), record.size(), key);
      each(n + i, slot, std::span<const uint8_t>(record));
    }
    n += count;
  }
  return true;
}

// The entries a key must hold: those of the live records whose value is
// stored, in record order, values side by side.
struct Expected {
  std::vector<uint32_t> records;  // ascending
  std::vector<uint8_t> values;
  std::vector<uint32_t> index_of;  // [record]: 1 + its index in records, 0 for none
  // Called once the records are in: each then is found in one step.
  void index() {
    // With records 2, 5 and 7 the table has 8 places and index_of[5] is 2, so find(5) gives 1 and
    // find(3) gives -1. Sizing by the last record relies on the records being ascending.
    index_of.assign(records.empty() ? 0 : size_t(records.back()) + 1, 0);
    for (size_t i = 0; i < records.size(); ++i) index_of[records[i]] = uint32_t(i + 1);
  }
  // The index of the record's entry, or -1 when it has none.
  long find(uint32_t record) const {
    return record < index_of.size() && index_of[record] ? long(index_of[record]) - 1 : -1;
  }
};

// Checks one key file; run is its only entry and is meant to be called once. The descriptor and
// the kinds are held by reference and must outlive the object.
class KeyCheck {
 public:
  KeyCheck(Checker& c, const std::string& path, const KeyDescriptor& kd,
           const std::vector<ValueKind>& kinds)
      : c_(c),
        file_(path),
        name_(file_name(path)),
        kd_(kd),
        kinds_(kinds),
        len_(kd.length),
        elen_(len_ + 4),
        cap_(unsigned(499 / elen_)) {}

  // The order matters: read_header sizes seen_, walk_tree marks the nodes it reaches in it, and
  // check_unused_nodes looks at the rest.
  void run(const Source& data, const DataFileHeader& dh, const FileLayout& layout, uint16_t key,
           const Slots& slots) {
    if (!file_.is_open()) return problem(file_.why_not_open());
    if (!read_header()) return;
    Expected want;
    const bool nulls = kd_.attributes & kKeyAttrNulls;
    std::vector<uint8_t> v;
    for_each_live(data, dh, layout, key, [&](uint32_t n, const uint8_t*, auto record) {
      build_key_value(kd_, kinds_, record, v);
      // A key without the nulls attribute holds no entry for a null value, so such a record is not
      // expected; if an entry for it turns up, check_leaves reports it as differing.
      if (!nulls && is_null_key_value(kd_, kinds_, v)) return;
      want.records.push_back(n);
      want.values.insert(want.values.end(), v.begin(), v.end());
    });
    want.index();
    std::vector<uint32_t> leaves;
    // With a walk cut short the leaves are incomplete, and comparing them would report sound
    // records as missing.
    if (!walk_tree(leaves)) return;
    check_leaves(leaves, want, slots);
    check_unused_nodes();
  }

 private:
  void problem(const std::string& what) { c_.problem(name_ + ": " + what); }
  void node_problem(uint32_t n, const std::string& what) {
    problem("node " + std::to_string(n) + " " + what);
  }

  // Returns false only for faults that make the walk impossible; a wrong capacity, attribute,
  // component count or last leaf is reported and the check goes on.
  bool read_header() {
    std::array<uint8_t, kKeyBlockSize> b;
    if (!file_.read(0, b.data(), b.size())) {
      problem("header is short");
      return false;
    }
    h_ = decode_key_header(b.data());
    // Every position within a node is worked out from the entry length, so nothing after this
    // could be read rightly with another one.
    if (h_.entry_length != elen_) {
      problem("entry length differs from the key");
      return false;
    }
    if (h_.capacity != cap_) problem("node capacity differs from the key");
    if (h_.attributes != kd_.attributes) problem("key attributes differ from the key");
    if (h_.components != kd_.components.size()) problem("component count differs from the key");
    const uint64_t blocks = file_.size() / kKeyBlockSize;
    // Block 0 is the header and nodes count from 1, so 9 nodes need 10 whole blocks. The 1ull
    // makes the sum 64-bit: in 32 bits the greatest node count would wrap to 0 and pass.
    if (h_.nodes == 0 || h_.nodes + 1ull > blocks) {
      problem("node count beyond the file");
      return false;
    }
    if (h_.root == 0 || h_.root > h_.nodes) {
      problem("root out of range");
      return false;
    }
    if (h_.depth == 0 || h_.depth > 32) {
      problem("depth out of range");
      return false;
    }
    if (h_.last_leaf == 0 || h_.last_leaf > h_.nodes) problem("last leaf out of range");
    seen_.assign(size_t(h_.nodes) + 1, false);
    return true;
  }

  bool read_node(uint32_t n, KeyNode& node) {
    if (file_.read(uint64_t(n) * kKeyBlockSize, node.b.data(), kKeyBlockSize)) return true;
    node_problem(n, "cannot be read");
    return false;
  }
  // An entry is a 4-byte number followed by the value. With values of 10 bytes entries are 14
  // apart, so entry 2 has its number 28 bytes after the node head and its value at 32. The number
  // is a child node above the leaves and a record in a leaf.
  uint32_t number(const KeyNode& n, unsigned i) const {
    return load_u32(&n.b[kKeyNodeHeadSize + i * elen_]);
  }
  const uint8_t* value(const KeyNode& n, unsigned i) const {
    return &n.b[kKeyNodeHeadSize + i * elen_ + 4];
  }

  // Walks the tree level by level from the root, holding one level's node
  // numbers (and the values their parents hold for them) at a time; fills
  // leaves with the lowest level, left to right.  False when the damage
  // stops the walk.
  bool walk_tree(std::vector<uint32_t>& leaves) {
    // parents and highest run parallel to level: item i of each belongs to node level[i]. The root
    // has parent 0 and no value, which is why the value test below starts at depth 2.
    std::vector<uint32_t> level{h_.root}, parents{0};
    std::vector<uint8_t> highest;  // the parent's value for each node of the level
    seen_[h_.root] = true;
    for (unsigned depth = 1; depth <= h_.depth; ++depth) {
      if (level.empty()) {
        problem("the tree ends above its depth");
        return false;
      }
      const bool leaf = depth == h_.depth;
      std::vector<uint32_t> below, below_parents;
      std::vector<uint8_t> below_highest;
      for (size_t i = 0; i < level.size(); ++i) {
        const uint32_t n = level[i];
        KeyNode node;
        if (!read_node(n, node)) return false;
        const unsigned count = node.count();
        // Must come before any use of number or value with this count, which would otherwise index
        // past the node's bytes.
        if (count > cap_) {
          node_problem(n, "holds more entries than fit");
          return false;
        }
        if (n == h_.root && (node.parent() || node.next() || node.prev()))
          problem("root has a parent or neighbours");
        // Only the root may be empty: that is the form of a key without entries.
        if (count == 0 && n != h_.root) node_problem(n, "is empty");
        if (n != h_.root && node.parent() != parents[i]) node_problem(n, "names the wrong parent");
        // Neighbours are taken across the whole level, not within one parent: in a level of 4, 7,
        // 9 node 7 must name 4 and 9, and node 4 must name 0 before it.
        const uint32_t want_prev = i ? level[i - 1] : 0,
                       want_next = i + 1 < level.size() ? level[i + 1] : 0;
        if (n != h_.root && (node.prev() != want_prev || node.next() != want_next))
          node_problem(n, "is not linked to its neighbours");
        if (depth > 1 && count > 0 &&
            compare_key_values(&highest[i * len_], value(node, count - 1), len_) != 0)
          problem("entry for node " + std::to_string(n) + " does not hold its highest value");
        if (leaf) continue;
        for (unsigned j = 0; j < count; ++j) {
          const uint32_t child = number(node, j);
          if (child == 0 || child > h_.nodes) {
            node_problem(n, "names a child out of range");
            return false;
          }
          // Marking each child once bounds the walk by the node count, even when damaged links
          // lead back up or two parents name the same node.
          if (seen_[child]) {
            node_problem(child, "is reached twice (a loop)");
            return false;
          }
          seen_[child] = true;
          below.push_back(child);
          below_parents.push_back(n);
          // The child's highest value as its parent holds it is kept for the next level, where it
          // is compared with the child's last entry; the parent need not be read again.
          below_highest.insert(below_highest.end(), value(node, j), value(node, j) + len_);
        }
      }
      if (leaf) {
        leaves = std::move(level);
        break;
      }
      level = std::move(below);
      parents = std::move(below_parents);
      highest = std::move(below_highest);
    }
    if (!leaves.empty() && leaves.back() != h_.last_leaf)
      problem("last leaf is not the rightmost leaf");
    return true;
  }

  // Order, unique values, and keys = live records along the leaves.
  void check_leaves(const std::vector<uint32_t>& leaves, const Expected& want, const Slots& slots) {
    const bool unique = !(kd_.attributes & kKeyAttrDuplicates);
    // One byte per slot, so that a big file needs little memory. It stops at 255 since wrapping
    // would be wrong: 257 entries would come out as 1 and look right.
    std::vector<uint8_t> entries_of(slots.status.size(), 0);
    std::vector<uint8_t> prev_value;
    uint32_t prev_record = 0, total = 0, first = 0, last = 0;
    bool twice = false;
    for (uint32_t n : leaves) {
      KeyNode node;
      if (!read_node(n, node)) return;
      for (unsigned i = 0; i < node.count(); ++i) {
        const uint32_t rec = number(node, i);
        const uint8_t* v = value(node, i);
        if (total) {
          int cmp = compare_key_values(prev_value.data(), v, len_);
          // Entries with equal values are ordered by record number, so equal values with a record
          // that does not rise are out of order too, as is the same entry held twice.
          if (cmp > 0 || (cmp == 0 && prev_record >= rec))
            problem("entries out of order at record " + std::to_string(rec));
          else if (cmp == 0 && unique && !twice) {
            problem("unique key holds a value twice (records " + std::to_string(prev_record) +
                    " and " + std::to_string(rec) + ")");
            // Only the first doubled value is named, which keeps a badly damaged unique key from
            // flooding the report.
            twice = true;
          }
        }
        // Kept before the live test below, so an entry for a dead record still takes part in the
        // order and in the counts.
        prev_value.assign(v, v + len_);
        prev_record = rec;
        if (!total) first = rec;
        last = rec;
        ++total;
        if (!slots.live(rec)) {
          problem("entry names record " + std::to_string(rec) + ", which is not live");
          continue;
        }
        if (entries_of[rec] < 255) ++entries_of[rec];
        // Gives -1 for a live record whose null value the key leaves out; the test of -1 must come
        // first, as it would be a wrong index.
        long at = want.find(rec);
        if (at < 0 || compare_key_values(&want.values[size_t(at) * len_], v, len_) != 0)
          problem("entry of record " + std::to_string(rec) + " differs from the record");
      }
    }
    // Finds what the leaves alone cannot show: a record without an entry has count 0 here, one
    // entered twice has 2.
    for (uint32_t rec : want.records)
      if (entries_of[rec] != 1)
        problem("record " + std::to_string(rec) + " has " + std::to_string(entries_of[rec]) +
                " entries");
    // A key without entries leaves total, first and last at 0, and its header must say the same.
    if (total != h_.entries) problem("header entry count differs from the leaves");
    if (first != h_.first_record || last != h_.last_record)
      problem("first or last record number differs from the leaves");
  }

  void check_unused_nodes() {
    for (uint32_t n = 1; n <= h_.nodes; ++n) {
      // The nodes the walk did not reach are those the tree does not use; they must be all zero.
      if (seen_[n]) continue;
      KeyNode node;
      if (!read_node(n, node)) return;
      if (std::any_of(node.b.begin(), node.b.end(), [](uint8_t b) { return b != 0; }))
        problem("unused node " + std::to_string(n) + " is not zero");
    }
  }

  Checker& c_;
  Source file_;
  std::string name_;
  const KeyDescriptor& kd_;
  const std::vector<ValueKind>& kinds_;
  // Members are initialised in the order they are declared: elen_ is made from len_, and cap_ from
  // elen_, so this order must stay. A key length of 10 gives entries of 14 bytes and a capacity of
  // 499 / 14 = 35.
  const size_t len_, elen_;
  const unsigned cap_;
  KeyFileHeader h_;
  std::vector<bool> seen_;
};

void check_memo(Checker& c, const std::string& path, uint16_t memo_length, const Slots& slots) {
  Source file(path);
  const std::string name = file_name(path);
  if (!file.is_open()) return c.problem(name + ": " + file.why_not_open());
  uint8_t head[kMemoHeaderSize];
  // A full read of the header also proves that the file is at least that long, so the subtractions
  // of kMemoHeaderSize below cannot wrap.
  if (!file.read(0, head, sizeof head) || load_u16(head) != kMemoSignature)
    return c.problem(name + ": wrong signature");
  // The cap keeps block numbers below UINT32_MAX. A partial block at the end is not counted here;
  // it gets its own finding at the end.
  const uint32_t blocks = uint32_t(
      std::min<uint64_t>((file.size() - kMemoHeaderSize) / kMemoBlockSize, UINT32_MAX - 1));
  // Holds for each block the record whose memo it belongs to; one table for all the chains is what
  // shows a block in two of them.
  std::vector<uint32_t> owner(size_t(blocks) + 1, 0);  // 0 free, UINT32_MAX the free chain
  std::array<uint8_t, kMemoBlockSize> block;
  // Rounded up: a memo length one byte above the text of a block allows two blocks.
  const size_t per_memo = (memo_length + kMemoTextPerBlock - 1) / kMemoTextPerBlock;
  // Walks a chain; a memo's blocks are read whole, so that the last one can
  // be seen to be zero-filled after its text.
  auto walk = [&](uint32_t first, uint32_t who, const std::string& what, size_t limit) {
    const bool memo = who != UINT32_MAX;
    size_t steps = 0;
    for (uint32_t n = first; n != 0;) {
      if (n > blocks)
        return c.problem(name + ": " + what + " names block " + std::to_string(n) +
                         " beyond the file");
      // A block already marked with this chain's own mark means a loop; any other mark means that
      // two chains share it.
      if (owner[n] == who) return c.problem(name + ": " + what + " loops");
      if (owner[n] != 0)
        return c.problem(name + ": block " + std::to_string(n) + " is in two chains");
      owner[n] = who;
      if (++steps > limit) return c.problem(name + ": " + what + " is longer than the memo");
      const uint64_t at = kMemoHeaderSize + uint64_t(n - 1) * kMemoBlockSize;
      // On the free chain only the link is needed, so just its 4 bytes are read.
      if (!file.read(at, block.data(), memo ? block.size() : 4))
        return c.problem(name + ": block " + std::to_string(n) + " cannot be read");
      const uint32_t next = load_u32(block.data());
      if (memo && next == 0) {
        // The text of the last block ends at its first zero byte or at the
        // memo length; everything after it is zero.
        const size_t room =
            std::min(kMemoTextPerBlock, memo_length - (steps - 1) * kMemoTextPerBlock);
        const uint8_t* text = block.data() + 4;
        // If the last block has room for 5 bytes of text and holds 3, the search stops at the zero
        // after them, and all from there to the end of the block must be zero. If no zero is found
        // within the room, the test begins right after it.
        const uint8_t* end = std::find(text, text + room, uint8_t(0));
        if (std::any_of(end, text + kMemoTextPerBlock, [](uint8_t b) { return b != 0; }))
          c.problem(name + ": " + what + " is not zero-filled after its text");
      }
      n = next;
    }
  };
  // Compared after the walks: a chain given up halfway leaves its remaining blocks unmarked, and
  // these would wrongly be counted as lost.
  const size_t findings_before = c.report.problems.size();
  for (auto& [rec, link] : slots.memo_links)
    walk(link, rec, "memo of record " + std::to_string(rec), per_memo);
  // Runs after the memos, so a block that is both free and in use is found here. Its length limit
  // is the number of blocks in the file.
  walk(load_u32(head + 2), UINT32_MAX, "free chain", blocks);
  // What a change cut off leaves: blocks no chain holds (counted only
  // when every chain could be followed to its end), a partial block.
  const size_t lost = size_t(std::count(owner.begin() + 1, owner.end(), 0u));
  if (lost && c.report.problems.size() == findings_before)
    c.problem(name + ": " + std::to_string(lost) + " block" + (lost == 1 ? "" : "s") +
              " held by no memo and not on the free chain, left by a change that was cut off "
              "(the program's next start or tbxutil rebuild puts them back)");
  const uint64_t partial = (file.size() - kMemoHeaderSize) % kMemoBlockSize;
  if (partial)
    c.problem(name + ": " + std::to_string(partial) +
              " bytes of a partial block at the end, left by a change that was cut off (the "
              "program's next start or tbxutil rebuild removes them)");
}

// The header against the declaration: everything OPEN compares, and what the
// program would otherwise trip on.
bool check_header(Checker& c, const std::string& name, const DataFileHeader& h,
                  const FileLayout& layout) {
  // Returns false only when the record length or offset cannot be used for reading; plain
  // differences are reported and the check goes on.
  auto differs = [&](const char* what) {
    c.problem(name + ": " + what + " differs from the declaration");
  };
  if (h.attributes & kFileAttrNoOpen)
    c.problem(name + ": attribute 0x10 is set: the file must not be opened");
  // The no-open bit is masked out, as it has its own finding above and would otherwise be reported
  // twice.
  if ((h.attributes & ~kFileAttrNoOpen) != layout.attributes) differs("attributes");
  if (h.record_length != layout.record_length) differs("record length");
  if (h.key_count != layout.key_count) differs("key count");
  if (h.field_count != layout.field_count) differs("field count");
  if (h.picture_count != layout.picture_count) differs("picture count");
  if (h.array_count != layout.array_count) differs("array count");
  // A declaration without a memo requires 0 in the header, whatever its own memo_length says.
  if (h.memo_length != (layout.has_memo() ? layout.memo_length : 0)) differs("memo length");
  if (h.transaction_mark != 0) c.problem(name + ": a transaction mark is set");
  // A record must be longer than its prefix: the size of its data is the difference of the two,
  // which would wrap if the prefix were longer.
  if (h.record_length <= kRecordPrefixSize || h.first_record_offset < kDataHeaderSize) {
    c.problem(name + ": record length or offset of record 1 out of range");
    return false;
  }
  if (h.first_record_offset != layout.first_record_offset()) differs("offset of record 1");
  return true;
}

}  // namespace

CheckReport check_data_file(const std::string& data_path, std::span<const uint8_t> declaration,
                            const std::vector<std::vector<ValueKind>>& kinds,
                            const std::string& password) {
  CheckReport report;
  Checker c{report};
  std::string why;
  auto layout = parse_file_declaration(ByteView(declaration.data(), declaration.size()), &why);
  if (!layout) {
    c.problem("declaration: " + why);
    return report;
  }
  const std::string name = file_name(data_path);
  Source data(data_path);
  if (!data.is_open()) {
    c.problem(name + ": " + data.why_not_open());
    return report;
  }
  // The data file's shared lock covers its key and memo files too.
  try {
    // Taken before the first byte is read, and held as long as `data` lives, so header, slots,
    // keys and memo are seen in one state.
    data.lock_shared(data_path);
  } catch (const RunError&) {
    c.problem(name + ": in use: another program held it for the whole wait");
    return report;
  }
  const uint16_t key = scramble_key_of(password);
  uint8_t head[kDataHeaderSize];
  // A file shorter than the header is read as far as it goes, and decode_data_header is given the
  // shorter view to judge.
  const size_t got = size_t(std::min<uint64_t>(data.size(), sizeof head));
  DataFileHeader h;
  HeaderFault fault = data.read(0, head, got) ? decode_data_header(ByteView(head, got), key, h)
                                              : HeaderFault::Short;
  if (fault != HeaderFault::None) {
    c.problem(name + (fault == HeaderFault::Short       ? ": header is short"
                      : fault == HeaderFault::Signature ? ": wrong signature"
                                                        : ": wrong checksum"));
    return report;
  }
  if (!check_header(c, name, h, *layout)) return report;
  if (h.first_record_offset >= kDataHeaderSize) {
    const std::vector<uint8_t> want = file_form_descriptors(*layout, key);
    std::vector<uint8_t> have(want.size());
    // The offset is compared first, since the descriptors must fill exactly the space between the
    // header and record 1.
    if (h.first_record_offset != kDataHeaderSize + want.size() ||
        !data.read(kDataHeaderSize, have.data(), have.size()) || have != want)
      c.problem(name + ": descriptors differ from the declaration");
  }
  // Worked out in 64 bits. With record 1 at 500 and 10 slots of 64 bytes the end is 1140, so a
  // file of 1200 bytes has 60 too many. Surplus bytes do not hinder the reading below; missing
  // ones end the check.
  const uint64_t end = h.first_record_offset + uint64_t(h.slot_count) * h.record_length;
  if (data.size() > end) {
    c.problem(name +
              ": file size does not match the slot count: " + std::to_string(data.size() - end) +
              " bytes after the last slot, left by an ADD that was cut off (the program's "
              "next start or tbxutil rebuild mends it)");
    report.cut_off_change = true;
  } else if (data.size() < end) {
    c.problem(name + ": file size does not match the slot count (the file is shorter)");
    return report;
  }
  if (h.deleted_count > h.slot_count) c.problem(name + ": more deleted records than slots");
  // The difference is already reported; from here on the layout's field positions are applied to
  // the slots, which needs the same record length.
  if (h.record_length != layout->record_length) return report;

  // Slots: status bytes, first and last live records, memo links.
  Slots slots;
  // One place more than there are slots, so that a record number is its own index.
  slots.status.assign(size_t(h.slot_count) + 1, 0);
  uint32_t first = 0, last = 0, deleted = 0;
  {
    const size_t rlen = h.record_length;
    std::vector<uint8_t> buf(size_t(kSlotsPerRead) * rlen);
    for (uint32_t n = 1; n <= h.slot_count;) {
      const uint32_t count = std::min(kSlotsPerRead, h.slot_count - n + 1);
      if (!data.read(h.first_record_offset + uint64_t(n - 1) * rlen, buf.data(), count * rlen)) {
        c.problem(name + ": slots cannot be read");
        return report;
      }
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = &buf[size_t(i) * rlen];
        const uint32_t rec = n + i;
        slots.status[rec] = p[0];
        if (p[0] & kStatusDeleted) {
          ++deleted;
          continue;
        }
        // 0 can stand for none yet because records count from 1; a file without live records ends
        // with 0 for both, which the header must match.
        if (!first) first = rec;
        last = rec;
        // The 4 bytes after the status byte hold the first memo block of a live record; 0 means it
        // has no memo.
        if (layout->has_memo() && load_u32(p + 1))
          slots.memo_links.emplace_back(rec, load_u32(p + 1));
      }
      n += count;
    }
  }
  if (first != h.first_live || last != h.last_live)
    c.problem(name + ": first or last live record number is wrong");
  // Deleted chain: through deleted slots only, without a loop, all of them.
  std::vector<bool> in_chain(size_t(h.slot_count) + 1, false);
  uint32_t chained = 0;
  // Each number is tested for range before it is used as an index, and in_chain ends a loop at the
  // first slot met again.
  for (uint32_t n = h.first_deleted; n != 0;) {
    if (n > h.slot_count) {
      c.problem(name + ": deleted chain leaves the file");
      break;
    }
    if (slots.live(n)) {
      std::string what = name + ": deleted chain runs through live record " + std::to_string(n);
      // Only the head of the chain is taken as the mark of a change cut off; a live record further
      // along is reported without that explanation.
      if (n == h.first_deleted) {
        what +=
            ", the mark of an ADD or DELETE that was cut off (the program's next start or "
            "tbxutil rebuild mends it)";
        report.cut_off_change = true;
      }
      c.problem(what);
      break;
    }
    if (in_chain[n]) {
      c.problem(name + ": deleted chain loops");
      break;
    }
    in_chain[n] = true;
    ++chained;
    uint8_t link[4];
    // In a deleted slot the same 4 bytes after the status byte link to the next deleted slot. If
    // they cannot be read the chain ends short, which shows in the counts below.
    if (!data.read(h.first_record_offset + uint64_t(n - 1) * h.record_length + 1, link, 4)) break;
    n = load_u32(link);
  }
  // Three counts must agree: the header's, the slots marked deleted and the slots on the chain.
  // With 3 in the header and 3 marked, a chain that ends after 2 is still reported.
  if (chained != h.deleted_count || deleted != h.deleted_count)
    c.problem(name + ": deleted count, deleted slots and deleted chain disagree");

  // Keys and memo.
  for (size_t i = 0; i < layout->keys.size(); ++i) {
    const KeyDescriptor& kd = layout->keys[i];
    // A skipped key still counts in the numbering: the file name below is made from i + 1, the
    // place in the declaration.
    if (kd.is_index()) continue;
    std::vector<ValueKind> k = i < kinds.size() ? kinds[i] : std::vector<ValueKind>{};
    // Kinds that were not passed, or do not fit the key's components, are replaced by those
    // derived from the type codes, so that build_key_value gets one kind for each component.
    if (k.size() != kd.components.size()) {
      k.clear();
      for (auto& comp : kd.components) k.push_back(value_kind_of_type_code(comp.type));
    }
    KeyCheck(c, key_file_name(data_path, int(i + 1), false), kd, k)
        .run(data, h, *layout, key, slots);
  }
  if (layout->has_memo())
    check_memo(c, with_extension(data_path, ".MEM"), layout->memo_length, slots);
  for (const std::string& leftover : leftover_files(data_path, *layout))
    c.problem(file_name(leftover) +
              ": left by a rebuild or CREATE that was cut off (the program's next start or "
              "tbxutil rebuild removes it)");
  return report;
}

}  // namespace zv
