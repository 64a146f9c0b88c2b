// Memo files: one free-text memo per record, kept in chains of blocks.
//
// MemoFileHeader, 6 bytes at offset 0, little-endian:
//   0 16 signature 0x334D (the bytes "M3"), 2 32 first block of the free
//   chain (0: none)
// MemoBlock n, 256 bytes at 6 + (n - 1) x 256:
//   0 32 next block of the same chain (0: last), 4 252 text; the last
//   block of a memo is zero-filled after the text
//
// A memo is stored without its trailing blanks, 252 bytes per block; an
// all-blank memo has no blocks.  The CRC-16/ARC of the memo buffer as last
// read or written lets PUT skip a memo that did not change.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/data/file_control_block.h"

namespace zv {

inline constexpr size_t kMemoHeaderSize = 6;
inline constexpr size_t kMemoBlockSize = 256;
inline constexpr size_t kMemoTextPerBlock = 252;
inline constexpr uint16_t kMemoSignature = 0x334D;

uint16_t crc16_arc(std::span<const uint8_t> bytes);

// Creates a memo file with an empty free chain; false on failure.
bool create_memo_file(const std::string& path);
// Opens f.memo_path and checks its header: 0, the DOS error, or 60.
int open_memo_file(FileControlBlock& f);

// All memo operations raise 60 with the memo file's path on a damaged chain
// (block numbers outside the file, a chain that loops, a short block).
void read_memo(FileControlBlock& f);

// A changed memo is always written into blocks that no record names (the
// free chain's, else new ones at the end of the file), and those blocks are
// on the disk before the record that names them is written; the old chain
// is freed only once the record no longer naming it is on the disk.  So a
// change cut off anywhere, by a kill or a power cut, leaves the record with
// its old memo or its new one whole, never blocks of both; the blocks lost
// on the way come back with reclaim_memo_blocks.  (A bulk import that
// defers its syncs, CommitMode::Deferred, defers these syncs with them.)

// ADD's memo: writes the memo buffer as a new chain and sets the record's
// link to its first block (0 for an all-blank memo).
void write_new_memo(FileControlBlock& f);
// PUT's memo: when the buffer differs from the memo last read or written,
// writes it as a new chain as write_new_memo does and returns the first
// block of the old chain, for free_memo_after_record once the record is
// written; 0 when there is nothing to free.
uint32_t rewrite_memo(FileControlBlock& f);
// Frees the chain that starts at `first` (0: none) after the record that
// named it has been rewritten: the data file is committed first.
void free_memo_after_record(FileControlBlock& f, uint32_t first);
// Puts every block of the chain that starts at first on the free chain.
void free_memo_chain(FileControlBlock& f, uint32_t first);

// Makes the free chain hold exactly the blocks that no live record's memo
// holds, after a change was cut off: blocks taken for a memo that no record
// came to name, and blocks of a chain that was being freed, come back
// (lost blocks); a free chain that a cut-off free left looping, or that
// runs through a live memo, is made anew.  Reads the link of every slot of
// the data file, whose bookkeeping must be sound.  A live record's chain
// that leaves the file or meets another chain is left for the check to
// report.
// A block cut off as it was appended (the file ends inside it) holds
// nothing a chain may name: the file is cut back to its whole blocks.
struct MemoReclaim {
  bool rebuilt = false;  // the free chain was made anew (in ascending block order)
  uint32_t lost = 0;     // blocks that neither a memo nor the free chain held
  uint32_t partial = 0;  // bytes of a partial block cut from the end of the file
};
MemoReclaim reclaim_memo_blocks(FileControlBlock& f);

// Checks the memo chain of each record a reader takes in turn (an export),
// which read_memo alone would follow blindly: a chain that loops repeats
// text, one that another record's chain or the free chain shares hands
// out another memo.  The finding names the memo file, as the check of
// data_check.h does; empty when the chain is sound.  Holds one number per
// block of the file.
class MemoChainCheck {
 public:
  // Walks the free chain once (up to where it loops or leaves the file).
  explicit MemoChainCheck(FileControlBlock& f);
  // The chain of record n, from its slot: before GET reads the memo.
  std::string check(uint32_t n);

 private:
  FileControlBlock& f_;
  uint32_t blocks_ = 0;
  std::vector<uint32_t> owner_;  // [block]: 0 none, UINT32_MAX the free chain, else the record
};

}  // namespace zv
