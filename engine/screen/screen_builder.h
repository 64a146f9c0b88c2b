// Declaring screens readably: a ScreenBuilder writes a screen header and its
// elements into a procedure's declaration table through the declaration
// builder, with the constant texts in the data area, and hands out the
// operands of the header and of every element.
//
//   ScreenBuilder s(proc, {.height = 12, .width = 40, .colour = 0x17});
//   s.text(1, 1, frame_top, 0x12);
//   s.paint(4, 3, 5, 30, 0x70);
//   s.entry_field({.row = 3, .col = 12, .picture = name_pic, .variable = NAME});
//   Operand screen = s.finish();
//
// Rows and columns are within the window (1-based).  Menu items added after
// a menu field are counted as its items; fields and elements added between
// begin_repeat() and end_repeat() are repeated by that group.  The screen's
// entries follow one another: pictures and constants it names are declared
// before it (declaring one in between throws std::logic_error).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/decl_builder.h"
#include "engine/screen/screen_element.h"

namespace zv {

struct WindowShape {
  uint8_t height = 0;  // 0: the whole screen
  uint8_t width = 0;   // 0: the whole screen
  uint8_t colour = 0x07;
  uint16_t flags = 0;      // kScr* (kScrCompiled is always added)
  Operand row = kOmitted;  // top row operand (omitted: placed automatically)
  Operand col = kOmitted;
  Operand help = kOmitted;
  uint8_t border = 0xFF;
};

struct FieldDescription {
  uint8_t row = 1;
  uint8_t col = 1;
  uint8_t colour = 0x07;
  uint8_t highlight = 0x70;
  uint16_t flags = 0;          // colour flags and entry (or menu) flags
  Operand picture = kOmitted;  // omitted: the field takes no input
  Operand variable = kOmitted;
  Operand back = kOmitted;  // field to go to when leaving backwards
  Operand help = kOmitted;
};

class ScreenBuilder {
 public:
  ScreenBuilder(DeclBuilder& decl, const WindowShape& window);

  // Constant text; stored packed when that is shorter.  A 0 character is
  // transparent.
  Operand text(uint8_t row, uint8_t col, std::string_view text, uint8_t colour, uint16_t flags = 0);
  // Screen string variable of `length` characters.
  Operand string_var(uint8_t row, uint8_t col, uint8_t length, uint8_t colour, uint16_t flags = 0);
  // Screen variable shown through a picture.
  Operand picture_display(uint8_t row, uint8_t col, Operand picture, uint8_t colour,
                          uint16_t flags = 0);
  Operand paint(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t colour,
                uint16_t flags = 0);

  Operand entry_field(const FieldDescription& f);
  Operand pause_field(const FieldDescription& f);
  Operand text_area(const FieldDescription& f, uint8_t rows, uint8_t cols);
  Operand point_field(const FieldDescription& f, uint8_t bar_rows, uint8_t bar_cols);
  // A menu field; the menu items added next are its items.
  Operand menu_field(const FieldDescription& f);
  Operand menu_item(uint8_t row, uint8_t col, std::string_view text, uint8_t colour,
                    uint8_t highlight, uint16_t flags = 0, Operand key = kOmitted,
                    Operand help = kOmitted);
  // A picture item (a screen variable through a picture, counted as a menu
  // item when it follows a menu field).
  Operand picture_item(const FieldDescription& f);

  // A repeat group: copies fill a column downwards first, then the next
  // column to the right.
  Operand begin_repeat(uint8_t row, uint8_t col, uint8_t down, uint8_t across, uint8_t row_step,
                       uint8_t col_step, Operand index);
  void end_repeat();

  // Number of the next field to be added (fields are numbered from 1).
  int next_field_number() const { return fields_ + 1; }

  // Writes the element count into the header; returns the header operand.
  Operand finish();
  Operand header() const { return header_; }

 private:
  Operand add(ScreenElement e);
  Operand add_field(uint8_t code, const FieldDescription& f, uint16_t extra = 0, uint8_t b19 = 0,
                    uint8_t b20 = 0);
  uint16_t store_text(std::string_view text);
  void note_element(uint8_t code);
  void check_consecutive() const;

  struct OpenRepeat {
    uint32_t offset;  // table offset of the group element
    uint16_t members = 0;
    uint16_t first_field = 0, last_field = 0;
  };

  DeclBuilder& decl_;
  Operand header_ = kOmitted;
  uint32_t header_offset_ = 0;
  uint32_t next_ = 0;  // table offset just past the last element
  uint16_t elements_ = 0;
  int fields_ = 0;
  std::optional<uint32_t> open_menu_;  // table offset of the menu field taking items
  std::vector<OpenRepeat> repeats_;
};

}  // namespace zv
