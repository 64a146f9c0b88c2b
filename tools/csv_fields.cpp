/*
 * Converts record fields to text and text back to record bytes, guided by column descriptions.
 * tool_fields comes first: it gives each column a form, chosen from the declared type, the stored
 * length and the caller's lists of names. decode_field and encode_field then switch on that form,
 * so a change to how one writes a form needs its counterpart in the other. Nothing is kept between
 * calls; the ToolField and the bytes passed in are all they work from. Refusals travel up from the
 * helpers as a reason phrased to follow a column name, and an empty string means success.
 */
#include "tools/csv_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/bytes.h"
#include "engine/core/convert.h"
#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "platform/cp437.h"

namespace zv::tools {

namespace {

// NULs count as padding as well as blanks, so a field that was zero-filled and never written reads
// as empty text. Leading blanks stay.
std::string trim_right(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

// Used for the forms where blanks around a value carry no meaning; Text and Notes take the
// untrimmed text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// to_chars without a precision gives the shortest text that reads back as the same double. It
// writes no ending NUL, so the string is built from r.ptr.
std::string real_text(double v) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool parse_real(std::string_view s, double& out) {
  if (s.empty()) {
    out = 0;
    return true;
  }
  // from_chars does not accept a leading plus sign.
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up, so "12x" is refused. from_chars also reads "inf" and "nan",
  // which isfinite turns away.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// Reads into a long long so that the caller can test the 32-bit range itself; a number too large
// even for that comes back as false.
bool parse_int(std::string_view s, long long& out) {
  if (s.empty()) {
    out = 0;
    return true;
  }
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Reads exactly `width` digits (or 1 to width when width is negative).
bool digits_at(std::string_view s, size_t& pos, int width, int& out) {
  int max = width < 0 ? -width : width;
  int n = 0;
  out = 0;
  // pos moves past the digits that were read even when there turn out to be too few, so callers
  // give up at the first false.
  while (pos < s.size() && n < max && s[pos] >= '0' && s[pos] <= '9') {
    out = out * 10 + (s[pos++] - '0');
    ++n;
  }
  return width < 0 ? n > 0 : n == width;
}

int32_t parse_date(std::string_view s) {
  size_t p = 0;
  int y, m, d;
  // Every s[p++] stands behind a test of p against the size, so the order of these terms matters.
  // The final p != s.size() refuses anything after the day; "2024-3-05" fails because the month
  // needs two digits.
  if (!digits_at(s, p, 4, y) || p >= s.size() || s[p++] != '-' || !digits_at(s, p, 2, m) ||
      p >= s.size() || s[p++] != '-' || !digits_at(s, p, 2, d) || p != s.size())
    return -1;
  if (y < 1801) return -1;
  return date_to_day(m, d, y);
}

// Hours may have one digit, the other parts need two. Seconds and hundredths may be left off from
// the right: "9:05" is 9, 5, 0, 0 and "9:05:30.25" fills all four, while "9:05:30.5" is refused.
int32_t parse_time(std::string_view s) {
  size_t p = 0;
  int h, m, sec = 0, cc = 0;
  if (!digits_at(s, p, -2, h) || p >= s.size() || s[p++] != ':' || !digits_at(s, p, 2, m))
    return -1;
  if (p < s.size()) {
    if (s[p++] != ':' || !digits_at(s, p, 2, sec)) return -1;
    if (p < s.size()) {
      if (s[p++] != '.' || !digits_at(s, p, 2, cc) || p != s.size()) return -1;
    }
  }
  return time_to_value(h, m, sec, cc);
}

// UTF-8 text in code page 437, or the reason it cannot be stored.
std::string to_cp437(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    platform::Utf8Step s = platform::decode_utf8(text.substr(i));
    // A zero length would keep the loop from advancing. U+FFFD counts as bad input, so a text that
    // really contains that character is refused with the same reason.
    if (s.length == 0 || s.cp == U'\uFFFD') return "is not valid UTF-8";
    auto c = platform::unicode_to_cp437(s.cp);
    if (!c) return "holds a character the files cannot store";
    out += char(*c);
    i += s.length;
  }
  return {};
}

std::string cp437_text(const uint8_t* p, size_t len) {
  return platform::cp437_string_to_utf8(
      trim_right(std::string_view(reinterpret_cast<const char*>(p), len)));
}

// A whole number laid into the pattern's digit positions, zero-padded; a
// number the pattern cannot show stays plain.
std::string pattern_text(double v, const std::string& pattern) {
  // Zero is shown as empty text, and encode_field turns empty text back into zero.
  if (v == 0) return {};
  const long long n = std::llround(v);
  std::string digits = std::to_string(n);
  const size_t slots = size_t(std::count(pattern.begin(), pattern.end(), '#'));
  if (n < 0 || digits.size() > slots) return digits;
  // With "#####-####" there are 9 slots: 21340000 has 8 digits, becomes "021340000" and comes out
  // as "02134-0000".
  digits.insert(0, slots - digits.size(), '0');
  std::string out;
  size_t d = 0;
  for (char c : pattern) out += c == '#' ? digits[d++] : c;
  return out;
}

// The digits of a text in the pattern's form or of plain digits; false for
// anything else.
bool pattern_digits(std::string_view t, const std::string& pattern, std::string& digits) {
  digits.clear();
  const bool all_digits =
      !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Plain digits are taken at any length, as the whole number; the caller checks the count against
  // the field. "21340000" and "02134-0000" therefore store the same value.
  if (all_digits) {
    digits = t;
    return true;
  }
  if (t.size() != pattern.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (pattern[i] != '#') {
      if (t[i] != pattern[i]) return false;
    } else if (t[i] < '0' || t[i] > '9') {
      return false;
    } else {
      digits += t[i];
    }
  }
  return true;
}

// The memo as the lines of its notes area, each right-trimmed, empty lines
// at the end dropped, joined by line breaks.
std::string notes_text(const uint8_t* p, size_t len, size_t width) {
  std::vector<std::string> lines;
  // width must not be zero, or the loop would not advance; tool_fields puts the memo length there
  // when no width is given. The last line may be shorter: 100 bytes at width 40 give lines of 40,
  // 40 and 20.
  for (size_t at = 0; at < len; at += width)
    lines.push_back(cp437_text(p + at, std::min(width, len - at)));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// Lays each line of the text (LF, CRLF or CR between lines) on its own
// line of the notes area; a line longer than the area wraps at the last
// blank that lets its first part fit (or is cut at the width when it has
// none).  A text of one line that does not fit so but has no more
// characters than the notes is stored as given, `width` characters a line:
// that is how the notes area holds a text typed across its line ends, and
// how exports of such notes wrote it.  Returns the reason when the text
// does not fit.
std::string store_notes(std::string_view text, uint8_t* p, size_t len, size_t width) {
  std::vector<std::string> rows;
  size_t start = 0;
  // The test is <= so that an empty text, or one ending in a line break, still yields a last,
  // empty row; such rows are dropped after the loop.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string line;
    // Converted before any measuring: in the code page a character is one byte, so sizes below are
    // columns of the notes area.
    if (std::string why = to_cp437(text.substr(start, end - start), line); !why.empty()) return why;
    line = trim_right(line);
    while (line.size() > width) {
      // The search starts at index width, not width - 1, so a first part that fills the line
      // exactly still counts. At width 10, "abcd fghij klm" breaks at the blank at index 10 into
      // "abcd fghij" and "klm".
      size_t cut = line.rfind(' ', width);
      size_t rest = cut;
      // With no blank, or only one at the very start, cutting there would give an empty first
      // part, so the line is cut at the full width.
      if (cut == std::string::npos || cut == 0) cut = rest = width;
      rows.push_back(trim_right(line.substr(0, cut)));
      // Blanks at the break are swallowed, so the next row starts with a character.
      rest = line.find_first_not_of(' ', rest);
      line = rest == std::string::npos ? std::string() : line.substr(rest);
    }
    rows.push_back(line);
    if (end == text.size()) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // Rounded up, so a short last line counts as a line. Wrapping has already held rows to width;
  // only the last row can meet that short line, hence the separate test of its size. The row count
  // is tested first, which keeps the subtraction from going below zero.
  const size_t lines = (len + width - 1) / width;
  if (rows.size() > lines ||
      (!rows.empty() && rows.back().size() > len - (rows.size() - 1) * width)) {
    std::string as_given;
    // At width 10 and 20 bytes, "aaaaaaa bbbbbbb ccc" wraps into three rows and does not fit two
    // lines, but its 19 characters are stored as they stand, running over the line end.
    if (text.find_first_of("\r\n") == std::string_view::npos && to_cp437(text, as_given).empty() &&
        (as_given = trim_right(as_given)).size() <= len) {
      std::memset(p, ' ', len);
      std::memcpy(p, as_given.data(), as_given.size());
      return {};
    }
    return "does not fit the notes (" + std::to_string(lines) + " lines of " +
           std::to_string(width) + ")";
  }
  // p is first written here or in the branch above, after the last possible refusal, so a text
  // that does not fit leaves the memo as it was.
  std::memset(p, ' ', len);
  for (size_t r = 0; r < rows.size(); ++r)
    std::memcpy(p + r * width, rows[r].data(), rows[r].size());
  return {};
}

}  // namespace

std::vector<ToolField> tool_fields(const FileLayout& layout, const FieldForms& forms) {
  std::vector<ToolField> out;
  for (const FieldDescriptor& d : layout.fields) {
    ToolField f;
    std::string name = trim_right(d.name);
    auto colon = name.find(':');
    // Only the column loses its prefix; the lookups in forms below compare the full name.
    f.column = colon == std::string::npos ? name : name.substr(colon + 1);
    f.offset = d.offset;
    f.length = d.length;
    f.digits = d.digits;
    f.decimals = d.decimals;
    auto named = [&](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), name) != list.end();
    };
    switch (d.type) {
      case kFieldLong:
        f.form = named(forms.date_fields)   ? FieldForm::Date
                 : named(forms.time_fields) ? FieldForm::Time
                                            : FieldForm::Integer;
        // load_i32 and store_i32 work on four bytes, so a LONG field of another length is handled
        // as hex bytes, even when it is listed as a date or time.
        if (d.length != 4) f.form = FieldForm::Raw;
        break;
      case kFieldReal:
        f.form = d.length == 8 ? FieldForm::Real : FieldForm::Raw;
        break;
      case kFieldDecimal:
        // A length that disagrees with the declared digits and decimals falls back to hex bytes,
        // and the pattern test below then skips the field.
        f.form =
            decimal_size(d.digits, d.decimals) == d.length ? FieldForm::Decimal : FieldForm::Raw;
        for (const auto& [field, pattern] : forms.patterns)
          if (field == name && f.form == FieldForm::Decimal && d.decimals == 0) {
            f.form = FieldForm::Pattern;
            f.pattern = pattern;
          }
        break;
      case kFieldString:
        f.form = FieldForm::Text;
        break;
      default:
        f.form = FieldForm::Raw;
    }
    out.push_back(f);
  }
  if (layout.has_memo()) {
    ToolField f;
    f.column = trim_right(layout.memo_name);
    if (f.column.empty()) f.column = "MEMO";
    f.form = FieldForm::Notes;
    // The memo's offset counts from the start of its own bytes, so decode_field and encode_field
    // must be given the memo here, not the record data.
    f.offset = 0;
    f.length = layout.memo_length;
    f.line_width = forms.notes_width ? forms.notes_width : layout.memo_length;
    out.push_back(f);
  }
  return out;
}

// Pattern is left out although it is stored as a decimal: "02134-0000" is not a JSON number. Dates
// and times are text for the same reason.
bool is_numeric_form(FieldForm form) {
  return form == FieldForm::Integer || form == FieldForm::Real || form == FieldForm::Decimal;
}

std::string decode_field(const ToolField& f, std::span<const uint8_t> bytes) {
  // Added as size_t so the sum cannot wrap in 16 bits. A field reaching past the bytes reads as
  // empty text.
  if (size_t(f.offset) + f.length > bytes.size()) return {};
  const uint8_t* p = bytes.data() + f.offset;
  switch (f.form) {
    case FieldForm::Text:
      return cp437_text(p, f.length);
    case FieldForm::Notes:
      return notes_text(p, f.length, f.line_width);
    case FieldForm::Pattern:
      return pattern_text(decimal_to_real(std::span<const uint8_t>(p, f.length), f.digits, 0),
                          f.pattern);
    case FieldForm::Integer:
      return std::to_string(load_i32(p));
    case FieldForm::Real:
      return real_text(load_f64(p));
    case FieldForm::Decimal: {
      double v = decimal_to_real(std::span<const uint8_t>(p, f.length), f.digits, f.decimals);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", int(f.decimals), v);
      // With no decimals a negative value that rounds to zero prints as "-0".
      return std::strcmp(buf, "-0") == 0 ? "0" : buf;
    }
    case FieldForm::Date: {
      int32_t day = load_i32(p);
      if (day == 0) return {};
      CalendarDate d;
      // A day number the calendar cannot express is shown as the plain number.
      if (day_to_date(day, d) != 0) return std::to_string(day);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
      return buf;
    }
    case FieldForm::Time: {
      int32_t v = load_i32(p);
      if (v == 0) return {};
      TimeOfDay t;
      if (value_to_time(v, t) != 0) return std::to_string(v);
      char buf[24];
      if (t.hundredths)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", t.hours, t.minutes, t.seconds,
                      t.hundredths);
      else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
      return buf;
    }
    case FieldForm::Raw: {
      std::string out;
      char buf[4];
      for (size_t i = 0; i < f.length; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", p[i]);
        out += buf;
      }
      return out;
    }
  }
  return {};
}

std::string encode_field(const ToolField& f, std::string_view text, std::span<uint8_t> bytes) {
  if (size_t(f.offset) + f.length > bytes.size()) return "field lies outside the record";
  uint8_t* p = bytes.data() + f.offset;
  const std::string_view t = trim(text);
  switch (f.form) {
    case FieldForm::Text: {
      std::string cp;
      // Takes text, not t, so leading blanks are stored. The length is tested after conversion,
      // since one character may be several bytes in UTF-8.
      if (std::string why = to_cp437(text, cp); !why.empty()) return why;
      cp = trim_right(cp);
      if (cp.size() > f.length) return "is longer than " + std::to_string(f.length) + " characters";
      std::memset(p, ' ', f.length);
      std::memcpy(p, cp.data(), cp.size());
      return {};
    }
    case FieldForm::Notes:
      return store_notes(text, p, f.length, f.line_width);
    case FieldForm::Pattern: {
      std::string digits;
      if (t.empty()) digits = "0";
      if (!t.empty() && !pattern_digits(t, f.pattern, digits))
        return "is not of the form " + f.pattern + " (each # a digit) or plain digits";
      // Leading zeros do not count against the field's digits. For all zeros find_first_not_of
      // gives npos, min makes it the size, and the string becomes empty, which is stored as 0.
      digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
      if (digits.size() > f.digits) return "has more than " + std::to_string(f.digits) + " digits";
      real_to_decimal(digits.empty() ? 0.0 : std::stod(digits), f.digits, 0,
                      std::span<uint8_t>(p, f.length));
      return {};
    }
    case FieldForm::Integer: {
      long long v;
      if (!parse_int(t, v) || v < INT32_MIN || v > INT32_MAX) return "is not a whole number";
      store_i32(p, int32_t(v));
      return {};
    }
    case FieldForm::Real: {
      double v;
      if (!parse_real(t, v)) return "is not a number";
      store_f64(p, v);
      return {};
    }
    case FieldForm::Decimal: {
      double v;
      if (!parse_real(t, v)) return "is not a number";
      // The bound is on the part before the point, whatever the sign: with 5 digits and 2
      // decimals, 99999.99 passes and 100000 is refused.
      double limit = std::pow(10.0, f.digits);
      if (std::fabs(v) >= limit)
        return "has more than " + std::to_string(f.digits) + " digits before the point";
      real_to_decimal(v, f.digits, f.decimals, std::span<uint8_t>(p, f.length));
      return {};
    }
    case FieldForm::Date: {
      // Empty text is set to zero here because parse_date would refuse it; decode_field gives
      // empty text for zero in turn.
      int32_t day = t.empty() ? 0 : parse_date(t);
      if (day < 0) return "is not a date (YYYY-MM-DD, 1801 to 2099)";
      store_i32(p, day);
      return {};
    }
    case FieldForm::Time: {
      int32_t v = t.empty() ? 0 : parse_time(t);
      if (v < 0) return "is not a time (hh:mm:ss)";
      store_i32(p, v);
      return {};
    }
    case FieldForm::Raw: {
      if (t.size() != size_t(f.length) * 2)
        return "is not " + std::to_string(f.length) + " hex bytes";
      // The bytes are gathered aside first, so a bad pair in the middle returns before the field
      // is touched.
      std::vector<uint8_t> out(f.length);
      for (size_t i = 0; i < f.length; ++i) {
        unsigned v;
        if (std::sscanf(std::string(t.substr(i * 2, 2)).c_str(), "%2x", &v) != 1)
          return "is not hex bytes";
        out[i] = uint8_t(v);
      }
      std::memcpy(p, out.data(), out.size());
      return {};
    }
  }
  return {};
}

}  // namespace zv::tools
