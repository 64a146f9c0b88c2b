// Compiled screen structures: the screen header and its element entries.
//
// A screen is a run of consecutive entries in a declaration table: one
// ScreenHeader followed by its elements.  Every element starts with a one-byte
// code from which (and, for two codes, from flag 0x20) its size follows.  All
// multi-byte numbers are little-endian; operand fields hold 0xFFFF for none.
//
// ScreenHeader (code 0x31, 16 bytes):
//   off width meaning
//    0   1    code 0x31
//    1   2    header flags (kScr*)
//    3   1    window colour (PC attribute: bits 0-3 fg, 4-6 bg, 7 blink)
//    4   1    reserved, 0
//    5   1    window height in rows; 0 = the whole screen
//    6   1    window width in columns; 0 = the whole screen (80)
//    7   2    operand: top row of the window (0xFFFF: placed automatically)
//    9   2    operand: left column of the window (0xFFFF: placed automatically)
//   11   2    operand: help topic string (0xFFFF: none)
//   13   1    border colour index 0-31 into the colour map; 0xFF: unchanged
//   14   2    number of elements that follow
//
// Common element prefix (every element; the repeat group uses 7-8 itself):
//   off width meaning
//    0   1    element code
//    1   2    flags (colour flags kEl*, entry flags kEntry*, menu flags kMenu*)
//    3   1    design colour
//    4   1    run-time colour, written by open_screen (0 in the table)
//    5   1    row within the window (1-based)
//    6   1    column within the window (1-based)
//    7   2    table offset of the repeat group repeating this element (0xFFFF: none)
//
// After the prefix, by code:
//   0x09 repeat group (19): 5-6 origin row and column; 7 copies down;
//        8 copies across; 9 row step; 10 column step; 11-12 operand of the
//        index variable; 13-14 first field number inside; 15-16 last field
//        number inside (both 0: no field); 17-18 number of member elements.
//   0x0A menu item (23 with flag 0x20, else 20): 9 highlight colour;
//        10 run-time highlight colour; 11-12 help topic operand; 13-16
//        reserved 0xFFFF; 17-18 selection key operand (0xFFFF: first
//        character); with 0x20: 19-20 text length, 21-22 text offset in the
//        data area.  Without 0x20 the item is a screen string variable whose
//        length is byte 19.
//   0x0B text (13 with flag 0x20, else 10): with 0x20: 9-10 stored text
//        length, 11-12 text offset in the data area (flag 0x80: packed, 0xFF c
//        n stands for n copies of c; character 0 is transparent); without
//        0x20: a screen string variable, 9 its length.
//   0x0C picture display (11): 9-10 picture operand.
//   0x32 entry field, 0x34 pause field, 0x38 picture item (19): 9 highlight
//        colour; 10 run-time highlight colour; 11-12 help topic operand; 13-14
//        picture operand (0xFFFF: no input); 15-16 operand of the field to go
//        back to (0xFFFF: the previously entered field); 17-18 variable
//        operand (pause field: the prompt string).
//   0x33 menu field (21): as the entry field, 19-20 number of item elements
//        that follow (codes 0x0A, 0x38, 0x09 count).
//   0x35 point field (21): as the entry field, 19 bar height, 20 bar width.
//   0x36 paint (11): 9 rows, 10 columns.
//   0x37 text area field (21): as the entry field, 19 rows, 20 columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/operand.h"

