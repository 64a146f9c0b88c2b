// deformat_picture: display text back to value text, by picture kind.
#include <cctype>
#include <string>

#include "engine/core/date.h"
#include "engine/core/picture.h"
#include "engine/core/time_value.h"

namespace zv {

namespace {

// The cast matters because std::isdigit is undefined for negative arguments other than EOF, and a
// plain char may be negative.
bool is_digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

char upper(char c) {
  return char(std::toupper(static_cast<unsigned char>(c)));
}

// The display text cut to the picture's width (and the reading limit);
// positions the text does not reach read as blanks.
std::string cut_text(std::string_view text, size_t width) {
  std::string s(text.substr(0, std::min(width, kMaxDeformatText)));
  // Padding after the cut makes s[i] valid for each i below width, so the readers can index text
  // and tokens side by side even when the text is shorter.
  s.resize(width, ' ');
  return s;
}

// Removes trailing zeros of the fraction of a number text, keeping one
// digit after the point.
void trim_fraction(std::string& s) {
  size_t point = s.find('.');
  if (point == std::string::npos) return;
  while (s.size() > point + 2 && s.back() == '0') s.pop_back();
  // A point at the very end still gets its digit, so "12." becomes "12.0".
  if (s.size() == point + 1) s += '0';
}

bool all_zero(std::string_view digits) {
  for (char c : digits)
    if (c != '0' && c != '.') return false;
  return true;
}

// One pass keeps the characters that can form a number and skips the others, without looking at
// picture positions: "-$1,234.50" gives "-1234.50" and "007" gives "7".
std::string deformat_plain(std::string_view text) {
  std::string_view t = text.substr(0, kMaxDeformatText);
  std::string out;
  bool any_digit = false;    // a digit came (kept or a dropped leading zero)
  bool significant = false;  // a digit or point has been kept
  bool point = false;
  bool exponent = false;
  bool exp_minus_allowed = false;
  for (char c : t) {
    if (c == '-') {
      // Testing out.empty() alone is not enough, since a dropped leading zero leaves it empty. In
      // "0-5" the minus comes after a digit and is skipped, giving "5".
      if (!exponent && !any_digit && !point && out.empty()) {
        out += '-';
      } else if (exp_minus_allowed) {
        out += '-';
        exp_minus_allowed = false;
      }
    } else if (c == '.') {
      // A second point is skipped while the digits after it stay, so "1.2.3" gives "1.23".
      if (!point && !exponent) {
        if (!significant) out += '0';
        out += '.';
        point = significant = true;
      }
      exp_minus_allowed = false;
    } else if (is_digit(c)) {
      if (!exponent && c == '0' && !significant) {
        any_digit = true;
        continue;
      }
      out += c;
      any_digit = true;
      if (!exponent) significant = true;
      exp_minus_allowed = false;
    } else if ((c == 'E' || c == 'e') && !exponent && any_digit) {
      // The zeros of a zero mantissa were dropped as leading zeros, so one is put back: "0E5"
      // stays "0E5" instead of starting with the letter.
      if (!significant) out += '0';
      out += 'E';
      exponent = significant = true;
      exp_minus_allowed = true;
    }
  }
  // An exponent letter (and sign) without digits would make the whole text
  // unreadable as a number; it is dropped.
  size_t letter = out.find('E');
  // The search starts at the letter so that mantissa digits do not count: "12E-" is cut to "12",
  // while "12E-3" stays whole.
  if (letter != std::string::npos && out.find_first_of("0123456789", letter) == std::string::npos)
    out.erase(letter);
  bool digit_kept = false;
  for (char c : out) digit_kept = digit_kept || is_digit(c);
  // At this point out is empty or a lone minus, as for "-0", whose zero was dropped above.
  if (!digit_kept) return "0";
  return out;
}

// The token at each position, not the character, decides how that position is read. This relies on
// tokens having exactly width entries, which deformat_picture checks before calling.
std::string deformat_numeric(std::string_view text, const Picture& p) {
  std::string s = cut_text(text, p.width);
  bool negative = false;
  std::string mantissa;
  bool significant = false;
  bool in_exponent = false;
  bool exp_negative = false;
  std::string exp_digits;
  for (size_t i = 0; i < p.width; ++i) {
    char c = s[i];
    const auto& t = p.tokens[i];
    switch (t.type()) {
      case PictureToken::kFill:
      case PictureToken::kSign:
      case PictureToken::kTrailSign:
        if (c == '-' || c == '(') negative = true;
        break;
      case PictureToken::kDigit:
      case PictureToken::kDigitOrSign: {
        // format_numeric writes a floating sign and currency over the positions just before the
        // first digit, so a sign can stand in a digit position.
        if (c == '-' || c == '(') {
          negative = true;
          break;
        }
        // A blank counts as zero: before the first significant digit it disappears, after it it
        // holds its place, so "1 2" over three digit positions gives "102". Other non-digits, such
        // as the stars of an overflow, add nothing.
        char d = c == ' ' ? '0' : c;
        if (!is_digit(d)) break;
        if (in_exponent) {
          exp_digits += d;
        } else if (d != '0' || significant) {
          mantissa += d;
          significant = true;
        }
        break;
      }
      case PictureToken::kPoint:
        if (in_exponent) break;
        // The token supplies the point whatever character is displayed there, and a missing
        // integer part becomes "0", so ".50" ends up as "0.5".
        if (mantissa.empty()) mantissa += '0';
        mantissa += '.';
        significant = true;
        break;
      case PictureToken::kExpLetter:
        in_exponent = true;
        break;
      case PictureToken::kExpSign:
        if (c == '-') exp_negative = true;
        break;
      default:
        break;
    }
  }
  if (mantissa.empty()) mantissa = "0";
  // Trimming must come before the exponent is appended, because it works from the end of the
  // string and would turn "1.5E10" into "1.5E1".
  trim_fraction(mantissa);
  std::string out;
  // A zero never keeps its sign: "-0.00" gives "0.0".
  if (negative && !all_zero(mantissa)) out += '-';
  out += mantissa;
  // Leading exponent zeros go, and an exponent of zero is left out entirely: "1.50E+03" gives
  // "1.5E3" and "1.50E+00" gives "1.5".
  size_t lead = exp_digits.find_first_not_of('0');
  if (lead != std::string::npos) {
    out += 'E';
    if (exp_negative) out += '-';
    out += exp_digits.substr(lead);
  }
  return out;
}

// Reads the numbers of a date or time text in order: each number is a run
// of digits of at most `max_digits` digits; other characters separate them.
class NumberScanner {
 public:
  // Only a view is kept, so the scanned string must outlive the scanner.
  explicit NumberScanner(std::string_view text) : text_(text) {}

