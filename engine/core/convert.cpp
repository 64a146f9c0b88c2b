// The conversion matrix and the text rules it uses.
#include "engine/core/convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/hooks.h"
#include "engine/core/number_reader.h"
#include "engine/core/picture.h"
#include "engine/core/run_error.h"
#include "engine/core/value.h"

namespace zv {

// ---------------------------------------------------------------------------
// Text rules

namespace {

std::string_view trim_blanks(std::string_view t) {
  // The cut comes before the trimming, so leading blanks use up the 32 characters: 32 blanks
  // followed by "5" give an empty text.
  if (t.size() > 32) t = t.substr(0, 32);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// One decimal floating-point number: optional sign, digits with an optional
// point, an optional exponent with optional sign.
bool is_real_text(std::string_view t) {
  size_t i = 0, n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "-" fail.
  size_t digits = 0;
  while (i < n && is_digit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp = 0;
    while (i < n && is_digit(t[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == n;
}

double pow10(int n) {
  return std::pow(10.0, n);
}

}  // namespace

// The digits and the exponent are taken apart and laid out again. For 1234.5 the scientific form
// is 1.2345000000000e+03; the digits without trailing zeros are 12345, the exponent 3 puts four of
// them before the point, and the result is "1234.5".
std::string real_to_text(double v) {
  // Negative zero also compares equal to 0, so it is written without a sign.
  if (v == 0) return "0";
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // [-]d.ddddddddddddde[+-]XX, correctly rounded to 14 significant digits
  // (as printf's "%.13e" gives them).
  char buf[48];
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 13).ptr;
  const char* p = buf;
  char out[48];
  size_t n = 0;
  if (*p == '-') {
    out[n++] = '-';
    ++p;
  }
  char digits[16];
  size_t count = 0;
  const char* e = p;
  for (; e < end && *e != 'e'; ++e)
    if (*e != '.') digits[count++] = *e;
  int exponent = 0;
  // from_chars accepts a minus sign but no plus sign, so a "+" after the "e" is stepped over
  // first.
  std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
  while (count > 1 && digits[count - 1] == '0') --count;

  auto put = [&](const char* from, size_t len) {
    std::memcpy(out + n, from, len);
    n += len;
  };
  if (exponent >= -4 && exponent <= 13) {
    if (exponent < 0) {
      // Takes as many characters of the prefix as the exponent needs: for 0.05 the exponent is -2,
      // so three characters, "0.0", come before the digit 5. The lower limit of -4 uses the whole
      // prefix.
      put("0.000", size_t(1 - exponent));
      put(digits, count);
    } else {
      size_t int_len = size_t(exponent) + 1;
      if (count <= int_len) {
        put(digits, count);
        // Puts back the zeros that belong to the whole part: 1200 has the digits 12 and four
        // places before the point, so two zeros follow.
        std::memset(out + n, '0', int_len - count);
        n += int_len - count;
      } else {
        put(digits, int_len);
        out[n++] = '.';
        put(digits + int_len, count - int_len);
      }
    }
    return std::string(out, n);
  }
  out[n++] = digits[0];
  if (count > 1) {
    out[n++] = '.';
    put(digits + 1, count - 1);
  }
  // The exponent has at least two digits: 1.5e-7 becomes "1.5e-07" and 1e20 becomes "1e+20".
  n += size_t(std::snprintf(out + n, sizeof out - n, "e%c%02d", exponent < 0 ? '-' : '+',
                            std::abs(exponent)));
  return std::string(out, n);
}

double text_to_real(std::string_view text) {
  std::string_view t = trim_blanks(text);
  if (t.empty()) return 0;
  if (t.back() == 'e' || t.back() == 'E') return 0;
  if (!is_real_text(t)) return 0;
  // from_chars would reject a leading plus sign, though is_real_text allows one.
  if (t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // A well-formed number outside the range of a double, such as "1e999", also ends here and gives
  // 0.
  if (ec != std::errc() || ptr != t.data() + t.size()) return 0;
  return v;
}

// The fraction is dropped as text, not rounded: "12.9" is read as "12". The 32-character cut has
// already been made when the point is looked for.
int32_t text_to_long(std::string_view text) {
  std::string_view t = trim_blanks(text);
  size_t point = t.find('.');
  if (point != std::string_view::npos) t = t.substr(0, point);
  NumberRead r = read_number(t);
  return r.error ? 0 : r.value;
}

namespace {

// Truncates toward zero; nullopt when the REAL has no 64-bit integer part.
bool truncate64(double v, int64_t& out) {
  if (!std::isfinite(v)) return false;
  double t = std::trunc(v);
  // 2 to the power 63 is exact as a double but one too large for int64_t, so it is refused while
  // its negative is accepted. Casting a value outside this range would be undefined behaviour.
  if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return false;
  out = int64_t(t);
  return true;
}

}  // namespace

// Values outside the 32-bit range are not clamped. 4294967301.0 keeps its low bits and gives 5;
// 2147483648.0 has nothing left below the sign bit and gives 0.
int32_t real_to_long(double v) {
  int64_t i;
  if (!truncate64(v, i)) return 0;
  uint32_t low = uint32_t(uint64_t(i));
  // The sign bit is replaced by the sign of the REAL. Zero low bits are left alone, otherwise
  // -4294967296.0 would become the most negative LONG.
  if (low != 0) low = (low & 0x7FFFFFFFu) | (v < 0 ? 0x80000000u : 0);
  return int32_t(low);
}

// Same rule with 16 bits: 40000.0 is 0x9C40, loses its top bit and gives 0x1C40, which is 7232.
int16_t real_to_short(double v) {
  int64_t i;
  if (!truncate64(v, i)) return 0;
  uint16_t low = uint16_t(uint64_t(i));
  if (low != 0) low = uint16_t((low & 0x7FFF) | (v < 0 ? 0x8000 : 0));
  return int16_t(low);
}

// There is no sign to keep, so the low 8 bits are the result: 300.0 gives 44 and -1.0 gives 255.
uint8_t real_to_byte(double v) {
  int64_t i;
  if (!truncate64(v, i)) return 0;
  return uint8_t(uint64_t(i));
}

// Keeps 15 low bits and the sign of the LONG. Unlike real_to_short there is no exception for zero
// low bits, so -65536 gives -32768 here and 0 there.
int16_t long_to_short(int32_t v) {
  return int16_t(uint16_t((uint32_t(v) & 0x7FFF) | (v < 0 ? 0x8000 : 0)));
}

void real_to_decimal(double v, uint8_t digits, uint8_t decimals, std::span<uint8_t> out) {
  std::fill(out.begin(), out.end(), 0);
  size_t total = size_t(digits) + decimals;
  if (out.empty() || !std::isfinite(v)) return;
  bool negative = v < 0;
  // The value in units of the last decimal, rounded half away from zero.
  double scaled = std::floor(std::fabs(v) * pow10(decimals) + 0.5);
  if (!(scaled >= 1)) return;  // below one unit of the last decimal: zero
  // Digits above the declared size are dropped without an error: 1234.56 with 3 digits and 2
  // decimals is stored as 234.56. If nothing is left, the next line returns before the sign is
  // set, so no negative zero is written.
  scaled = std::fmod(scaled, pow10(int(total)));
  if (scaled < 1) return;
  // Nibble k (0-based, most significant first) holds digit k.
  for (size_t k = total; k-- > 0;) {
    // Digits come off the low end, so the loop runs from the last nibble back to the first.
    int digit = int(std::fmod(scaled, 10.0));
    scaled = std::floor(scaled / 10.0);
    size_t nibble = k + 1;  // nibble 0 is the sign nibble of byte 0
    size_t byte = nibble / 2;
    // The output can be shorter than the declared digits need. Low digits without a byte are
    // skipped, not written past the end.
    if (byte >= out.size()) continue;
    if (nibble % 2)
      out[byte] |= uint8_t(digit);
    else
      out[byte] |= uint8_t(digit << 4);
  }
  if (negative) out[0] |= 0x80;
}

// Reverses real_to_decimal: the digits are gathered into one whole number, which is then divided
// by the power of ten for the decimals. The bytes 80 12 34 with 2 decimals give 1234, then -12.34.
double decimal_to_real(std::span<const uint8_t> in, uint8_t digits, uint8_t decimals) {
  size_t total = size_t(digits) + decimals;
  if (in.empty()) return 0;
  double n = 0;
  for (size_t k = 0; k < total; ++k) {
    size_t nibble = k + 1, byte = nibble / 2;
    // Digits beyond the end of the input count as 0. Nibble 0 is not read as a digit because it
    // carries the sign.
    int digit = byte < in.size() ? (nibble % 2 ? in[byte] & 0x0F : in[byte] >> 4) : 0;
    n = n * 10 + digit;
  }
  // Returning before the sign is looked at keeps a zero with its sign bit set from becoming -0.
  if (n == 0) return 0;
  double x = n / pow10(decimals);
  if (in[0] & 0x80) x = -x;
  // Rounded to the declared decimals.
  double units = x * pow10(decimals);
  units = std::trunc(units + (units > 0 ? 0.5 : -0.5));
  return units / pow10(decimals);
}

// ---------------------------------------------------------------------------
// Reading a source value

namespace {

// The source types reduced to what matters for conversion. Stack, temporary and variable forms of
// a type share one kind, so the as_ functions need not know where a value came from.
enum class Kind : uint8_t { kDecimal, kReal, kLong, kShort, kByte, kText, kPicture };

// A value after reading, independent of its storage. The kind tells which members are filled: the
// packed bytes with their digit counts, the REAL, the integer, or the text, which a picture value
// has together with its picture.
struct Source {
  Kind kind = Kind::kText;
  double real = 0;
  int32_t integer = 0;  // LONG, SHORT or BYTE value
  // Large enough for 255 digits and 255 decimals, which need 256 bytes.
  std::array<uint8_t, 257> decimal{};
  uint8_t digits = 0, decimals = 0;
  std::string text;
  ByteView picture;         // picture types
  bool off_screen = false;  // a screen picture field not in the innermost screen
};

// The byte at offset 1 gives a width, and the picture takes 25 bytes plus 2 for each position: a
// width of 10 makes 45 bytes. A picture that does not fit in its memory raises an error, so later
// code gets a complete view.
ByteView picture_bytes(FarAddress picture) {
  ByteView v = far_view(picture);
  auto w = v.u8(1);
  if (!w) raise_error(kInternalInvalidOperand);
  auto sub = v.sub(0, 25 + 2 * size_t(*w));
  if (!sub) raise_error(kInternalInvalidOperand);
  return *sub;
}

// An installed hook replaces the built-in formatter. The hook takes the picture first,
// format_picture takes it second.
std::string format_through(ByteView picture, std::string_view value_text) {
  if (hooks().format_picture) return hooks().format_picture(picture, value_text);
  return format_picture(value_text, picture);
}

std::string deformat_through(ByteView picture, std::string_view display_text) {
  if (hooks().deformat_picture) return hooks().deformat_picture(picture, display_text);
  return deformat_picture(display_text, picture);
}

std::string read_screen(const ValueDescriptor& d) {
  if (d.on_screen && hooks().read_screen_field) {
    std::string t = hooks().read_screen_field(d);
    // Brings the hook's answer to the declared length, so a field read from the screen is as long
    // as the blank text given for a field that is not on it.
    t.resize(d.length, ' ');
    return t;
  }
  return std::string(d.length, ' ');
}

std::string stored_text(const ValueDescriptor& d) {
  const uint8_t* p = far_bytes(d.address, d.length);
  return std::string(reinterpret_cast<const char*>(p), d.length);
}

// Reading a stack type pops it, so this must run once per value; a second call would take the
// entry below. The other types are read from the descriptor's own buffer, from far memory or from
// the screen.
Source read_source(ValueDescriptor& s) {
  Source v;
  auto stored = [&](size_t width) { return far_bytes(s.address, width); };
  switch (s.type) {
    case ValueType::kDecimalTemp:
    case ValueType::kDecimalVar: {
      v.kind = Kind::kDecimal;
      v.digits = s.digits;
      v.decimals = s.decimals;
      size_t n = std::min<size_t>(decimal_size(s.digits, s.decimals), v.decimal.size());
      const uint8_t* p = s.type == ValueType::kDecimalTemp ? s.value.data() : stored(n);
      std::memcpy(v.decimal.data(), p, n);
      break;
    }
    case ValueType::kRealTemp:
      v.kind = Kind::kReal;
      v.real = load_f64(s.value.data());
      break;
    case ValueType::kRealStack:
      v.kind = Kind::kReal;
      v.real = pop_real();
      break;
    case ValueType::kRealVar:
      v.kind = Kind::kReal;
      v.real = load_f64(stored(8));
      break;
    case ValueType::kLongTemp:
      v.kind = Kind::kLong;
      v.integer = load_i32(s.value.data());
      break;
    case ValueType::kLongStack:
      v.kind = Kind::kLong;
      v.integer = pop_long();
      break;
    case ValueType::kLongVar:
      v.kind = Kind::kLong;
      v.integer = load_i32(stored(4));
      break;
    case ValueType::kShortTemp:
      v.kind = Kind::kShort;
      v.integer = load_i16(s.value.data());
      break;
    case ValueType::kShortVar:
      v.kind = Kind::kShort;
      v.integer = load_i16(stored(2));
      break;
    case ValueType::kByteTemp:
      v.kind = Kind::kByte;
      v.integer = s.value[0];
      break;
    case ValueType::kByteVar:
      v.kind = Kind::kByte;
      v.integer = *stored(1);
      break;
    case ValueType::kStringTemp:
      v.text.assign(reinterpret_cast<const char*>(s.value.data()), std::min<size_t>(s.length, 255));
      break;
    case ValueType::kStringStack:
      v.text = pop_string();
      break;
    case ValueType::kScreenString:
      v.text = read_screen(s);
      break;
    case ValueType::kStringVar:
      v.text = stored_text(s);
      break;
    case ValueType::kScreenPicture:
      v.kind = Kind::kPicture;
      v.picture = picture_bytes(s.picture);
      // The flag is needed because the text is blank in this case and could not be told apart from
      // a field that really shows blanks.
      v.off_screen = !s.on_screen;
      v.text = read_screen(s);
      break;
    case ValueType::kPictureVar:
      v.kind = Kind::kPicture;
      v.picture = picture_bytes(s.picture);
      v.text = stored_text(s);
      break;
  }
  return v;
}

// The number text behind a picture value (a screen picture field outside the
// innermost screen reads as 0).
std::string number_text(const Source& v) {
  if (v.off_screen) return "0";
  return deformat_through(v.picture, v.text);
}

// Texts go through text_to_real, so one that is not a number gives 0 without an error. A picture
// value first has its formatting removed.
double as_real(const Source& v) {
  switch (v.kind) {
    case Kind::kDecimal:
      return decimal_to_real(v.decimal, v.digits, v.decimals);
    case Kind::kReal:
      return v.real;
    case Kind::kLong:
    case Kind::kShort:
    case Kind::kByte:
      return double(v.integer);
    case Kind::kText:
      return text_to_real(v.text);
    case Kind::kPicture:
      return text_to_real(number_text(v));
  }
  return 0;
}

// A DECIMAL takes the way through REAL and is therefore truncated toward zero: 12.99 gives 12.
int32_t as_long(const Source& v) {
  switch (v.kind) {
    case Kind::kDecimal:
    case Kind::kReal:
      return real_to_long(as_real(v));
    case Kind::kLong:
    case Kind::kShort:
    case Kind::kByte:
      return v.integer;
    case Kind::kText:
      return text_to_long(v.text);
    case Kind::kPicture:
      return text_to_long(number_text(v));
  }
  return 0;
}

int16_t as_short(const Source& v) {
  switch (v.kind) {
    case Kind::kDecimal:
    case Kind::kReal:
      return real_to_short(as_real(v));
    case Kind::kLong:
      return long_to_short(v.integer);
    case Kind::kShort:
    case Kind::kByte:
      return int16_t(v.integer);
    case Kind::kText:
    case Kind::kPicture:
      // Texts are narrowed through LONG, so they follow the rule of long_to_short: the text
      // "40000" gives 7232.
      return long_to_short(as_long(v));
  }
  return 0;
}

uint8_t as_byte(const Source& v) {
  switch (v.kind) {
    case Kind::kDecimal:
    case Kind::kReal:
      return real_to_byte(as_real(v));
    default:
      // The other kinds become a LONG first and keep its low 8 bits, so a LONG of 300 gives 44.
      return uint8_t(as_long(v));
  }
}

// A picture value gives its display text with the formatting still in it. Code that needs the
// number behind it calls number_text.
std::string as_text(const Source& v) {
  switch (v.kind) {
    case Kind::kDecimal:
    case Kind::kReal:
      return real_to_text(as_real(v));
    case Kind::kLong:
    case Kind::kShort:
    case Kind::kByte:
      return std::to_string(v.integer);
    case Kind::kText:
    case Kind::kPicture:
      return v.text;
  }
  return {};
}

// ---------------------------------------------------------------------------
// Writing a destination

std::string fitted(std::string_view text, size_t length) {
  // Cuts on the right or pads with blanks: "AB" fitted to 4 becomes "AB" and two blanks, fitted to
  // 1 it becomes "A".
  std::string t(text.substr(0, std::min(text.size(), length)));
  t.resize(length, ' ');
  return t;
}

// Fixed-length destinations get the text fitted to their length. Temporaries and the string stack
// take it unpadded.
void store_text(ValueDescriptor& d, std::string_view text) {
  switch (d.type) {
    case ValueType::kStringTemp: {
      // A temporary holds at most 255 characters. Its length is set to what was copied, and bytes
      // of an earlier, longer text may remain behind it, so readers must go by the length.
      size_t n = std::min<size_t>(text.size(), 255);
      if (n) std::memcpy(d.value.data(), text.data(), n);
      d.length = uint16_t(n);
      break;
    }
    case ValueType::kStringStack:
      push_string(text);
      break;
    case ValueType::kScreenString:
    case ValueType::kScreenPicture: {
      // Entries with this code have their own hook, which gets the text neither cut nor padded and
      // whether or not the field is on screen.
      auto code = far_view(d.entry).u8(0);
      if (code && *code == 0x37) {
        if (hooks().write_text_area) hooks().write_text_area(d, text);
        break;
      }
      // For a field that is not on screen the text is dropped without an error.
      if (d.on_screen && hooks().write_screen_field)
        hooks().write_screen_field(d, fitted(text, d.length));
      break;
    }
    case ValueType::kStringVar:
    case ValueType::kPictureVar: {
      std::string t = fitted(text, d.length);
      if (d.length) std::memcpy(far_bytes(d.address, d.length), t.data(), d.length);
      break;
    }
    default:
      break;
  }
}

// Counterpart of read_source: the destination type selects the as_ function and the place to
// write. A stack destination is pushed, so each call adds one entry.
void write_value(ValueDescriptor& d, const Source& v) {
  auto stored = [&](size_t width) { return far_bytes(d.address, width); };
  switch (d.type) {
    case ValueType::kDecimalTemp:
    case ValueType::kDecimalVar: {
      // A temporary is limited by the buffer inside its descriptor. A variable uses its full
      // packed size in far memory.
      size_t n = std::min<size_t>(decimal_size(d.digits, d.decimals),
                                  d.type == ValueType::kDecimalTemp ? d.value.size() : SIZE_MAX);
      uint8_t* p = d.type == ValueType::kDecimalTemp ? d.value.data() : stored(n);
      // With equal digits and decimals the packed bytes are copied as they are. Going through a
      // double would lose digits of long values, since it holds about 15 to 17 significant ones.
      if (v.kind == Kind::kDecimal && v.digits == d.digits && v.decimals == d.decimals) {
        std::memcpy(p, v.decimal.data(), n);
      } else {
        real_to_decimal(as_real(v), d.digits, d.decimals, std::span<uint8_t>(p, n));
      }
      break;
    }
    case ValueType::kRealTemp:
      store_f64(d.value.data(), as_real(v));
      break;
    case ValueType::kRealStack:
      push_real(as_real(v));
      break;
    case ValueType::kRealVar:
      store_f64(stored(8), as_real(v));
      break;
    case ValueType::kLongTemp:
      store_i32(d.value.data(), as_long(v));
      break;
    case ValueType::kLongStack:
      push_long(as_long(v));
      break;
    case ValueType::kLongVar:
      store_i32(stored(4), as_long(v));
      break;
    case ValueType::kShortTemp:
      store_u16(d.value.data(), uint16_t(as_short(v)));
      break;
    case ValueType::kShortVar:
      store_u16(stored(2), uint16_t(as_short(v)));
      break;
    case ValueType::kByteTemp:
      d.value[0] = as_byte(v);
      break;
    case ValueType::kByteVar:
      *stored(1) = as_byte(v);
      break;
    case ValueType::kStringTemp:
    case ValueType::kStringStack:
    case ValueType::kScreenString:
    case ValueType::kStringVar:
      store_text(d, as_text(v));
      break;
    case ValueType::kScreenPicture:
    case ValueType::kPictureVar: {
      if (v.kind == Kind::kText) {
        store_text(d, v.text);  // a text is stored without formatting
        break;
      }
      // A picture source is first reduced to its number text with its own picture, then formatted
      // with the destination's. Passing on its display text would carry the source's formatting
      // along.
      std::string value_text = v.kind == Kind::kPicture ? number_text(v) : as_text(v);
      store_text(d, format_through(picture_bytes(d.picture), value_text));
      break;
    }
  }
}

// The numbers are positions in ValueType, so they must be changed together with that enumeration.
constexpr bool is_stack(int t) {
  return t == 3 || t == 6 || t == 13;
}

template <int S, int D>
void conversion(ValueDescriptor& src, ValueDescriptor& dst) {
  // Popping a value and pushing it back on the same stack would achieve nothing, so these pairs do
  // no work.
  if constexpr (S == D && is_stack(S)) {
    return;  // the value stays where it is
  } else {
    write_value(dst, read_source(src));
  }
}

// Expands the index sequence into one routine per destination type for a fixed source type, so a
// routine's position in the row is its destination type number.
template <int S, size_t... D>
constexpr std::array<ConversionRoutine, kValueTypeCount> conversion_row(std::index_sequence<D...>) {
  return {&conversion<S, int(D)>...};
}

}  // namespace

// One row per source type, one column per destination type.
#define ZV_ROW(s) conversion_row<s>(std::make_index_sequence<kValueTypeCount>())
// Built at compile time. The row order must follow ValueType because convert uses the type numbers
// directly as indexes.
static constexpr std::array<std::array<ConversionRoutine, kValueTypeCount>, kValueTypeCount>
    kMatrixRows = {ZV_ROW(0),  ZV_ROW(1),  ZV_ROW(2),  ZV_ROW(3),  ZV_ROW(4),  ZV_ROW(5),
                   ZV_ROW(6),  ZV_ROW(7),  ZV_ROW(8),  ZV_ROW(9),  ZV_ROW(10), ZV_ROW(11),
                   ZV_ROW(12), ZV_ROW(13), ZV_ROW(14), ZV_ROW(15), ZV_ROW(16), ZV_ROW(17)};
#undef ZV_ROW
static_assert(kMatrixRows.size() == kValueTypeCount && kMatrixRows[0].size() == kValueTypeCount);
// Stops the build when the last type and the table size no longer agree, for example after a type
// was added behind kPictureVar without raising kValueTypeCount.
static_assert(uint8_t(ValueType::kPictureVar) + 1 == kValueTypeCount);

// The same routines as a plain two-dimensional array, copied row by row because std::array rows
// cannot initialise built-in array rows. Another type needs one more column in the macro and one
// more ZV_COPY row.
const ConversionRoutine kConversionMatrix[kValueTypeCount][kValueTypeCount] = {
#define ZV_COPY(s)                                                                                 \
  {                                                                                                \
    kMatrixRows[s][0], kMatrixRows[s][1], kMatrixRows[s][2], kMatrixRows[s][3], kMatrixRows[s][4], \
        kMatrixRows[s][5], kMatrixRows[s][6], kMatrixRows[s][7], kMatrixRows[s][8],                \
        kMatrixRows[s][9], kMatrixRows[s][10], kMatrixRows[s][11], kMatrixRows[s][12],             \
        kMatrixRows[s][13], kMatrixRows[s][14], kMatrixRows[s][15], kMatrixRows[s][16],            \
        kMatrixRows[s][17]                                                                         \
  }
    ZV_COPY(0),  ZV_COPY(1),  ZV_COPY(2),  ZV_COPY(3),  ZV_COPY(4),  ZV_COPY(5),  ZV_COPY(6),
    ZV_COPY(7),  ZV_COPY(8),  ZV_COPY(9),  ZV_COPY(10), ZV_COPY(11), ZV_COPY(12), ZV_COPY(13),
    ZV_COPY(14), ZV_COPY(15), ZV_COPY(16), ZV_COPY(17)
#undef ZV_COPY
};

// Changes more than the destination when stacks are involved: a stack source is popped and a stack
// destination pushed, except when both are the same stack.
void convert(ValueDescriptor& src, ValueDescriptor& dst) {
  // A string variable into a string variable, or into a picture variable
  // (which stores a text as it is): its bytes, cut or padded with blanks,
  // as the matrix's routine stores them, without the copies on the way.
  if (src.type == ValueType::kStringVar &&
      (dst.type == ValueType::kStringVar || dst.type == ValueType::kPictureVar)) {
    // Nothing can be stored, so neither address is looked up.
    if (dst.length == 0) return;
    const uint8_t* from = far_bytes(src.address, src.length);
    uint8_t* to = far_bytes(dst.address, dst.length);
    const size_t n = std::min<size_t>(src.length, dst.length);
    // Source and destination may overlap, as when a variable is assigned to itself, and memcpy
    // does not allow that.
    std::memmove(to, from, n);
    std::memset(to + n, ' ', dst.length - n);
    return;
  }
  // The remainder keeps the index inside the table whatever number the type byte holds.
  kConversionMatrix[uint8_t(src.type) % kValueTypeCount][uint8_t(dst.type) % kValueTypeCount](src,
                                                                                              dst);
}

// A REAL variable is loaded directly, without building a Source with its large decimal buffer. The
// other types take the general way, so a stack operand is popped by this call.
double value_as_real(ValueDescriptor& d) {
  if (d.type == ValueType::kRealVar) return load_f64(far_bytes(d.address, 8));
  return as_real(read_source(d));
}
int32_t value_as_long(ValueDescriptor& d) {
  // The same shortcut for a LONG variable.
  if (d.type == ValueType::kLongVar) return load_i32(far_bytes(d.address, 4));
  return as_long(read_source(d));
}
int16_t value_as_short(ValueDescriptor& d) {
  return as_short(read_source(d));
}
uint8_t value_as_byte(ValueDescriptor& d) {
  return as_byte(read_source(d));
}
// The value is read into a local first because as_text returns its own string, which then outlives
// the Source.
std::string value_as_text(ValueDescriptor& d) {
  Source v = read_source(d);
  return as_text(v);
}

}  // namespace zv
