// Decimal number texts for the pictures.
#include "engine/core/picture_number.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/number_reader.h"

namespace zv {

namespace {

bool is_digit(char c) {
  // The cast keeps bytes above 127 from reaching std::isdigit as negative values, for which its
  // behaviour is undefined.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string_view trim_blanks(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// Exponents beyond this move every digit out of any picture; clamping
// keeps the digit strings small.
constexpr long kExponentLimit = 1000;

}  // namespace

// The result is filled in only after the whole text has passed, so each early return hands back
// the default zero. "-012.50E1" collects the digits 01250 with the point at 3; dropping one
// leading zero and adding the exponent gives digits 1250 and point 3, which is -125.
DecimalNumber read_decimal_number(std::string_view text) {
  std::string_view t = trim_blanks(text);
  DecimalNumber n;
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && t[i] == '-') {
    negative = true;
    ++i;
  }
  std::string digits;
  long point = -1;
  bool any = false;
  for (; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      digits += t[i];
      any = true;
    } else if (t[i] == '.' && point < 0) {
      point = long(digits.size());
    } else {
      break;
    }
  }
  if (!any) return n;
  if (point < 0) point = long(digits.size());
  long exponent = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    bool exp_negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negative = t[i++] == '-';
    if (i == t.size() || !is_digit(t[i])) return n;
    for (; i < t.size() && is_digit(t[i]); ++i) {
      // Growth stops once the value reaches the limit, so a long run of exponent digits cannot
      // overflow; 9999 is the largest value left for the clamp below.
      if (exponent < kExponentLimit) exponent = exponent * 10 + (t[i] - '0');
    }
    if (exponent > kExponentLimit) exponent = kExponentLimit;
    if (exp_negative) exponent = -exponent;
  }
  if (i != t.size()) return n;
  size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  if (lead == digits.size()) return n;
  n.negative = negative;
  n.digits = digits.substr(lead);
  n.point = point - long(lead) + exponent;
  return n;
}

bool round_up(std::string& digits) {
  for (size_t k = digits.size(); k-- > 0;) {
    if (digits[k] != '9') {
      ++digits[k];
      return false;
    }
    digits[k] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

FixedDigits round_to_decimals(const DecimalNumber& n, int decimals) {
  FixedDigits f;
  if (decimals < 0) decimals = 0;
  f.fraction.assign(size_t(decimals), '0');
  if (n.is_zero()) return f;
  // The digits from the units position on, and how many are integer digits.
  std::string all;
  long integer = n.point > 0 ? n.point : 0;
  long keep = integer + decimals;
  if (n.point < 0) all.assign(size_t(-n.point), '0');
  all += n.digits;
  if (long(all.size()) > keep) {
    // Rounding goes by magnitude; the sign plays no part. 9.96 at one decimal keeps 99, sees the 6
    // and carries to 100, so the integer count grows from 1 to 2 and the result is 10 and 0. With
    // 0.5 at no decimals the kept string is empty, and round_up turns it into 1.
    bool up = all[size_t(keep)] >= '5';
    all.resize(size_t(keep));
    if (up && round_up(all)) ++integer;
  } else {
    all.append(size_t(keep) - all.size(), '0');
  }
  std::string int_part = all.substr(0, size_t(integer));
  size_t lead = 0;
  while (lead < int_part.size() && int_part[lead] == '0') ++lead;
  f.integer = int_part.substr(lead);
  f.fraction = all.substr(size_t(integer));
  f.zero = all.find_first_not_of('0') == std::string::npos;
  return f;
}

std::optional<double> numeric_read_back(const Picture& p, double value) {
  const int decimals = p.decimals();
  const int integer = p.integer_positions();
  if (p.kind != PictureKind::kNumeric || p.blank_when_zero || (p.flags & kNumCurrency) ||
      decimals > 6 || integer < 3 || integer + decimals > 17 || !std::isfinite(value))
    return std::nullopt;
  static constexpr double kPowers[] = {1,   1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
  if (std::fabs(value) >= kPowers[integer]) return std::nullopt;
  for (const PictureTokenEntry& t : p.tokens)
    if (t.type() == PictureToken::kLiteral) return std::nullopt;  // group separators
  if (value == 0) return 0.0;
  if (value < 0 && !(p.flags & (kNumLeadSign | kNumTrailSign))) return std::nullopt;
  // d.ddddddddddddde[+-]X: the digits real_to_text gives.
  char buf[40];
  char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 13).ptr;
  const char* c = buf + (buf[0] == '-');
  uint64_t digits = 0;
  for (; c < end && *c != 'e'; ++c)
    if (*c != '.') digits = digits * 10 + uint64_t(*c - '0');
  int exponent = 0;
  if (c < end) std::from_chars(c + 1 + (c[1] == '+'), end, exponent);
  // value = digits x 10^(exponent - 13); in units of the last decimal:
  int shift = exponent - 13 + decimals;
  uint64_t units;
  if (shift >= 0) {
    units = digits;
    for (int i = 0; i < shift; ++i) units *= 10;  // below 10^(integer - 2 + decimals)
  } else if (shift < -14) {
    units = 0;
  } else {
    uint64_t q = 1;
    for (int i = 0; i < -shift; ++i) q *= 10;
    units = (digits + q / 2) / q;  // half up, as round_to_decimals
  }
  if (units == 0) return 0.0;
  // The digits, rounding's carry included, must fit the integer positions:
  // all of them for a value that is not negative, all but the sign's for a
  // negative one.  (A text too wide for its picture is stars, which read
  // back as 0.)
  const bool negative = buf[0] == '-';
  const int room = integer - (negative ? 1 : 0);
  if (units >= uint64_t(kPowers[room + decimals]) || units >= uint64_t(1) << 53)
    return std::nullopt;
  // Both exact, so the quotient is the double nearest the decimal text.
  double r = double(units) / kPowers[decimals];
  return negative ? -r : r;
}

int32_t read_whole_number(std::string_view text) {
  NumberRead r = read_number(text);
  return r.error ? 0 : r.value;
}

}  // namespace zv