  // The next number, or -1 when the text has no more digits.
  long next(size_t max_digits, size_t* count = nullptr) {
    while (pos_ < text_.size() && !is_digit(text_[pos_])) ++pos_;
    if (pos_ == text_.size()) return -1;
    long value = 0;
    size_t n = 0;
    // The digit limit also splits numbers typed without separators: "123199" read two digits at a
    // time gives 12, 31 and 99.
    while (pos_ < text_.size() && is_digit(text_[pos_]) && n < max_digits) {
      value = value * 10 + (text_[pos_++] - '0');
      ++n;
    }
    if (count) *count = n;
    last_end_ = pos_;
    return value;
  }
  size_t last_end() const { return last_end_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t last_end_ = 0;
};

// Month number named by the first letters in the text (three-letter
// abbreviation or full name, any case), or 0.
int read_month_name(std::string_view text) {
  for (size_t i = 0; i + 3 <= text.size(); ++i) {
    if (!std::isalpha(static_cast<unsigned char>(text[i]))) continue;
    for (int m = 1; m <= 12; ++m) {
      std::string_view abbr = month_abbreviation(m);
      if (upper(text[i]) == abbr[0] && upper(text[i + 1]) == abbr[1] &&
          upper(text[i + 2]) == abbr[2])
        return m;
    }
    // Only the first run of letters is tried; if its first three letters match no month, later
    // words are not examined.
    return 0;
  }
  return 0;
}

// A year typed with two digits: 00-49 are taken as 2000-2049 and 50-99 as
// 1950-1999, so that every date the two-digit pictures show for this
// century reads back as itself.
int full_year(long year) {
  // The window depends on the value and not on the digits typed, so "24" in a four-digit year also
  // becomes 2024.
  if (year < 0) return -1;
  if (year < 50) return int(2000 + year);
  if (year < 100) return int(1900 + year);
  return int(year);
}

// Numbers are taken in the order of the format and not by token position, so a text with
// single-digit parts or the closed-up month name of format 4 can still be read.
std::string deformat_date(std::string_view text, const Picture& p) {
  std::string s = cut_text(text, p.width);
  NumberScanner scan(s);
  long month = 0, day = 0, year = 0;
  int format = p.format();
  switch (format) {
    case 1:
    case 2:
      month = scan.next(2);
      day = scan.next(2);
      year = scan.next(format == 1 ? 2 : 4);
      break;
    case 5:
    case 6:
      day = scan.next(2);
      month = scan.next(2);
      year = scan.next(format == 5 ? 2 : 4);
      break;
    case 9:
    case 11:
    case 10:
    case 12:
      year = scan.next(format == 9 || format == 11 ? 2 : 4);
      month = scan.next(2);
      day = scan.next(2);
      break;
    case 3:
    case 4:
    case 7:
    case 8:
      month = read_month_name(s);
      day = scan.next(2);
      year = scan.next(format == 7 ? 2 : 4);
      break;
    default:
      return "0";
  }
  // A number that is absent came back as -1, so an incomplete date such as "12/31" gives "0" and
  // not a guessed year.
  if (month < 0 || day < 0 || year < 0) return "0";
  int32_t n = date_to_day(int(month), int(day), full_year(year));
  return std::to_string(n > 0 ? n : 0);
}

std::string deformat_time(std::string_view text, const Picture& p) {
  std::string s = cut_text(text, p.width);
  NumberScanner scan(s);
  long h = 0, m = 0, sec = 0;
  int format = p.format();
  // Unlike in a date, a missing part counts as zero, so "9" reads as 9:00.
  auto part = [](long v) { return v < 0 ? 0 : v; };
  switch (format) {
    case 2: {
      long n = 0;
      // All digits form one number, so "930" gives 9 and 30, where pairs from the left would give
      // 93 and 0. The bound on n keeps it below 1000000.
      for (char c : s)
        if (is_digit(c) && n < 100000) n = n * 10 + (c - '0');
      h = n / 100;
      m = n % 100;
      break;
    }
    case 4:
      h = part(scan.next(2));
      m = part(scan.next(2));
      sec = part(scan.next(2));
      break;
    default:
      h = part(scan.next(2));
      m = part(scan.next(2));
      break;
  }
  // This test must precede the hour adjustments: "00:00" or a blank text means no time and gives
  // "0", while "24:00" and "12:00AM" go on to time_to_value as hour 0.
  if (h == 0 && m == 0 && sec == 0) return "0";
  if (format == 3) {
    bool pm = false;
    // The search begins behind the last number read, and without a P the time is taken as morning:
    // "12:30AM" becomes 0:30, "12:30PM" stays 12:30 and "03:05PM" becomes 15:05.
    for (size_t i = scan.last_end(); i < s.size(); ++i) pm = pm || upper(s[i]) == 'P';
    if (pm && h != 12) h += 12;
    if (!pm && h == 12) h = 0;
  }
  if (h == 24) h = 0;
  int32_t v = time_to_value(int(h), int(m), int(sec), 0);
  return std::to_string(v > 0 ? v : 0);
}

std::string deformat_pattern(std::string_view text, const Picture& p) {
  std::string s = cut_text(text, p.width);
  std::string out;
  bool leading = true;
  for (size_t i = 0; i < p.width; ++i) {
    const auto& t = p.tokens[i];
    if (!t.is_digit()) continue;
    // Blanks inside the number turn back into zeros. With blank-zero positions, format_pattern
    // shows 1205 in two groups as "12- 5", and this reads it as "1205".
    char c = is_digit(s[i]) ? s[i] : '0';
    // Only blank-zero positions lose their leading zeros; in other positions they stay, so "00123"
    // can come back with both zeros.
    if (leading && c == '0' && t.blank_zero()) {
      out += ' ';
      continue;
    }
    if (c != '0') leading = false;
    out += c;
  }
  size_t a = out.find_first_not_of(' ');
  if (a == std::string::npos) return "0";
  size_t b = out.find_last_not_of(' ');
  return out.substr(a, b - a + 1);
}

}  // namespace

std::string deformat_picture(std::string_view display_text, const Picture& picture) {
  // The readers index tokens up to width, so a picture whose token count differs must not reach
  // them.
  if (picture.tokens.size() != picture.width) return deformat_plain(display_text);
  switch (picture.kind) {
    case PictureKind::kNumeric:
    // Both kinds share a reader because the exponent state begins only at an exponent letter
    // token.
    case PictureKind::kExponent:
      return deformat_numeric(display_text, picture);
    case PictureKind::kDate:
      return deformat_date(display_text, picture);
    case PictureKind::kTime:
      return deformat_time(display_text, picture);
    case PictureKind::kPattern:
      return deformat_pattern(display_text, picture);
    case PictureKind::kString:
      return deformat_plain(
          display_text.substr(0, std::min<size_t>(picture.width, kMaxDeformatText)));
  }
  return deformat_plain(display_text);
}

std::string deformat_picture(std::string_view display_text, ByteView entry) {
  const Picture* p = decoded_picture(entry);
  // An entry that yields no picture is still read as a plain number, so the caller gets a value
  // text either way.
  if (!p) return deformat_plain(display_text);
  return deformat_picture(display_text, *p);
}

std::string deformat_picture(std::string_view display_text) {
  return deformat_plain(display_text);
}

}  // namespace zv
