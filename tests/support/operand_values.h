// A program's variables read and written by operand, for the tests: the
// value fetched as the engine fetches it (fetch_operand) and given as text,
// REAL or LONG, and a value converted into a variable as an assignment
// converts it.  A memo longer than a string value's 255 characters is read
// and written in its storage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/value.h"

namespace zv::test {

inline std::string text_of(Operand o) {
  ValueDescriptor d;
  fetch_operand(o, d, Access::kRead);
  if (d.type == ValueType::kStringVar && d.length > 255) {
    const uint8_t* p = far_bytes(d.address, d.length);
    return std::string(reinterpret_cast<const char*>(p), d.length);
  }
  return value_as_text(d);
}
// The text without its trailing blanks.
inline std::string trimmed(Operand o) {
  std::string s = text_of(o);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
inline double real_of(Operand o) {
  ValueDescriptor d;
  fetch_operand(o, d, Access::kRead);
  return value_as_real(d);
}
inline int32_t long_of(Operand o) {
  ValueDescriptor d;
  fetch_operand(o, d, Access::kRead);
  return value_as_long(d);
}
// The variable's stored bytes.
inline std::vector<uint8_t> stored(Operand o) {
  ValueDescriptor d;
  fetch_operand(o, d, Access::kRead);
  const uint8_t* p = far_bytes(d.address, d.length);
  return std::vector<uint8_t>(p, p + d.length);
}

inline void set_value(Operand o, ValueDescriptor v) {
  ValueDescriptor d;
  fetch_operand(o, d, Access::kWrite);
  convert(v, d);
}
// A string value cut or padded to the variable; a memo longer than a
// string value is written into its storage, padded with blanks.
inline void set_text(Operand o, std::string_view t) {
  ValueDescriptor d;
  fetch_operand(o, d, Access::kWrite);
  if (d.type == ValueType::kStringVar && d.length > 255) {
    uint8_t* p = far_bytes(d.address, d.length);
    for (size_t i = 0; i < d.length; ++i) p[i] = i < t.size() ? uint8_t(t[i]) : ' ';
    return;
  }
  set_value(o, string_value(t));
}
inline void set_real(Operand o, double v) {
  set_value(o, real_value(v));
}
inline void set_long(Operand o, int32_t v) {
  set_value(o, long_value(v));
}

}  // namespace zv::test
