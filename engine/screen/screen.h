// Open screens: the screen stack, `open_screen`, `close_screen`, the field
// list of a screen, screen variables, and the field position functions.
//
// An open screen is a ScreenContext on the screen stack; the top one is the
// screen that ACCEPT and the field statements work on.  A window saves the
// cells under it and puts them back when it closes; a whole-screen screen
// always sits alone on the stack.  Every screen belongs to the declaration
// table its header lies in: when a procedure returns, the screens of its
// table are closed, innermost first.
//
// The element bytes are documented in screen_element.h.  Positions in this
// interface are absolute (row 1..25, column 1..80) unless said otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/operand.h"
#include "engine/screen/key_bar.h"
#include "engine/screen/menu_links.h"
#include "engine/screen/screen_element.h"
#include "engine/screen/window.h"

namespace zv {

// One decoded element of an open screen, with the entry it came from.
struct PlacedElement {
  EntryRef entry;         // the element's entry (its table and data area)
  ScreenElement element;  // decoded; run-time colours filled by open_screen
  int group = -1;         // index (in ScreenContext::elements) of its repeat group
};

// An item of a menu field: a constant-text item (0x0A), a screen string item
// (0x0A without text) or a picture item (0x38), one per copy when repeated.
struct MenuItem {
  int element = -1;  // index in ScreenContext::elements
  int copy = 1;
  int row = 0, col = 0, width = 0;  // absolute
  MenuLinks links;
};

struct FieldRecord {
  uint8_t state = 0;           // 1: entered during the current ACCEPT sequence
  int number = 0;              // 1-based field number
  Operand operand = kOmitted;  // operand of the field element
  int element = -1;            // index in ScreenContext::elements
  // The field's own value per copy (the text that update_fields stores):
  // set by the editors, display_fields and erase_fields; when not set the
  // field's text on the screen is used.
  std::vector<std::string> values;
  std::vector<uint8_t> has_value;
  // Menu field: its items in list order.
  std::vector<MenuItem> items;
};

struct ScreenContext {
  int current = 0;         // current field number (0: none)
  int last_completed = 0;  // number of the field last completed
  std::vector<FieldRecord> fields;
  bool advance_index = false;  // raise the repeat index when the current field is entered
  int next_after_accept = 0;   // where the last ACCEPT left the position (before select_field)

  EntryRef header_entry;
  ScreenHeader header;
  ModulePair module;  // the owning procedure's table and data area
  std::vector<PlacedElement> elements;

  uint8_t colour = kDefaultColour;  // window colour after all colour rules
  uint8_t border = 0xFF;            // border colour index
  int result = 0;                   // field number the last ACCEPT completed
  Operand help = kOmitted;          // the screen's help topic
  Operand field_help = kOmitted;    // the current field's help topic
  std::vector<KeyBarItem> keys;     // the keys of the procedure's loop (key_bar.h)

  std::vector<Cell> saved;  // cells under the window, row by row
  bool has_saved = false;
  bool whole_screen = false;
  int top = 1, left = 1, height = kScreenRows, width = kScreenCols;

  const ScreenElement& el(int index) const { return elements[size_t(index)].element; }
  FieldRecord* field(int number) {
    return number >= 1 && number <= int(fields.size()) ? &fields[size_t(number - 1)] : nullptr;
  }
};

// --- the screen stack -------------------------------------------------------------
// The innermost open screen, or nullptr.
ScreenContext* top_screen();
size_t open_screen_count();
ScreenContext* screen_at(size_t index);  // 0: the outermost

// `open_screen`: opens and paints the screen whose header the operand names
// (resolved in the current pair).  The first field becomes current and
// `last_key` becomes 0.
void open_screen(Operand header);
// The same for a resolved header entry.
void open_screen_entry(const EntryRef& header);
// Pops the innermost screen and restores what lay beneath.
void close_screen();
// Closes, innermost first, every open screen whose table is `decl_table`.
void close_procedure_screens(FarAddress decl_table);
void close_all_screens();

// Registers the core hooks of the screen layer (screen string and picture
// variables, text area fields, closing a returning procedure's screens).
// Idempotent; start-up calls it, and open_screen makes sure of it.
void install_screen_hooks();

// --- positions ----------------------------------------------------------------
// Number of copies of a repeat group element and the copy its index
// variable names (an index below 1 or above the copies means 1).
int group_copies(const ScreenElement& group);
int current_copy(const ScreenContext& s, int element);
// Absolute position of copy `copy` of an element (copy 1 when not repeated).
struct CellPos {
  int row = 1, col = 1;
};
CellPos element_pos(const ScreenContext& s, int element, int copy);
// Width of an element on the screen: texts, menu items and string variables
// their length; picture displays and items their picture's width; entry and
// menu fields their picture's width (a string picture: the shorter of the
// picture and the variable; no picture: 0); point fields the bar width;
// text areas their columns; paints their columns.
int element_width(const ScreenContext& s, int element);
// Rows of a field: 1 for entry and menu fields with a picture (0 without),
// the stored height for point and text area fields.
int element_rows(const ScreenContext& s, int element);

// Reads and writes the repeat index of a group element (0 when none).
int32_t read_group_index(const ScreenContext& s, int group);
void write_group_index(const ScreenContext& s, int group, int32_t value);

// `field_row`, `field_col`, `field_rows`, `field_cols` (operand: a screen
// header, a screen variable or field element, or a field number; omitted:
// the cursor area) and `field_count`.
int field_row(Operand x = kOmitted);
int field_col(Operand x = kOmitted);
int field_rows(Operand x = kOmitted);
int field_cols(Operand x = kOmitted);
int field_count();

// The unpacked text of a constant text or menu item element.
std::string element_const_text(const ScreenContext& s, int element);

}  // namespace zv
