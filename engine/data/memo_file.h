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
void write_new_memo(FileControlBlock& f);
void rewrite_memo(FileControlBlock& f);
// Puts every block of the chain that starts at first on the free chain.
void free_memo_chain(FileControlBlock& f, uint32_t first);
// free_memo: frees the record's chain and sets its link to 0.
void free_memo(FileControlBlock& f);

}  // namespace zv
