// Picture texts and picture entries: building a Picture from its text, and
// the entry bytes both ways (layout in picture.h).
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/picture.h"

namespace zv {

namespace {

// Width, last position and digit count are each stored in one byte, so a picture holds at most 255
// tokens; with 256 the stored width would wrap to 0.
constexpr size_t kMaxWidth = 255;

PictureTokenEntry token(PictureToken type, uint8_t ch = 0, uint8_t flags = 0) {
  return PictureTokenEntry{ch, uint8_t(uint8_t(type) | flags)};
}

// The cast is needed because std::toupper is undefined for negative values, which bytes above 127
// are where char is signed.
char upper(char c) {
  return char(std::toupper(static_cast<unsigned char>(c)));
}

// Reads a decimal number of at most three digits at `pos`; empty when there
// is no digit there.
std::optional<int> read_count(std::string_view text, size_t& pos) {
  size_t start = pos;
  int value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    // A fourth digit fails the whole number instead of cutting it short: "1000" gives no value,
    // not 100.
    if (pos - start >= 3) return std::nullopt;
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return value;
}

// Fills the header fields that every kind shares from the tokens: first
// digit, last position, digit count.
void finish_positions(Picture& p) {
  // Run this once all tokens are in place, since the width comes from their count. Without a digit
  // token first_digit keeps the value it had. In an exponent picture the exponent digits are
  // counted too.
  p.width = uint8_t(p.tokens.size());
  p.last_position = p.width ? uint8_t(p.width - 1) : 0;
  p.digit_count = 0;
  bool first = true;
  for (size_t i = 0; i < p.tokens.size(); ++i) {
    if (!p.tokens[i].is_digit()) continue;
    if (first) p.first_digit = uint8_t(i);
    first = false;
    ++p.digit_count;
  }
}

// Marks the last digit position of a date, time or pattern and makes the
// last position the entry position.
void mark_last_digit(Picture& p) {
  for (size_t i = p.tokens.size(); i-- > 0;) {
    if (p.tokens[i].is_digit()) {
      p.tokens[i].type_and_flags |= kTokLastOfGroup;
      break;
    }
  }
  // Uses last_position, so finish_positions has to run first. The entry position is the last
  // token, digit or not: in the time layout "b#:##AM" the last digit is at 4 but the entry
  // position is 6.
  p.entry_position = p.last_position;
}

struct NumericOptions {
  int width = 0;
  int decimals = 0;
  uint8_t lead_sign = 0;   // "-" or "(" when a leading sign is shown
  uint8_t trail_sign = 0;  // "-" or ")" when a trailing sign is shown
  std::string currency;
  uint8_t fill = ' ';
  bool zero_lead = false;
  bool commas = false;
  bool fixed = false;
  bool right_end = false;
  bool blank_when_zero = false;
};

// Splits the width into reserved positions, fill, integer digits with commas, and fraction. The
// parts add up to exactly o.width, so the width check also keeps every position within a byte.
// Width 10 with 2 decimals and commas gives a fraction of 3 and a region of 7, which holds 6
// digits and 1 comma.
std::optional<Picture> build_numeric(const NumericOptions& o) {
  Picture p;
  p.kind = PictureKind::kNumeric;
  p.blank_when_zero = o.blank_when_zero;
  if (o.width < 1 || o.width > int(kMaxWidth) || o.decimals < 0 || o.currency.size() > 7)
    return std::nullopt;
  // A floating sign and currency get no tokens on the left, only the flag and their characters.
  // With right_end they do get positions of their own, whether `fixed` is set or not.
  bool floating = !o.fixed;
  // Positions that the sign and currency hold apart from the digits.
  int left_reserved = 0, right_reserved = 0;
  if (o.right_end) {
    right_reserved += int(o.currency.size()) + (o.lead_sign ? 1 : 0);
  } else if (!floating) {
    left_reserved += int(o.currency.size()) + (o.lead_sign ? 1 : 0);
  }
  if (o.trail_sign) right_reserved += 1;
  int fraction = o.decimals > 0 ? o.decimals + 1 : 0;
  int region = o.width - left_reserved - right_reserved - fraction;
  // This also refuses decimals that do not fit the width, as the region then drops below 1.
  if (region < 1) return std::nullopt;
  int digits = region;
  // Finds the largest digit count that fits the region together with its commas. A position can be
  // left over: a region of 4 cannot hold 4 digits and a comma, so it gets 3 digits, no comma and 1
  // fill position.
  if (o.commas) {
    while (digits > 1 && digits + (digits - 1) / 3 > region) --digits;
  }
  int commas = o.commas ? (digits - 1) / 3 : 0;
  int spare = region - digits - commas;

  auto add_currency = [&] {
    for (char c : o.currency) p.tokens.push_back(token(PictureToken::kLiteral, uint8_t(c)));
  };
  auto add_lead_sign = [&] {
    p.lead_sign_position = uint8_t(p.tokens.size());
    p.tokens.push_back(token(PictureToken::kSign));
  };

  if (!o.right_end && !floating) {
    if (o.lead_sign) add_lead_sign();
    add_currency();
  }
  for (int i = 0; i < spare; ++i) p.tokens.push_back(token(PictureToken::kFill));
  for (int k = 0; k < digits; ++k) {
    // The units digit is the entry position and does not carry kTokBlankZero; the digits to its
    // left carry it unless zero_lead is set.
    bool units = k == digits - 1;
    uint8_t flags = units ? kTokLastOfGroup : (o.zero_lead ? 0 : kTokBlankZero);
    if (units) p.entry_position = uint8_t(p.tokens.size());
    p.tokens.push_back(token(PictureToken::kDigit, 0, flags));
    // Counts the integer digits still to come, so that groups of three are formed from the units
    // end: of 6 digits the third has 3 to its right and gets a comma after it.
    int right = digits - 1 - k;
    if (o.commas && right > 0 && right % 3 == 0)
      p.tokens.push_back(token(PictureToken::kLiteral, ','));
  }
  if (o.decimals > 0) {
    p.point_position = uint8_t(p.tokens.size());
    p.point_char = '.';
    p.tokens.push_back(token(PictureToken::kPoint, '.'));
    for (int i = 0; i < o.decimals; ++i) p.tokens.push_back(token(PictureToken::kDigit));
  }
  // The order is the reverse of the left side: currency first, then the leading sign, with a
  // trailing sign after both.
  if (o.right_end) {
    add_currency();
    if (o.lead_sign) add_lead_sign();
  }
  if (o.trail_sign) {
    p.trail_sign_position = uint8_t(p.tokens.size());
    p.trail_sign_char = o.trail_sign;
    p.tokens.push_back(token(PictureToken::kTrailSign));
  }
  finish_positions(p);
  p.integer_or_format = uint8_t(digits);
  p.decimals_or_separator = uint8_t(o.decimals);
  p.lead_sign_char = o.lead_sign;
  p.fill_char = o.fill;
  p.flags = kNumFill;
  if (floating) p.flags |= kNumFloating;
  if (o.lead_sign) p.flags |= kNumLeadSign;
  if (o.trail_sign) p.flags |= kNumTrailSign;
  if (!o.currency.empty()) {
    // The length shares the flags byte with kNumCurrency; the limit of 7 checked above keeps it
    // within three bits.
    p.flags |= uint8_t(kNumCurrency | o.currency.size());
    for (size_t i = 0; i < o.currency.size(); ++i) p.currency[i] = uint8_t(o.currency[i]);
  }
  p.right_end = o.right_end ? 1 : 0;
  return p;
}

// Option characters come in any order before the first digit; width, decimals, trailing "-" and
// "B" follow in fixed order. "@N-$,10.2B" gives a leading minus, "$", commas, width 10, 2 decimals
// and blank when zero.
std::optional<Picture> parse_numeric(std::string_view t, size_t pos) {
  NumericOptions o;
  for (; pos < t.size() && !std::isdigit(static_cast<unsigned char>(t[pos])); ++pos) {
    switch (upper(t[pos])) {
      case '-':
        if (o.lead_sign == '(') return std::nullopt;
        o.lead_sign = '-';
        break;
      case '(':
        if (o.lead_sign == '-') return std::nullopt;
        o.lead_sign = '(';
        // The closing parenthesis takes the trailing sign's place, which is why a "-" after the
        // number is refused further down.
        o.trail_sign = ')';
        break;
      case '$':
        o.currency = "$";
        break;
      // The text between the tildes is taken as it stands, digits included, and must be 1 to 7
      // characters long. Setting pos to the closing tilde lets the loop's own step move past it.
      case '~': {
        size_t end = t.find('~', pos + 1);
        if (end == std::string_view::npos || end == pos + 1 || end - pos - 1 > 7)
          return std::nullopt;
        o.currency = std::string(t.substr(pos + 1, end - pos - 1));
        pos = end;
        break;
      }
      case '*':
        o.fill = '*';
        break;
      case 'Z':
        o.fill = '0';
        o.zero_lead = true;
        break;
      case ',':
        o.commas = true;
        break;
      case '|':
        o.fixed = true;
        break;
      case '>':
        o.right_end = true;
        break;
      default:
        return std::nullopt;
    }
  }
  auto w = read_count(t, pos);
  if (!w) return std::nullopt;
  o.width = *w;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    auto d = read_count(t, pos);
    if (!d) return std::nullopt;
    o.decimals = *d;
  }
  if (pos < t.size() && t[pos] == '-') {
    if (o.trail_sign) return std::nullopt;
    o.trail_sign = '-';
    ++pos;
  }
  if (pos < t.size() && upper(t[pos]) == 'B') {
    o.blank_when_zero = true;
    ++pos;
  }
  if (pos != t.size()) return std::nullopt;
  return build_numeric(o);
}

constexpr int kExponentDigits = 2;

// Unlike in the numeric form the decimals part is required, even if it is ".0". The width covers
// everything: "@E10.3" leaves 10 - 4 - 2 - 2 = 2 integer digits, after the point with its 3
// decimals, the exponent's letter and sign, and its 2 digits.
std::optional<Picture> parse_exponent(std::string_view t, size_t pos) {
  Picture p;
  p.kind = PictureKind::kExponent;
  bool sign = false;
  if (pos < t.size() && t[pos] == '-') {
    sign = true;
    ++pos;
  }
  auto w = read_count(t, pos);
  if (!w || pos >= t.size() || t[pos] != '.') return std::nullopt;
  ++pos;
  auto d = read_count(t, pos);
  if (!d) return std::nullopt;
  if (pos < t.size() && upper(t[pos]) == 'B') {
    p.blank_when_zero = true;
    ++pos;
  }
  if (pos != t.size() || *w > int(kMaxWidth)) return std::nullopt;
  int fraction = *d > 0 ? *d + 1 : 0;
  int integer = *w - (sign ? 1 : 0) - fraction - 2 - kExponentDigits;
  if (integer < 1) return std::nullopt;
  if (sign) {
    p.lead_sign_position = 0;
    p.tokens.push_back(token(PictureToken::kSign));
  }
  for (int k = 0; k < integer; ++k) {
    bool units = k == integer - 1;
    if (units) p.entry_position = uint8_t(p.tokens.size());
    p.tokens.push_back(token(PictureToken::kDigit, 0, units ? kTokLastOfGroup : kTokBlankZero));
  }
  if (*d > 0) {
    p.point_position = uint8_t(p.tokens.size());
    p.point_char = '.';
    p.tokens.push_back(token(PictureToken::kPoint, '.'));
    for (int i = 0; i < *d; ++i) p.tokens.push_back(token(PictureToken::kDigit));
  }
  p.tokens.push_back(token(PictureToken::kExpLetter, 'E'));
  p.tokens.push_back(token(PictureToken::kExpSign));
  for (int i = 0; i < kExponentDigits; ++i) p.tokens.push_back(token(PictureToken::kDigit));
  finish_positions(p);
  p.integer_or_format = uint8_t(integer);
  p.decimals_or_separator = uint8_t(*d);
  p.fill_char = ' ';
  p.flags = kNumFill;
  if (sign) {
    p.lead_sign_char = '-';
    p.flags |= kNumLeadSign;
  }
  return p;
}

// Layouts of the date formats: "b" a digit shown blank when a leading zero,
// "#" a digit, "/" the separator, "M" a position of the month text, any
// other character a literal.
constexpr std::string_view kDateLayouts[13] = {
    "",           "b#/##/##",   "b#/##/####", "MMM b#,####", "MMMMMMMMM b#, ####",
    "b#/##/##",   "b#/##/####", "b#/MMM/##",  "b#/MMM/####", "##/##/##",
    "####/##/##", "##/##/##",   "####/##/##"};
// Entry 0 is empty in both layout tables so that the format number is the index; the parsers
// refuse 0. Date formats can share a layout, as 1 and 5 do, so the picture keeps the number as
// well.
constexpr std::string_view kTimeLayouts[5] = {"", "b#:##", "##:##", "b#:##AM", "b#:##:##"};

void add_layout(Picture& p, std::string_view layout, uint8_t separator) {
  for (char c : layout) {
    switch (c) {
      case 'b':
        p.tokens.push_back(token(PictureToken::kDigit, 0, kTokBlankZero));
        break;
      case '#':
        p.tokens.push_back(token(PictureToken::kDigit));
        break;
      case '/':
        p.tokens.push_back(token(PictureToken::kLiteral, separator));
        break;
      // Month text and the AM mark only get room here, as blank literals. In the layout tables "A"
      // occurs only in "b#:##AM", whose "M" takes this same path.
      case 'M':
      case 'A':
        p.tokens.push_back(token(PictureToken::kLiteral, ' '));
        break;
      default:
        p.tokens.push_back(token(PictureToken::kLiteral, uint8_t(c)));
        break;
    }
  }
  finish_positions(p);
  mark_last_digit(p);
}

bool read_blank_flag(std::string_view t, size_t& pos) {
  if (pos < t.size() && upper(t[pos]) == 'B') {
    ++pos;
    return true;
  }
  return false;
}

std::optional<Picture> parse_date(std::string_view t, size_t pos) {
  auto f = read_count(t, pos);
  if (!f || *f < 1 || *f > 12) return std::nullopt;
  uint8_t separator = '/';
  // Any character after the number other than B or b becomes the separator: "@D2-B" has "-" and is
  // blank when zero, while "@D2B" keeps "/".
  if (pos < t.size() && upper(t[pos]) != 'B') separator = uint8_t(t[pos++]);
  Picture p;
  p.kind = PictureKind::kDate;
  p.blank_when_zero = read_blank_flag(t, pos);
  if (pos != t.size()) return std::nullopt;
  add_layout(p, kDateLayouts[*f], separator);
  p.integer_or_format = uint8_t(*f);
  p.decimals_or_separator = separator;
  return p;
}

std::optional<Picture> parse_time(std::string_view t, size_t pos) {
  auto f = read_count(t, pos);
  if (!f || *f < 1 || *f > 4) return std::nullopt;
  Picture p;
  p.kind = PictureKind::kTime;
  p.blank_when_zero = read_blank_flag(t, pos);
  if (pos != t.size()) return std::nullopt;
  add_layout(p, kTimeLayouts[*f], 0);
  p.integer_or_format = uint8_t(*f);
  return p;
}

// Works from the end because the layout may itself contain P or B: one final B is the blank flag,
// and the P before it closes the layout. "@P###-####PB" has the layout "###-####".
std::optional<Picture> parse_pattern(std::string_view t, size_t pos) {
  size_t end = t.size();
  bool blank = false;
  if (end > pos && upper(t[end - 1]) == 'B') {
    blank = true;
    --end;
  }
  // Without the test of `end`, "@P" would take its own kind letter as the closing P, and the
  // layout length would wrap below zero.
  if (end <= pos || upper(t[end - 1]) != 'P') return std::nullopt;
  std::string_view layout = t.substr(pos, end - 1 - pos);
  if (layout.empty() || layout.size() > kMaxWidth || layout.find('#') == std::string_view::npos)
    return std::nullopt;
  Picture p;
  p.kind = PictureKind::kPattern;
  p.blank_when_zero = blank;
  for (char c : layout) {
    p.tokens.push_back(c == '#' ? token(PictureToken::kDigit)
                                : token(PictureToken::kLiteral, uint8_t(c)));
  }
  finish_positions(p);
  mark_last_digit(p);
  return p;
}

// With no digits to find, this sets the width and positions itself instead of calling
// finish_positions: "@S20" gives 20 default tokens, with last and entry position 19. A "B" after
// the count is refused.
std::optional<Picture> parse_string(std::string_view t, size_t pos) {
  auto n = read_count(t, pos);
  if (!n || *n < 1 || *n > int(kMaxWidth) || pos != t.size()) return std::nullopt;
  Picture p;
  p.kind = PictureKind::kString;
  p.tokens.assign(size_t(*n), PictureTokenEntry{});
  p.width = uint8_t(*n);
  p.last_position = uint8_t(*n - 1);
  p.entry_position = p.last_position;
  return p;
}

// Programs that declare pictures get the conversion matrix's picture hooks
// set before main() runs.
[[maybe_unused]] const bool kPictureHooksInstalled = (install_picture_hooks(), true);

}  // namespace

