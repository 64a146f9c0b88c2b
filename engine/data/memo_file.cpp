#include "engine/data/memo_file.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/core/run_error.h"
#include "engine/data/data_recovery.h"

namespace zv {

namespace {

[[noreturn]] void damaged(const FileControlBlock& f) {
  raise_error(kInvalidMemoFile, f.memo_path);
}

// Holds nothing but the control block reference. Header and file size are read afresh on each
// call, so blocks just appended pass the range check.
struct Memo {
  FileControlBlock& f;

  // The division drops a partial block at the end: 6 + 2 x 256 + 100 bytes count as 2 blocks.
  uint32_t block_count() {
    long long size = f.memo_file.size();
    if (size < 0) file_error(f.memo_file.last_error(), f.memo_path);
    if (size < static_cast<long long>(kMemoHeaderSize)) damaged(f);
    return uint32_t((size - kMemoHeaderSize) / kMemoBlockSize);
  }
  // Blocks are numbered from 1, so block 3 starts at 518. n must not be 0, as n - 1 would wrap.
  uint64_t offset(uint32_t n) { return kMemoHeaderSize + uint64_t(n - 1) * kMemoBlockSize; }
  void check(uint32_t n) {
    if (n == 0 || n > block_count()) damaged(f);
  }
  // The text comes back still scrambled if the file scrambles its data; only the link in the first
  // four bytes can be used as it is.
  void read(uint32_t n, std::array<uint8_t, kMemoBlockSize>& b) {
    check(n);
    long got = f.memo_file.read_at(offset(n), b.data(), b.size());
    if (got < 0) file_error(f.memo_file.last_error(), f.memo_path);
    if (size_t(got) < b.size()) damaged(f);
  }
  // The link stays unscrambled, so chains can be walked without the key. The second scramble call
  // restores the caller's buffer and relies on scramble undoing itself.
  void write(uint32_t n, std::array<uint8_t, kMemoBlockSize>& b) {
    if (f.layout.attributes & kFileAttrScrambleData)
      scramble(b.data() + 4, kMemoTextPerBlock, f.scramble_key);
    bool ok = f.memo_file.write_at(offset(n), b.data(), b.size());
    if (f.layout.attributes & kFileAttrScrambleData)
      scramble(b.data() + 4, kMemoTextPerBlock, f.scramble_key);
    if (!ok) file_error(f.memo_file.last_error(), f.memo_path);
  }
  uint32_t free_head() {
    uint8_t h[kMemoHeaderSize];
    long got = f.memo_file.read_at(0, h, sizeof h);
    if (got < 0) file_error(f.memo_file.last_error(), f.memo_path);
    if (size_t(got) < sizeof h || load_u16(h) != kMemoSignature) damaged(f);
    return load_u32(h + 2);
  }
  void set_free_head(uint32_t n) {
    uint8_t h[kMemoHeaderSize];
    store_u16(h, kMemoSignature);
    store_u32(h + 2, n);
    if (!f.memo_file.write_at(0, h, sizeof h)) file_error(f.memo_file.last_error(), f.memo_path);
  }
  uint32_t link_of(uint32_t n) {
    std::array<uint8_t, kMemoBlockSize> b;
    read(n, b);
    return load_u32(b.data());
  }
  // A block for new text: the head of the free chain, else a new one at the
  // end of the file.
  uint32_t take_block(bool& header_changed) {
    uint32_t head = free_head();
    if (head != 0) {
      // The successor is read and range-checked before the header moves on to it; 0 is valid and
      // leaves the free chain empty.
      uint32_t next = link_of(head);
      if (next > block_count()) damaged(f);
      set_free_head(next);
      header_changed = true;
      return head;
    }
    return append_block();
  }
  uint32_t append_block() {
    uint32_t n = block_count() + 1;
    // Reserve the block at once so that the next one gets the next number.
    std::array<uint8_t, kMemoBlockSize> zero{};
    if (!f.memo_file.write_at(offset(n), zero.data(), zero.size()))
      file_error(f.memo_file.last_error(), f.memo_path);
    return n;
  }
  // Clearing first supplies the zero fill after a short last piece. count must not exceed
  // kMemoTextPerBlock.
  void fill(std::array<uint8_t, kMemoBlockSize>& b, size_t from, size_t count, uint32_t next) {
    b.fill(0);
    store_u32(b.data(), next);
    std::memcpy(b.data() + 4, f.memo.data() + from, count);
  }
};

size_t text_length(std::span<const uint8_t> memo) {
  size_t n = memo.size();
  while (n > 0 && memo[n - 1] == ' ') --n;
  return n;
}

}  // namespace

namespace {

// The CRC-16/ARC tables, eight bytes at a time ("slicing by eight"):
// kCrc16[0] is the CRC of each byte value, kCrc16[k] that of the value
// followed by k zero bytes.  PUT and NEXT take the CRC of every memo they
// read or write.
constexpr std::array<std::array<uint16_t, 256>, 8> kCrc16 = [] {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (unsigned v = 0; v < 256; ++v) {
    uint16_t crc = uint16_t(v);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    t[0][v] = crc;
  }
  for (size_t k = 1; k < t.size(); ++k)
    for (unsigned v = 0; v < 256; ++v)
      t[k][v] = uint16_t((t[k - 1][v] >> 8) ^ t[0][t[k - 1][v] & 0xFF]);
  return t;
}();

}  // namespace

uint16_t crc16_arc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 8; p += 8, n -= 8) {
    const uint8_t b0 = uint8_t(p[0] ^ crc), b1 = uint8_t(p[1] ^ (crc >> 8));
    crc = uint16_t(kCrc16[7][b0] ^ kCrc16[6][b1] ^ kCrc16[5][p[2]] ^ kCrc16[4][p[3]] ^
                   kCrc16[3][p[4]] ^ kCrc16[2][p[5]] ^ kCrc16[1][p[6]] ^ kCrc16[0][p[7]]);
  }
  for (; n > 0; ++p, --n) crc = uint16_t((crc >> 8) ^ kCrc16[0][(crc ^ *p) & 0xFF]);
  return crc;
}

