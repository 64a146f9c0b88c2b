// The text rules of the conversion matrix, also used by other layers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zv {

// A REAL as text: rounded to 14 significant digits, fixed notation for
// decimal exponents -4 to 13 (trailing zeros and point removed), otherwise
// d.ddde+XX.
std::string real_to_text(double v);
// A text read as a REAL: first 32 characters, blanks trimmed; empty gives
// 0; anything but one decimal floating-point number gives 0.
double text_to_real(std::string_view text);
// A text read as an integer: first 32 characters, blanks trimmed, cut at the
// first ".", read by the number reader; an error gives 0.
int32_t text_to_long(std::string_view text);

// REAL to the integer kinds (truncation toward zero, low-order bits kept,
// the sign bit taken from the REAL).
int32_t real_to_long(double v);
int16_t real_to_short(double v);
uint8_t real_to_byte(double v);
int16_t long_to_short(int32_t v);

// Packed DECIMAL(d, p) of (d + p + 2) / 2 bytes.
inline constexpr size_t decimal_size(uint8_t digits, uint8_t decimals) {
  return (size_t(digits) + decimals + 2) / 2;
}
void real_to_decimal(double v, uint8_t digits, uint8_t decimals, std::span<uint8_t> out);
double decimal_to_real(std::span<const uint8_t> in, uint8_t digits, uint8_t decimals);

}  // namespace zv