// Each parser gets the whole text and starts at 2, just past "@" and the kind letter. It has to
// account for the text to its end; leftover characters fail the picture.
std::optional<Picture> parse_picture_text(std::string_view text) {
  if (text.size() < 2 || text[0] != '@') return std::nullopt;
  switch (upper(text[1])) {
    case 'N':
      return parse_numeric(text, 2);
    case 'E':
      return parse_exponent(text, 2);
    case 'D':
      return parse_date(text, 2);
    case 'T':
      return parse_time(text, 2);
    case 'P':
      return parse_pattern(text, 2);
    case 'S':
      return parse_string(text, 2);
    default:
      return std::nullopt;
  }
}

// The width byte is taken from the token count, not from p.width, so it agrees with the length of
// the entry. Bytes that are not assigned here stay 0.
std::vector<uint8_t> encode_picture(const Picture& p) {
  std::vector<uint8_t> e(picture_entry_size(p.tokens.size()), 0);
  e[kPicCode] = kPictureCode;
  e[kPicWidth] = uint8_t(p.tokens.size());
  e[kPicKind] = uint8_t((uint8_t(p.kind) & kPicKindMask) | kPicKindAlways |
                        (p.blank_when_zero ? kPicBlankWhenZero : 0));
  e[kPicEntryPos] = p.entry_position;
  e[kPicFirstDigit] = p.first_digit;
  e[kPicLastPos] = p.last_position;
  e[kPicDigitCount] = p.digit_count;
  e[kPicIntegerOrFormat] = p.integer_or_format;
  e[kPicDecimalsOrSeparator] = p.decimals_or_separator;
  e[kPicPointPos] = p.point_position;
  e[kPicPointChar] = p.point_char;
  e[kPicLeadSignChar] = p.lead_sign_char;
  e[kPicLeadSignPos] = p.lead_sign_position;
  e[kPicTrailSignChar] = p.trail_sign_char;
  e[kPicTrailSignPos] = p.trail_sign_position;
  e[kPicFillChar] = p.fill_char;
  for (size_t i = 0; i < 7; ++i) e[kPicCurrency + i] = p.currency[i];
  e[kPicFlags] = p.flags;
  e[kPicRightEnd] = p.right_end;
  for (size_t i = 0; i < p.tokens.size(); ++i) {
    e[kPicTokens + 2 * i] = p.tokens[i].ch;
    e[kPicTokens + 2 * i + 1] = p.tokens[i].type_and_flags;
  }
  return e;
}