bool create_memo_file(const std::string& path) {
  DosFile m;
  if (m.create(path) != 0) return false;
  uint8_t h[kMemoHeaderSize];
  store_u16(h, kMemoSignature);
  store_u32(h + 2, 0);
  return m.write_at(0, h, sizeof h) && m.commit();
}

int open_memo_file(FileControlBlock& f) {
  int err = f.memo_file.open(f.memo_path, f.read_only);
  // A memo file that is missing beside its data file is a damaged file,
  // not a missing one: "file not found" would let the caller take the data
  // file for missing and make it anew, throwing its records away.
  if (err == 2) return kInvalidMemoFile;
  if (err) return err;
  uint8_t h[kMemoHeaderSize];
  long got = f.memo_file.read_at(0, h, sizeof h);
  if (got < 0) file_error(f.memo_file.last_error(), f.memo_path);
  if (size_t(got) < sizeof h || load_u16(h) != kMemoSignature) {
    f.memo_file.close();
    return kInvalidMemoFile;
  }
  return 0;
}

// The buffer is blanked first, so a deleted record or one without a chain yields an all-blank
// memo. The CRC is taken in those cases too, so that a rewrite of the untouched buffer does
// nothing.
void read_memo(FileControlBlock& f) {
  if (!f.has_memo()) return;
  std::memset(f.memo.data(), ' ', f.memo.size());
  if (!(f.prefix_status & kStatusDeleted) && f.prefix_link != 0) {
    Memo m{f};
    uint32_t n = f.prefix_link;
    size_t at = 0;
    std::array<uint8_t, kMemoBlockSize> b;
    // The memo length bounds the chain: at most that many bytes are read.
    while (n != 0 && at < f.memo.size()) {
      // Unscrambling has to come before the search for trailing zeros, because the zero fill was
      // scrambled along with the text.
      m.read(n, b);
      if (f.layout.attributes & kFileAttrScrambleData)
        scramble(b.data() + 4, kMemoTextPerBlock, f.scramble_key);
      // The zero fill after the text reads as blanks; a zero inside the
      // text stays.
      for (size_t i = b.size(); i > 4 && b[i - 1] == 0; --i) b[i - 1] = ' ';
      // A 600-byte buffer takes 252, 252 and 96 bytes; the rest of the third block is ignored.
      size_t take = std::min(kMemoTextPerBlock, f.memo.size() - at);
      std::memcpy(f.memo.data() + at, b.data() + 4, take);
      at += take;
      n = load_u32(b.data());
    }
  }
  f.memo_crc = crc16_arc(f.memo);
}

