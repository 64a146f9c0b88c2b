/*
 * Reads a number from a local upper-case copy without trailing blanks, taking the radix from the
 * last character before any digit is converted. On bad input the error flag is set and the value
 * read so far is returned.
 */
#include "engine/core/number_reader.h"

#include <string>

namespace zv {

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

NumberRead read_number(std::string_view text) {
  std::string t(text);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  while (!t.empty() && t.back() == ' ') t.pop_back();
  NumberRead r;
  // Empty or all-blank text is 0 without an error.
  if (t.empty()) return r;

  int radix = 10;
  size_t end = t.size();  // digits stop here
  // The last letter is never a digit: "1BH" is 27, but "1B" is binary 1.
  switch (t.back()) {
    case 'B':
      radix = 2;
      --end;
      break;
    case 'H':
      radix = 16;
      --end;
      break;
    case 'O':
      radix = 8;
      --end;
      break;
    default:
      if (t.back() < '0' || t.back() > '9') r.error = true;
  }

  size_t i = 0;
  while (i < end && t[i] == ' ') ++i;
  if (radix != 10 && i == end) return {0, true};  // the radix letter alone
  bool negative = false;
  if (i < end && (t[i] == '-' || t[i] == '+')) {
    negative = t[i] == '-';
    ++i;
    if (radix != 10 && i == end) return {0, true};  // a sign and the radix letter
  }

  int64_t value = 0;
  for (; i < end; ++i) {
    int v = digit_value(t[i]);
    if (v >= radix) break;
    int64_t next = value * radix + v;
    // Checked before the sign is applied, so the magnitude ends at 2147483647 and -2147483648 is
    // an error.
    if (next >= (int64_t(1) << 31)) {
      r.error = true;
      break;
    }
    value = next;
  }
  if (i < end) r.error = true;  // stopped on a character that is no digit
  r.value = int32_t(negative ? -value : value);
  return r;
}

}  // namespace zv