std::optional<Picture> decode_picture(ByteView entry) {
  auto code = entry.u8(kPicCode);
  auto width = entry.u8(kPicWidth);
  if (!code || *code != kPictureCode || !width) return std::nullopt;
  // The unchecked reads through `b` below rely on this test, which covers the header and two bytes
  // for each token.
  if (!entry.has(0, picture_entry_size(*width))) return std::nullopt;
  const uint8_t* b = entry.data();
  uint8_t kind = b[kPicKind] & kPicKindMask;
  if (kind > uint8_t(PictureKind::kString)) return std::nullopt;
  Picture p;
  p.width = *width;
  p.kind = PictureKind(kind);
  p.blank_when_zero = (b[kPicKind] & kPicBlankWhenZero) != 0;
  p.entry_position = b[kPicEntryPos];
  p.first_digit = b[kPicFirstDigit];
  p.last_position = b[kPicLastPos];
  p.digit_count = b[kPicDigitCount];
  p.integer_or_format = b[kPicIntegerOrFormat];
  p.decimals_or_separator = b[kPicDecimalsOrSeparator];
  p.point_position = b[kPicPointPos];
  p.point_char = b[kPicPointChar];
  p.lead_sign_char = b[kPicLeadSignChar];
  p.lead_sign_position = b[kPicLeadSignPos];
  p.trail_sign_char = b[kPicTrailSignChar];
  p.trail_sign_position = b[kPicTrailSignPos];
  p.fill_char = b[kPicFillChar];
  for (size_t i = 0; i < 7; ++i) p.currency[i] = b[kPicCurrency + i];
  p.flags = b[kPicFlags];
  p.right_end = b[kPicRightEnd];
  p.tokens.resize(p.width);
  for (size_t i = 0; i < p.width; ++i) {
    p.tokens[i].ch = b[kPicTokens + 2 * i];
    p.tokens[i].type_and_flags = b[kPicTokens + 2 * i + 1];
  }
  return p;
}

