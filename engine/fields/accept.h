// ACCEPT: the field loop on the innermost open screen, and the statements
// that choose and exchange fields (`select_field`, `current_field`,
// `display_fields`, `update_fields`, `erase_fields`).
//
// ACCEPT walks the fields of the screen from the current one: each field is
// handed to the handler of its kind, which returns whether the user left it
// forwards (the field is completed and ACCEPT returns) or backwards (ACCEPT
// moves to the previously entered field and goes on).  Entry, pause and text
// area fields have the editors of this layer; menu and point fields are
// handled through the FieldKindHandlers table below, which the menu layer
// fills at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/operand.h"
#include "engine/screen/screen.h"

namespace zv {

// Where the user left a field.
enum class FieldMove : uint8_t {
  kForward,  // completed: ACCEPT returns it as current_field
  kBack,     // back to the previously entered field (or the backward field)
};

// A field handed to its handler: the screen, the field record and the copy
// of a repeated field that the group's index names (1 when not repeated).
struct FieldVisit {
  ScreenContext& screen;
  FieldRecord& field;
  int number = 0;
  int copy = 1;
  const ScreenElement& element() const { return screen.el(field.element); }
};

using FieldHandler = std::function<FieldMove(FieldVisit&)>;

// Handlers of the field kinds that the menu layer owns.  An empty handler
// makes the field complete at once (as a field without input).
struct FieldKindHandlers {
  FieldHandler menu;   // menu field (0x33)
  FieldHandler point;  // point field (0x35)
  // Called by display_fields for a menu field after its constant items are
  // redrawn; may be empty.
  std::function<void(ScreenContext&, FieldRecord&)> display_menu;
};
FieldKindHandlers& field_kind_handlers();

// ACCEPT (no operand).  Error 58 without an open screen; with no fields it
// returns at once.
void accept();

// `select_field` (operand n): the field on which the next ACCEPT starts.
void select_field(Operand n);
void select_field_number(int n);
// Resolves a field reference as select_field reads it: n > 0 field n (beyond
// the last: the last); 0 the field last completed; n < 0 the field last
// completed plus (n + 16384).  `last` stands for the field last completed.
int field_reference(int n, int last, int field_count);

// `current_field`: the number of the field the last ACCEPT completed (0
// without an open screen).
int current_field();

// `display_fields`, `update_fields`, `erase_fields` (operands from, to: both
// omitted: all fields; only `from`: that field alone).
void display_fields(Operand from = kOmitted, Operand to = kOmitted);
void update_fields(Operand from = kOmitted, Operand to = kOmitted);
void erase_fields(Operand from = kOmitted, Operand to = kOmitted);
// The same with field numbers already read (0 for an omitted operand is
// not meaningful here: use the Operand forms for that).
void display_field_range(int from, int to);
void update_field_range(int from, int to);
void erase_field_range(int from, int to);

// Single-field exchange, used by the editors and the menu layer.
void display_field(ScreenContext& s, FieldRecord& f, int copy);
void update_field(ScreenContext& s, FieldRecord& f, int copy);
void erase_field(ScreenContext& s, FieldRecord& f, int copy);
// The field's own value for a copy (its text on the screen when none was
// set).
std::string field_own_value(ScreenContext& s, FieldRecord& f, int copy);
void set_field_own_value(FieldRecord& f, int copy, std::string value);
// Whether `text` is what an entry or text area field shows for its
// variable's value now.  Such a text is not stored back, by update_field or
// by the editors: the user did not change it, and reading it back could
// change the value (a two-digit year, a time without its seconds, a number
// rounded to the picture's decimals).
bool field_text_unchanged(ScreenContext& s, const FieldRecord& f, std::string_view text);

}  // namespace zv
