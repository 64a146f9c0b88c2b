// Decimal number texts as the pictures read them: digits with a decimal
// point position, rounding half up at a number of decimals, and the plain
// decimal reading of day numbers and time values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/picture.h"

namespace zv {

// A number read from a value text: value = 0.digits x 10^point, digits
// without leading zeros.  Zero has no digits.
struct DecimalNumber {
  bool negative = false;
  std::string digits;
  long point = 0;

  bool is_zero() const { return digits.empty(); }
};

// Reads an optional "-", digits with an optional decimal point and an
// optional exponent ("E" or "e", optional sign, digits).  Blanks around the
// text are ignored.  A text that breaks these rules reads as zero.
DecimalNumber read_decimal_number(std::string_view text);

// A number rounded half up to a fixed count of decimals.
struct FixedDigits {
  std::string integer;   // integer digits, no leading zeros ("" below 1)
  std::string fraction;  // exactly the requested number of decimals
  bool zero = true;      // nothing but zeros is left
};
FixedDigits round_to_decimals(const DecimalNumber& n, int decimals);

// Adds one to the last digit of a digit string, carrying to the left.
// Returns true when the carry ran out of the leftmost digit (a "1" is then
// put in front).
bool round_up(std::string& digits);

// What a REAL reads back as once stored in the text of a numeric picture
// (its real_to_text, format_picture, then deformat_picture and
// text_to_real), worked out without the texts: the value's 14 significant
// digits rounded half up to the picture's decimals.  Empty where only the
// texts can tell: a picture of another kind, blank when zero, with
// currency or group separators, more than six decimals, a value not finite
// or too wide for the picture's integer positions, a negative value without
// a sign.
std::optional<double> numeric_read_back(const Picture& picture, double value);

// Reads the day number of a date or the time value of a time with the
// number reader; a text it cannot read gives 0.
int32_t read_whole_number(std::string_view text);

}  // namespace zv
