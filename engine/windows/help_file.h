// The help file: the help screens of the topics that screens, fields and
// menu items name, with links between them.  All numbers little-endian.
//
// Header (6 bytes):
//   off width meaning
//    0   2    magic: 0x49DE (format 1) or 0x49E0 (format 2); any other value:
//             not a help file
//    2   4    file offset of the topic index; 6 or less (high word 0): no index
//
// Topic index: from its offset to the end of the file, 12-byte entries:
//    0   8    topic name, upper case, blank padded
//    8   4    file offset of the topic record
//
// Topic record: an 11-byte header, the link records, then two packed blocks.
//    0   2    size in bytes of the first packed block
//    2   2    size in bytes of the second packed block (0: no cell flags)
//    4   2    reserved, 0
//    6   1    window height (rows, 1-25)
//    7   1    window width (columns, 1-80)
//    8   1    top row; bit 7 set: the window has a fixed position (bits 0-6
//             the row, byte 9 the column); clear: placed next to the cursor
//    9   1    left column
//   10   1    number of link records
// Link record (14 bytes), positions 1-based within the window:
//    0   1    row
//    1   1    column
//    2   1    width
//    3   1    normal colour
//    4   1    highlight colour
//    5   1    selection key (a blank: the character on the screen at the
//             link's position)
//    6   8    target topic name
//
// Packed blocks.  Format 1 works on two-byte cells (character, attribute):
// the bytes 0xFF c a n stand for n copies of the cell (c, a), any other two
// bytes are one cell; its second block holds one flag byte per cell,
// unpacked.  Format 2 works on bytes: a block starts with a flag byte (0: the
// rest is not packed); when packed, 0x00 c n stands for n copies of c and
// any other byte for itself.  Unpacked, the first block holds the window's
// cells (format 1: character/attribute pairs; format 2: the characters, then
// the attributes) and the second one flag byte per cell:
//   flag & 0x20           a blank cell shows the character under the
//                         window (a transparent cell);
//   flag & 0x60 == 0x20   the cell takes its colour from the cell under the
//                         window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bytes.h"
#include "platform/platform.h"

namespace zv {

inline constexpr uint16_t kHelpMagicFormat1 = 0x49DE;
inline constexpr uint16_t kHelpMagicFormat2 = 0x49E0;
inline constexpr size_t kHelpHeaderSize = 6;
inline constexpr size_t kHelpIndexEntrySize = 12;
inline constexpr size_t kHelpTopicHeaderSize = 11;
inline constexpr size_t kHelpLinkSize = 14;
inline constexpr uint8_t kHelpFixedPosition = 0x80;
inline constexpr uint8_t kHelpCellFromBeneath = 0x20;

// A topic name as the file keeps it: upper case, cut or blank padded to 8.
std::string help_topic_name(std::string_view name);

struct HelpLink {
  int row = 1, col = 1, width = 1;  // within the window
  uint8_t colour = 0x07;
  uint8_t highlight = 0x70;
  uint8_t key = ' ';
  std::string target;  // 8 characters
};

struct HelpTopic {
  std::string name;  // 8 characters
  int height = 1, width = 1;
  bool fixed = false;
  int top = 1, left = 1;  // with a fixed position
  std::vector<HelpLink> links;
  std::vector<platform::Cell> cells;  // height x width, row by row
  std::vector<uint8_t> flags;         // one per cell, or empty
};

struct HelpIndexEntry {
  std::string name;  // 8 characters
  uint32_t offset = 0;
};

// The format (1 or 2) of a help file; nullopt when it is not one.
std::optional<int> help_file_format(ByteView file);

// The topic index; nullopt for a damaged file.  A file without an index has
// an empty one.
std::optional<std::vector<HelpIndexEntry>> read_help_index(ByteView file);

// The topic record at `offset`; nullopt when it is damaged (out of the
// file, a size out of range, blocks that do not unpack to the window).
std::optional<HelpTopic> read_help_topic(ByteView file, uint32_t offset, int format);

// The unpacking and packing of the blocks; nullopt when a run reaches past
// the block.
std::optional<std::vector<uint8_t>> unpack_help_block2(ByteView block);
std::optional<std::vector<platform::Cell>> unpack_help_block1(ByteView block);
std::vector<uint8_t> pack_help_block2(std::span<const uint8_t> bytes, bool packed);
std::vector<uint8_t> pack_help_block1(std::span<const platform::Cell> cells);

// A whole help file holding `topics`, in the given format; format 2 packs
// its blocks unless `packed` is false.
std::vector<uint8_t> write_help_file(std::span<const HelpTopic> topics, int format = 2,
                                     bool packed = true);

}  // namespace zv