// The result points into a shared ring of 16 decoded pictures and holds until 16 more pictures
// missing from the ring have been decoded; copy it to keep it longer. The search goes by content,
// not address, so an entry whose bytes change is decoded anew.
const Picture* decoded_picture(ByteView entry) {
  struct Kept {
    std::vector<uint8_t> bytes;
    Picture picture;
  };
  static std::array<Kept, 16> kept;
  static size_t next = 0;
  auto width = entry.u8(kPicWidth);
  if (!width || !entry.has(0, picture_entry_size(*width))) return nullptr;
  const size_t size = picture_entry_size(*width);
  // Kept bytes have already passed decode_picture, so a match needs no further check.
  for (const Kept& k : kept)
    if (k.bytes.size() == size && std::memcmp(k.bytes.data(), entry.data(), size) == 0)
      return &k.picture;
  // A failed decode leaves before `next` moves, so it pushes nothing out of the ring.
  std::optional<Picture> p = decode_picture(entry);
  if (!p) return nullptr;
  Kept& k = kept[next++ % kept.size()];
  k.bytes.assign(entry.data(), entry.data() + size);
  k.picture = std::move(*p);
  return &k.picture;
}

// The header has to be available before its width byte can be read, and only that byte tells the
// full size. Bytes behind the entry are left out of the view. The entry code is not checked here.
std::optional<ByteView> picture_entry_view(const uint8_t* entry, size_t available) {
  if (!entry || available < kPictureHeaderSize) return std::nullopt;
  size_t size = picture_entry_size(entry[kPicWidth]);
  if (size > available) return std::nullopt;
  return ByteView(entry, size);
}

// Ends the process on a bad text, so a caller that gets a result has a complete entry.
std::vector<uint8_t> compile_picture(std::string_view text) {
  auto p = parse_picture_text(text);
  if (!p) {
    std::fprintf(stderr, "zelvantor: bad picture text \"%.*s\" in a declaration\n",
                 int(text.size()), text.data());
    std::abort();
  }
  return encode_picture(*p);
}

// Looks at two bytes only and not at the entry's length, so a true result does not mean that
// decode_picture will accept the entry.
bool is_string_picture(ByteView entry) {
  auto code = entry.u8(kPicCode);
  auto kind = entry.u8(kPicKind);
  return code && *code == kPictureCode && kind &&
         (*kind & kPicKindMask) == uint8_t(PictureKind::kString);
}

}  // namespace zv
