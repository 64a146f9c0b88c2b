// The number reader: a text to a LONG, with the radix chosen by the last
// character (B binary, H hexadecimal, O octal, otherwise decimal).
#pragma once

#include <cstdint>
#include <string_view>

namespace zv {

struct NumberRead {
  int32_t value = 0;   // the value read so far, sign applied
  bool error = false;  // the text is not one number
};

NumberRead read_number(std::string_view text);

}  // namespace zv
