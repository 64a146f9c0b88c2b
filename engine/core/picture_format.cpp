// format_picture: value text to display text, by picture kind.
#include <cctype>
#include <string>
#include <vector>

#include "engine/core/date.h"
#include "engine/core/picture.h"
#include "engine/core/picture_number.h"
#include "engine/core/time_value.h"

namespace zv {

namespace {

// Each literal, point, fill and sign token shows its character; digit
// positions show a blank.
std::string skeleton(const Picture& p) {
  std::string s(p.width, ' ');
  for (size_t i = 0; i < p.width; ++i) {
    const auto& t = p.tokens[i];
    if (!t.is_digit() && t.ch != 0) s[i] = char(t.ch);
  }
  return s;
}

// Puts `digits` into the digit positions of [0, end) from the right.
// Returns the index of the leftmost position used (end when `digits` is
// empty), or -1 when the digit positions run out.
long place_from_right(const Picture& p, std::string& out, std::string_view digits, size_t end) {
  long pos = long(end);
  for (size_t k = digits.size(); k-- > 0;) {
    do {
      --pos;
    } while (pos >= 0 && !p.tokens[size_t(pos)].is_digit());
    if (pos < 0) return -1;
    out[size_t(pos)] = digits[k];
  }
  return pos;
}

// Index of the first digit position left of `pos`, or -1.
long digit_left_of(const Picture& p, long pos) {
  for (long i = pos - 1; i >= 0; --i)
    if (p.tokens[size_t(i)].is_digit()) return i;
  return -1;
}

std::string stars(const Picture& p) {
  return std::string(p.width, '*');
}
std::string blanks(const Picture& p) {
  return std::string(p.width, ' ');
}

void put_char(std::string& out, size_t pos, uint8_t ch) {
  if (pos < out.size()) out[pos] = ch ? char(ch) : ' ';
}

void put_text(std::string& out, size_t pos, std::string_view text) {
  for (size_t i = 0; i < text.size() && pos + i < out.size(); ++i) out[pos + i] = text[i];
}

// A literal with digit positions on both sides (a thousands separator).
bool is_separator_literal(const Picture& p, size_t i) {
  if (p.tokens[i].type() != PictureToken::kLiteral) return false;
  bool left = false, right = false;
  for (size_t k = 0; k < i; ++k) left = left || p.tokens[k].is_digit();
  for (size_t k = i + 1; k < p.width; ++k) right = right || p.tokens[k].is_digit();
  return left && right;
}

// The positions left of the first digit shown: empty digit positions show a
// blank (flag 0x20) or a leading zero; with the fill flag every empty digit,
// fill and separator position takes the fill character.
void fill_leading(const Picture& p, std::string& out, size_t first) {
  bool fill = (p.flags & kNumFill) != 0;
  char fill_char = p.fill_char ? char(p.fill_char) : ' ';
  for (size_t i = 0; i < first && i < p.width; ++i) {
    const auto& t = p.tokens[i];
    if (t.is_digit()) {
      out[i] = fill ? fill_char : (t.blank_zero() ? ' ' : '0');
    } else if (t.type() == PictureToken::kFill) {
      out[i] = fill ? fill_char : ' ';
    } else if (is_separator_literal(p, i) && fill_char != '0') {
      out[i] = fill ? fill_char : ' ';
    }
  }
}

// `minus_zero`: a zero shows the negative sign (and never blanks).
std::string format_numeric(std::string_view value, const Picture& p, bool minus_zero = false) {
  DecimalNumber n = read_decimal_number(value);
  if (n.is_zero() && p.blank_when_zero && !minus_zero) return blanks(p);
  FixedDigits f = round_to_decimals(n, p.decimals());
  if (f.zero && p.blank_when_zero && !minus_zero) return blanks(p);
  if (f.integer.size() > p.integer_positions()) return stars(p);
  bool negative = (n.negative && !f.zero) || (minus_zero && f.zero);

  std::string out = skeleton(p);
  std::string digits = f.integer + f.fraction;
  long first = place_from_right(p, out, digits, p.width);
  if (first < 0) return stars(p);
  if (f.integer.empty()) {
    // A value below 1 shows "0" before the point.
    first = digit_left_of(p, first);
    if (first < 0) return stars(p);
    out[size_t(first)] = '0';
  }
  fill_leading(p, out, size_t(first));

  // Sign and currency.
  bool lead = (p.flags & kNumLeadSign) != 0;
  bool trail = (p.flags & kNumTrailSign) != 0;
  std::string_view currency = p.currency_text();
  if ((p.flags & kNumFloating) && !p.right_end) {
    std::string prefix;
    if (lead && negative) prefix += char(p.lead_sign_char ? p.lead_sign_char : '-');
    prefix += currency;
    if (long(prefix.size()) > first) return stars(p);
    put_text(out, size_t(first) - prefix.size(), prefix);
  } else {
    if (lead) put_char(out, p.lead_sign_position, negative ? p.lead_sign_char : ' ');
  }
  if (trail) put_char(out, p.trail_sign_position, negative ? p.trail_sign_char : ' ');
  return out;
}

std::string format_exponent(std::string_view value, const Picture& p) {
  DecimalNumber n = read_decimal_number(value);
  if (n.is_zero() && p.blank_when_zero) return blanks(p);
  // Mantissa and exponent positions are split at the exponent letter.
  size_t letter = p.width;
  for (size_t i = 0; i < p.width; ++i) {
    if (p.tokens[i].type() == PictureToken::kExpLetter) {
      letter = i;
      break;
    }
  }
  size_t integer = p.integer_positions();
  size_t places = integer + p.decimals();
  std::string mantissa;
  long exponent = 0;
  if (!n.is_zero()) {
    // Normalise so that the first significant digit fills the first
    // integer position, then round half up at the last decimal.
    mantissa = n.digits;
    exponent = n.point - long(integer);
    if (mantissa.size() > places) {
      bool up = mantissa[places] >= '5';
      mantissa.resize(places);
      if (up && round_up(mantissa)) {
        mantissa.pop_back();
        ++exponent;
      }
    }
    mantissa.append(places - mantissa.size(), '0');
  } else {
    mantissa = std::string(places, '0');
  }
  std::string out = skeleton(p);
  long first = place_from_right(p, out, mantissa, letter);
  if (first < 0) return stars(p);
  // Leading zeros (only a zero value has them) are blanked, but the units
  // digit stays.
  size_t units = integer ? integer - 1 : 0;
  size_t seen = 0;
  for (size_t i = size_t(first); i < letter; ++i) {
    if (!p.tokens[i].is_digit()) continue;
    if (seen >= units || out[i] != '0') break;
    out[i] = ' ';
    ++seen;
  }
  // Exponent digits right-aligned, zeros in between.
  std::string exp_digits = std::to_string(exponent < 0 ? -exponent : exponent);
  size_t exp_positions = 0;
  for (size_t i = letter; i < p.width; ++i) exp_positions += p.tokens[i].is_digit() ? 1 : 0;
  if (exp_digits.size() > exp_positions) return stars(p);
  exp_digits.insert(0, exp_positions - exp_digits.size(), '0');
  place_from_right(p, out, exp_digits, p.width);
  for (size_t i = letter; i < p.width; ++i) {
    if (p.tokens[i].type() == PictureToken::kExpSign) out[i] = exponent < 0 ? '-' : '+';
  }
  bool negative = n.negative && !n.is_zero();
  if (p.flags & kNumLeadSign)
    put_char(out, p.lead_sign_position, negative ? p.lead_sign_char : ' ');
  if (p.flags & kNumTrailSign)
    put_char(out, p.trail_sign_position, negative ? p.trail_sign_char : ' ');
  return out;
}

// Puts the decimal text of `number` into the digit positions from the
// right; empty positions left of it show a blank (flag 0x20) or "0".
void place_number(const Picture& p, std::string& out, long number) {
  std::string digits = std::to_string(number);
  long first = place_from_right(p, out, digits, p.width);
  if (first < 0) {
    out = stars(p);
    return;
  }
  for (size_t i = 0; i < size_t(first); ++i) {
    if (p.tokens[i].is_digit()) out[i] = p.tokens[i].blank_zero() ? ' ' : '0';
  }
}

std::string format_date(std::string_view value, const Picture& p) {
  int32_t day_number = read_whole_number(value);
  if (day_number == 0 && p.blank_when_zero) return blanks(p);
  std::string out = skeleton(p);
  if (!is_valid_day(day_number)) return out;
  CalendarDate d = day_to_date(day_number);
  long yy = d.year % 100;
  long number;
  switch (p.format()) {
    case 1:
      number = d.month * 10000L + d.day * 100L + yy;
      break;
    case 2:
      number = d.month * 1000000L + d.day * 10000L + d.year;
      break;
    case 3:
    case 4:
    case 8:
      number = d.day * 10000L + d.year;
      break;
    case 7:
      number = d.day * 100L + yy;
      break;
    case 5:
      number = d.day * 10000L + d.month * 100L + yy;
      break;
    case 6:
      number = d.day * 1000000L + d.month * 10000L + d.year;
      break;
    case 9:
    case 11:
      number = yy * 10000L + d.month * 100L + d.day;
      break;
    case 10:
    case 12:
      number = d.year * 10000L + d.month * 100L + d.day;
      break;
    default:
      return out;
  }
  place_number(p, out, number);
  switch (p.format()) {
    case 3:
      put_text(out, 0, month_abbreviation(d.month));
      break;
    case 7:
    case 8:
      put_text(out, 3, month_abbreviation(d.month));
      break;
    case 4: {
      // The full month name, then the day and year closed up behind it.
      size_t month_field = 0;
      while (month_field < p.width && !p.tokens[month_field].is_digit()) ++month_field;
      while (month_field > 0 && out[month_field - 1] == ' ') --month_field;
      std::string rest = out.substr(month_field);
      size_t start = rest.find_first_not_of(' ');
      rest = start == std::string::npos ? std::string() : rest.substr(start);
      std::string closed = std::string(month_name(d.month)) + " " + rest;
      closed.resize(p.width, ' ');
      out = closed;
      break;
    }
    default:
      break;
  }
  return out;
}

std::string format_time(std::string_view value, const Picture& p) {
  int32_t time_value = read_whole_number(value);
  if (time_value == 0 && p.blank_when_zero) return blanks(p);
  std::string out = skeleton(p);
  if (!is_valid_time(time_value)) return out;
  TimeOfDay t = value_to_time(time_value);
  int format = p.format();
  long number;
  bool pm = false;
  if (format == 3) {
    pm = t.hours >= 12;
    int h = t.hours % 12 == 0 ? 12 : t.hours % 12;
    number = h * 100L + t.minutes;
  } else if (format == 4) {
    int h = (t.hours == 0 && t.minutes == 0 && t.seconds == 0) ? 24 : t.hours;
    number = h * 10000L + t.minutes * 100L + t.seconds;
  } else {
    int h = (t.hours == 0 && t.minutes == 0) ? 24 : t.hours;
    number = h * 100L + t.minutes;
  }
  long first = place_from_right(p, out, std::to_string(number), p.width);
  if (first < 0) return stars(p);
  // Empty digit positions up to the first digit placed show "0"; the first
  // hour digit stays blank except in the zero-filled format.
  size_t digit_index = 0;
  for (size_t i = 0; i < size_t(first); ++i) {
    if (!p.tokens[i].is_digit()) continue;
    if (format == 2 || digit_index > 0) out[i] = '0';
    ++digit_index;
  }
  if (format == 3) put_text(out, 5, pm ? "PM" : "AM");
  return out;
}

std::string format_pattern(std::string_view value, const Picture& p) {
  // The digits of the value: the whole part, without signs and leading zeros.
  std::string digits;
  for (char c : value) {
    if (c == '.') break;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      if (digits.empty() && c == '0') continue;
      digits += c;
    }
  }
  size_t positions = 0;
  for (const auto& t : p.tokens) positions += t.is_digit() ? 1 : 0;
  if (digits.size() > positions) return stars(p);
  if (digits.empty() && p.blank_when_zero) return blanks(p);
  std::string out = skeleton(p);
  place_from_right(p, out, digits, p.width);
  // Within each group of digit positions, the positions before the group's
  // first non-zero digit show "0" (or a blank with flag 0x20).
  bool leading = true;
  for (size_t i = 0; i < p.width; ++i) {
    const auto& t = p.tokens[i];
    if (!t.is_digit()) {
      leading = true;
      continue;
    }
    if (leading && (out[i] == ' ' || out[i] == '0')) {
      out[i] = t.blank_zero() ? ' ' : '0';
    } else {
      leading = false;
    }
  }
  return out;
}

std::string format_string(std::string_view value, const Picture& p) {
  std::string out(value.substr(0, p.width));
  out.resize(p.width, ' ');
  return out;
}

}  // namespace

std::string format_picture(std::string_view value_text, const Picture& picture) {
  if (picture.tokens.size() != picture.width) return std::string(value_text);
  switch (picture.kind) {
    case PictureKind::kNumeric:
      return format_numeric(value_text, picture);
    case PictureKind::kExponent:
      return format_exponent(value_text, picture);
    case PictureKind::kDate:
      return format_date(value_text, picture);
    case PictureKind::kTime:
      return format_time(value_text, picture);
    case PictureKind::kPattern:
      return format_pattern(value_text, picture);
    case PictureKind::kString:
      return format_string(value_text, picture);
  }
  return format_string(value_text, picture);
}

std::string format_minus_zero(const Picture& picture) {
  if (picture.kind != PictureKind::kNumeric || picture.tokens.size() != picture.width)
    return format_picture("0", picture);
  return format_numeric("0", picture, true);
}

std::string format_picture(std::string_view value_text, ByteView entry) {
  const Picture* p = decoded_picture(entry);
  if (!p) return std::string(value_text);
  return format_picture(value_text, *p);
}

}  // namespace zv