namespace zv {

enum class ElementCode : uint8_t {
  RepeatGroup = 0x09,
  MenuItem = 0x0A,
  Text = 0x0B,
  PictureDisplay = 0x0C,
  ScreenHeader = 0x31,
  EntryField = 0x32,
  MenuField = 0x33,
  PauseField = 0x34,
  PointField = 0x35,
  Paint = 0x36,
  TextArea = 0x37,
  PictureItem = 0x38,
};

// Header flags.
inline constexpr uint16_t kScrCurrentColour = 0x0001;
inline constexpr uint16_t kScrBlink = 0x0002;
inline constexpr uint16_t kScrReverse = 0x0004;
inline constexpr uint16_t kScrIntense = 0x0008;
inline constexpr uint16_t kScrKeepUnder = 0x0010;
inline constexpr uint16_t kScrCompiled = 0x0040;
inline constexpr uint16_t kScrSnapshot = 0x8000;

// Colour flags of every element.
inline constexpr uint16_t kElColourUnder = 0x0001;
inline constexpr uint16_t kElBlink = 0x0002;
inline constexpr uint16_t kElReverse = 0x0004;
inline constexpr uint16_t kElIntense = 0x0008;
inline constexpr uint16_t kPaintFromSnapshot = 0x0010;
inline constexpr uint16_t kElConstText = 0x0020;
inline constexpr uint16_t kElReverseHighlight = 0x0040;
inline constexpr uint16_t kElPacked = 0x0080;

// Entry flags of entry and text area fields.
inline constexpr uint16_t kEntryRequired = 0x0100;
inline constexpr uint16_t kEntryUpper = 0x0200;
inline constexpr uint16_t kEntryLeftJustify = 0x0400;  // text area: word wrap
inline constexpr uint16_t kEntryNumLock = 0x0800;
inline constexpr uint16_t kEntryAutoAdvance = 0x1000;
inline constexpr uint16_t kEntryOvertype = 0x2000;
inline constexpr uint16_t kEntryInsert = 0x4000;

// Menu and point field flags.
inline constexpr uint16_t kMenuWrap = 0x0100;
inline constexpr uint16_t kMenuChooseOnKey = 0x1000;

// Size in bytes of an element with this code and flag word; 0 for a code
// that is not a screen element.
size_t element_size(uint8_t code, uint16_t flags);
inline constexpr size_t kScreenHeaderSize = 16;

bool is_field_code(uint8_t code);  // 0x32, 0x33, 0x34, 0x35, 0x37

struct ScreenHeader {
  uint16_t flags = kScrCompiled;
  uint8_t colour = 0x07;
  uint8_t height = 0;  // 0: whole screen
  uint8_t width = 0;   // 0: whole screen
  uint16_t row_operand = kNoOperand;
  uint16_t col_operand = kNoOperand;
  uint16_t help_operand = kNoOperand;
  uint8_t border = 0xFF;
  uint16_t element_count = 0;
};

// One decoded element.  Only the members of its code are meaningful; the
// others keep their defaults.
struct ScreenElement {
  uint8_t code = 0;
  uint16_t flags = 0;
  uint8_t colour = 0;
  uint8_t runtime_colour = 0;
  uint8_t row = 1;
  uint8_t col = 1;
  uint16_t repeat_group = kNoOperand;  // table offset of the repeat group

  // Fields, menu items, picture items.
  uint8_t highlight = 0;
  uint8_t runtime_highlight = 0;
  uint16_t help_operand = kNoOperand;
  uint16_t picture_operand = kNoOperand;  // fields, picture items, picture displays
  uint16_t back_operand = kNoOperand;
  uint16_t var_operand = kNoOperand;
  uint16_t item_count = 0;            // menu field
  uint8_t rows = 0, cols = 0;         // point bar, text area, paint
  uint16_t key_operand = kNoOperand;  // menu item

  // Texts and menu items: a constant text in the data area, or the length of
  // a screen string variable.
  uint16_t text_length = 0;
  uint16_t text_offset = 0;

  // Repeat group.
  uint8_t down = 1, across = 1, row_step = 0, col_step = 0;
  uint16_t index_operand = kNoOperand;
  uint16_t first_field = 0, last_field = 0;
  uint16_t member_count = 0;

  ElementCode kind() const { return ElementCode(code); }
  bool has_const_text() const { return (flags & kElConstText) != 0; }
};

// Decoding takes a bounded view of the whole declaration table; nullopt when
// the entry does not fit or its code is not the expected kind.
std::optional<ScreenHeader> decode_screen_header(ByteView table, size_t offset);
std::optional<ScreenElement> decode_element(ByteView table, size_t offset);

std::vector<uint8_t> encode_screen_header(const ScreenHeader& h);
std::vector<uint8_t> encode_element(const ScreenElement& e);

// Offsets of the two run-time colour bytes that open_screen writes back
// into an element; kNoRuntimeHighlight for elements without a highlight.
inline constexpr size_t kRuntimeColourOffset = 4;
inline constexpr size_t kRuntimeHighlightOffset = 10;
bool element_has_highlight(uint8_t code);

// The unpacked form of a stored text: 0xFF c n stands for n copies of c.
// A truncated run at the end of the stored bytes is dropped.
std::string unpack_text(std::string_view stored);
// The packed form (runs of four or more, and any 0xFF byte, become 0xFF c n).
std::string pack_text(std::string_view text);

}  // namespace zv