namespace {

// A sync that orders a statement's writes: what it makes durable must be on
// the disk before the writes that follow.  A bulk import that defers its
// syncs (CommitMode::Deferred) defers these with them.
void sync_in_order(FileControlBlock& f, DosFile& file, const std::string& path) {
  if (f.commit_mode == CommitMode::Deferred) return;
  if (!file.commit()) file_error(file.last_error(), path);
}

// Writes the memo buffer into blocks that no record names and returns the
// first (0 for an all-blank memo); the blocks are committed before return.
uint32_t write_chain(FileControlBlock& f) {
  Memo m{f};
  size_t len = text_length(f.memo);
  if (len == 0) return 0;
  size_t blocks = (len + kMemoTextPerBlock - 1) / kMemoTextPerBlock;
  bool header_changed = false;
  std::vector<uint32_t> numbers;
  for (size_t i = 0; i < blocks; ++i) {
    uint32_t n = m.take_block(header_changed);
    for (uint32_t taken : numbers)
      if (taken == n) damaged(f);  // the free chain loops
    numbers.push_back(n);
  }
  std::array<uint8_t, kMemoBlockSize> b;
  for (size_t i = 0; i < blocks; ++i) {
    size_t from = i * kMemoTextPerBlock;
    m.fill(b, from, std::min(kMemoTextPerBlock, len - from), i + 1 < blocks ? numbers[i + 1] : 0);
    m.write(numbers[i], b);
  }
  sync_in_order(f, f.memo_file, f.memo_path);
  return numbers[0];
}

}  // namespace

void write_new_memo(FileControlBlock& f) {
  if (!f.has_memo()) return;
  f.prefix_link = write_chain(f);
  f.memo_crc = crc16_arc(f.memo);
}

uint32_t rewrite_memo(FileControlBlock& f) {
  if (!f.has_memo() || (f.prefix_status & kStatusDeleted)) return 0;
  uint16_t crc = crc16_arc(f.memo);
  if (crc == f.memo_crc) return 0;
  uint32_t old = f.prefix_link;
  f.prefix_link = write_chain(f);
  f.memo_crc = crc;
  return old;
}

void free_memo_after_record(FileControlBlock& f, uint32_t first) {
  if (first == 0) return;
  sync_in_order(f, f.data, f.path);
  free_memo_chain(f, first);
}

// Pushes each block onto the front of the free chain, so the order reverses: freeing 5, 8 onto a
// chain headed by 3 gives 8, 5, 3. Only the link bytes are rewritten, and the header is set last.
void free_memo_chain(FileControlBlock& f, uint32_t first) {
  if (first == 0) return;
  Memo m{f};
  uint32_t head = m.free_head();
  uint32_t limit = m.block_count();
  std::array<uint8_t, kMemoBlockSize> b;
  uint32_t n = first;
  for (uint32_t steps = 0; n != 0; ++steps) {
    if (steps >= limit) damaged(f);  // the chain loops
    m.read(n, b);
    // The old successor must be fetched before the free link replaces it, or the rest of the chain
    // could not be reached.
    uint32_t next = load_u32(b.data());
    store_u32(b.data(), head);
    if (!f.memo_file.write_at(m.offset(n), b.data(), 4))
      file_error(f.memo_file.last_error(), f.memo_path);
    head = n;
    n = next;
  }
  m.set_free_head(head);
}

