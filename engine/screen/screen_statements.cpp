/*
 * Turns each numeric operand into a number, or into nothing when it is omitted, and hands it to
 * the window functions, which thus choose most of the defaults.
 */
#include "engine/screen/screen_statements.h"

#include "engine/core/engine.h"
#include "engine/core/value.h"
#include "engine/screen/window.h"

namespace zv {

namespace {

std::optional<int> number(Operand op) {
  // Tested first so that an omitted operand never reaches fetch_operand.
  if (op == kOmitted) return std::nullopt;
  ValueDescriptor d;
  fetch_operand(op, d, Access::kRead);
  return int(value_as_long(d));
}

}  // namespace

void blank_area(Operand row, Operand col, Operand rows, Operand cols) {
  blank_rect(number(row), number(col), number(rows), number(cols));
}

void scroll_area(Operand row, Operand col, Operand rows, Operand cols, Operand lines) {
  scroll_rect(number(row), number(col), number(rows), number(cols), number(lines));
}

void set_colour(Operand fg, Operand bg, Operand border) {
  set_colour_values(number(fg), number(bg), number(border));
}

void set_cursor(Operand row, Operand col) {
  place_cursor(number(row), number(col));
}

void center_text(Operand text, Operand length) {
  ValueDescriptor d;
  fetch_operand(text, d, Access::kRead);
  std::string t = value_as_text(d);
  // The string argument selects the overload that does the centring, not this function again. An
  // omitted length counts as 0.
  push_string(center_text(t, number(length).value_or(0)));
}

}  // namespace zv
