// Comparison and truth of values, and the relation statements.
#include "engine/core/compare.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/value.h"

namespace zv {

namespace {

// Gives -1, 0 or 1. A NaN on either side gives 0, because both comparisons fail.
template <class T>
int8_t order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int8_t compare_texts(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = uint8_t(a[i]), y = uint8_t(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // The rest of the longer text against blanks: its first non-blank decides.
  std::string_view rest = a.size() > n ? a.substr(n) : b.substr(n);
  // The sign to return when the longer text is greater. A printable character in the rest makes it
  // so, while a control character or a byte from 0x80 up makes it the smaller one. "AB" equals "AB
  // ", and "AB" is less than "ABC".
  int8_t longer = a.size() > n ? 1 : -1;
  for (char ch : rest) {
    uint8_t c = uint8_t(ch);
    if (c == ' ') continue;
    return (c > 0x20 && c < 0x80) ? longer : int8_t(-longer);
  }
  return 0;
}

}  // namespace

// Reading a stack value pops it, so each branch stores the left value in a local before reading
// the right one; inside one call the order of the two pops would be open.
int8_t compare(ValueDescriptor& left, ValueDescriptor& right) {
  ValueType l = left.type, r = right.type;
  int8_t result;
  if (is_string_type(l) && is_string_type(r)) {
    std::string a = value_as_text(left);
    std::string b = value_as_text(right);
    result = compare_texts(a, b);
  } else if (is_long_type(l) && is_integer_type(r)) {
    int32_t a = value_as_long(left);
    result = order(a, value_as_long(right));
  } else if ((is_short_type(l) || is_byte_type(l)) && is_long_type(r)) {
    int32_t a = value_as_short(left);
    result = order(a, value_as_long(right));
  } else if ((is_short_type(l) || is_byte_type(l)) && (is_short_type(r) || is_byte_type(r))) {
    int16_t a = value_as_short(left);
    result = order(a, value_as_short(right));
  } else {
    // REAL and DECIMAL values come here, and so does a text against a number: the text is compared
    // by its numeric value.
    double a = value_as_real(left);
    result = order(a, value_as_real(right));
  }
  engine().compare_result = result;
  return result;
}

int8_t truth(ValueDescriptor& d) {
  int8_t result;
  if (is_string_type(d.type)) {
    std::string t = value_as_text(d);
    result = t.find_first_not_of(' ') != std::string::npos ? 1 : 0;
  } else if (is_integer_type(d.type)) {
    result = order(value_as_long(d), 0);
  } else {
    result = order(value_as_real(d), 0.0);
  }
  engine().compare_result = result;
  return result;
}

void compare(Operand a, Operand b) {
  ValueDescriptor l, r;
  fetch_operand(a, l, Access::kRead);
  fetch_operand(b, r, Access::kRead);
  compare(l, r);
}

void compare_immediate(Operand a, int16_t n) {
  ValueDescriptor l;
  fetch_operand(a, l, Access::kRead);
  ValueDescriptor r = short_value(n);
  compare(l, r);
}

void truth(Operand x) {
  ValueDescriptor d;
  fetch_operand(x, d, Access::kRead);
  // truth can give -1, but if_true accepts exactly 1, so any non-zero result is pushed as 1.
  push_condition(truth(d) != 0 ? 1 : 0);
}

}  // namespace zv