MemoReclaim reclaim_memo_blocks(FileControlBlock& f) {
  MemoReclaim result;
  if (!f.has_memo()) return result;
  Memo m{f};
  const uint32_t blocks = m.block_count();
  const uint64_t whole = m.offset(blocks + 1);
  if (long long size = f.memo_file.size(); size >= 0 && uint64_t(size) > whole) {
    if (!f.memo_file.truncate(whole) || !f.memo_file.commit())
      file_error(f.memo_file.last_error(), f.memo_path);
    result.partial = uint32_t(uint64_t(size) - whole);
  }
  constexpr uint8_t kHeld = 1, kFree = 2;  // by a live memo, on the free chain
  std::vector<uint8_t> state(size_t(blocks) + 1, 0);
  const size_t per_memo = (f.memo.size() + kMemoTextPerBlock - 1) / kMemoTextPerBlock;
  // The live records' chains, as far as they are sound.
  for_each_slot(f, [&](uint32_t, const uint8_t* slot) {
    if (slot[0] & kStatusDeleted) return;
    uint32_t n = load_u32(slot + 1);
    for (size_t steps = 0; n != 0 && n <= blocks && !state[n] && steps < per_memo; ++steps) {
      state[n] = kHeld;
      n = m.link_of(n);
    }
  });
  // The free chain, up to where it leaves the file or loops.
  bool sound = true;
  for (uint32_t n = m.free_head(); n != 0; n = m.link_of(n)) {
    if (n > blocks || (state[n] & kFree)) {
      sound = false;
      break;
    }
    if (state[n] & kHeld) sound = false;
    state[n] |= kFree;
  }
  std::vector<uint32_t> free_blocks;
  for (uint32_t b = 1; b <= blocks; ++b) {
    if (state[b] & kHeld) continue;
    free_blocks.push_back(b);
    if (!(state[b] & kFree)) ++result.lost;
  }
  if (sound && result.lost == 0) return result;
  // A new free chain in ascending block order.
  for (size_t i = 0; i < free_blocks.size(); ++i) {
    uint8_t link[4];
    store_u32(link, i + 1 < free_blocks.size() ? free_blocks[i + 1] : 0);
    if (!f.memo_file.write_at(m.offset(free_blocks[i]), link, sizeof link))
      file_error(f.memo_file.last_error(), f.memo_path);
  }
  m.set_free_head(free_blocks.empty() ? 0 : free_blocks[0]);
  if (!f.memo_file.commit()) file_error(f.memo_file.last_error(), f.memo_path);
  result.rebuilt = true;
  return result;
}

MemoChainCheck::MemoChainCheck(FileControlBlock& f) : f_(f) {
  if (!f.has_memo()) return;
  Memo m{f};
  blocks_ = m.block_count();
  owner_.assign(size_t(blocks_) + 1, 0);
  for (uint32_t n = m.free_head(); n != 0 && n <= blocks_ && owner_[n] == 0; n = m.link_of(n))
    owner_[n] = UINT32_MAX;
}

std::string MemoChainCheck::check(uint32_t record) {
  if (!f_.has_memo() || record == 0 || record > f_.header.slot_count) return {};
  uint8_t prefix[kRecordPrefixSize];
  const uint64_t at =
      uint64_t(record - 1) * f_.header.record_length + f_.header.first_record_offset;
  long got = f_.data.read_at(at, prefix, sizeof prefix);
  if (got < 0) file_error(f_.data.last_error(), f_.path);
  if (size_t(got) < sizeof prefix || (prefix[0] & kStatusDeleted)) return {};
  const std::string name = f_.memo_path.substr(f_.memo_path.find_last_of('/') + 1) + ": ";
  const std::string what = "memo of record " + std::to_string(record);
  const size_t per_memo = (f_.memo.size() + kMemoTextPerBlock - 1) / kMemoTextPerBlock;
  Memo m{f_};
  size_t steps = 0;
  for (uint32_t n = load_u32(prefix + 1); n != 0;) {
    if (n > blocks_) return name + what + " names block " + std::to_string(n) + " beyond the file";
    if (owner_[n] == record) return name + what + " loops";
    if (owner_[n] != 0) return name + "block " + std::to_string(n) + " is in two chains";
    owner_[n] = record;
    if (++steps > per_memo) return name + what + " is longer than the memo";
    // The link alone; the blocks lie within the size measured at the start.
    uint8_t link[4];
    got = f_.memo_file.read_at(m.offset(n), link, sizeof link);
    if (got < 0) file_error(f_.memo_file.last_error(), f_.memo_path);
    if (size_t(got) < sizeof link) damaged(f_);
    n = load_u32(link);
  }
  return {};
}

}  // namespace zv
