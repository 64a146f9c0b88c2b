// Pictures: how a value is shown as text of a fixed width and how such a
// text is read back.
//
// A picture is a declaration entry (code 19).  Screen entry fields, picture
// displays, report picture fields and picture-string variables name one by
// operand.  `format_picture` turns a value text (the decimal text of a
// number, the day number of a date, the time value of a time, or a plain
// text) into the display text of exactly the picture's width;
// `deformat_picture` reads a display text back into a value text.  Neither
// ever fails: a value too large shows as all "*", an invalid date or time
// shows the literals with blank digit positions, an unreadable text reads
// as "0".
//
// Picture entry (code 19).  Byte order little-endian (all fields here are
// single bytes).  Header bytes that a kind does not use are 0.
//
//   offset  width  meaning
//   0       1      entry code 19 (0x13)
//   1       1      width w: display positions, and the number of tokens
//   2       1      kind byte: bits 0-2 kind (PictureKind); bit 3 blank when
//                  zero; bit 4 always set
//   3       1      entry position: where right-to-left typing enters digits
//                  (numeric: the units digit; other kinds: the last position)
//   4       1      index of the first digit position (editor start position)
//   5       1      index of the last position (w - 1)
//   6       1      number of digit positions
//   7       1      numeric: integer positions; date and time: format number
//   8       1      numeric: decimals; date: the separator character
//   9       1      numeric: index of the decimal point position
//   10      1      numeric: decimal point character
//   11      1      numeric: leading sign character
//   12      1      numeric: position of the leading sign (when not floating)
//   13      1      numeric: trailing sign character
//   14      1      numeric: position of the trailing sign
//   15      1      numeric: fill character
//   16      7      numeric: currency text (length in the flags, bits 0-2)
//   23      1      numeric: flags (kNumFill ... kNumFloating, currency length)
//   24      1      numeric: bit 0 set = sign and currency at the right-hand end
//   25      2 x w  tokens, one per display position, left to right:
//                  byte 0 the position's character (literal, decimal point,
//                  or 0); byte 1 the type in bits 0-3 (PictureToken), flag
//                  0x10 last digit of a group, flag 0x20 blank instead of a
//                  leading zero
//
// Picture texts (compile_picture), letters in either case:
//
//   @Sn            string of n characters (1-255)
//   @N[opts]w[.d][-][B]
//                  numeric of total width w with d decimals.  By default the
//                  integer digits left of the units digit show blanks for
//                  leading zeros and the sign and currency float (flags 0x88,
//                  fill blank): "@N10.3" is bbbbb#.###.  Options before w:
//                    -    leading sign "-" when negative
//                    (    "(" in front and ")" behind when negative
//                    $    currency "$";  ~text~  currency text (1-7 chars)
//                    *    fill the leading positions with "*"
//                    Z    show leading zeros ("0" fill)
//                    ,    a "," between groups of three integer digits
//                    |    sign and currency at fixed positions (not floating)
//                    >    sign and currency at the right-hand end
//                  After w[.d]: "-" trailing sign, "B" blank when zero.
//   @E[-]w.d[B]    numeric with exponent: [sign] mantissa, point, d
//                  decimals, "E", exponent sign, two exponent digits.
//   @Dn[s][B]      date of format n (1-12) with separator s (default "/"):
//                  "@D1" is b#/##/## (month, day, two-digit year).
//   @Tn[B]         time of format n (1-4): "@T1" is b#:##.
//   @P...P[B]      pattern: "#" is a digit position, any other character a
//                  literal: "@P(###)###-####P".
//
// The sales program's pictures: quantities and prices "@N10.3", amounts
// "@N11.2", report totals "@N11.3", "@N12.3", "@N12.2", "@N13.2", "@N14.2",
// dates "@D1" (b#/##/##), times "@T1" (b#:##), the ZIP code "@P#####-####P",
// telephone numbers "@P(###)###-####P", and strings "@Sn".
//
// Two-digit years read back from 00-49 as 2000-2049 and from 50-99 as
// 1950-1999, so that a date shown by a two-digit picture reads back as the
// same day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bytes.h"

namespace zv {

constexpr uint8_t kPictureCode = 19;
constexpr size_t kPictureHeaderSize = 25;
constexpr size_t kPictureTokenSize = 2;
// Display texts longer than this are cut before they are read back.
constexpr size_t kMaxDeformatText = 300;

// Offsets of the picture entry header (table above).
enum PictureOffset : size_t {
  kPicCode = 0,
  kPicWidth = 1,
  kPicKind = 2,
  kPicEntryPos = 3,
  kPicFirstDigit = 4,
  kPicLastPos = 5,
  kPicDigitCount = 6,
  kPicIntegerOrFormat = 7,
  kPicDecimalsOrSeparator = 8,
  kPicPointPos = 9,
  kPicPointChar = 10,
  kPicLeadSignChar = 11,
  kPicLeadSignPos = 12,
  kPicTrailSignChar = 13,
  kPicTrailSignPos = 14,
  kPicFillChar = 15,
  kPicCurrency = 16,
  kPicFlags = 23,
  kPicRightEnd = 24,
  kPicTokens = 25,
};

enum class PictureKind : uint8_t {
  kNumeric = 0,
  kExponent = 1,  // numeric with exponent
  kDate = 2,
  kTime = 3,
  kPattern = 4,
  kString = 5,
};

// Kind byte bits besides the kind.
constexpr uint8_t kPicKindMask = 0x07;
constexpr uint8_t kPicBlankWhenZero = 0x08;
constexpr uint8_t kPicKindAlways = 0x10;

// Token types (bits 0-3 of a token's second byte).
enum class PictureToken : uint8_t {
  kNone = 0,
  kFill = 1,       // takes the fill character; "-" or "(" there reads negative
  kLiteral = 2,    // shown unchanged, skipped when reading
  kSign = 3,       // leading sign position
  kExpLetter = 4,  // exponent letter
  kExpSign = 5,    // exponent sign
  kPoint = 6,      // decimal point (the token's character)
  kDigit = 7,
  kTrailSign = 8,  // trailing sign position
  kDigitOrSign = 10,
};
constexpr uint8_t kTokTypeMask = 0x0F;
constexpr uint8_t kTokLastOfGroup = 0x10;
constexpr uint8_t kTokBlankZero = 0x20;

// Numeric flags (offset 23).
constexpr uint8_t kNumFill = 0x80;       // fill leading empty positions
constexpr uint8_t kNumTrailSign = 0x40;  // trailing sign when negative
constexpr uint8_t kNumLeadSign = 0x20;   // leading sign when negative
constexpr uint8_t kNumCurrency = 0x10;   // currency text, length in bits 0-2
constexpr uint8_t kNumFloating = 0x08;   // sign and currency float to the digits
constexpr uint8_t kNumCurrencyLenMask = 0x07;

struct PictureTokenEntry {
  uint8_t ch = 0;
  uint8_t type_and_flags = 0;

  PictureToken type() const { return PictureToken(type_and_flags & kTokTypeMask); }
  bool last_of_group() const { return (type_and_flags & kTokLastOfGroup) != 0; }
  bool blank_zero() const { return (type_and_flags & kTokBlankZero) != 0; }
  bool is_digit() const {
    return type() == PictureToken::kDigit || type() == PictureToken::kDigitOrSign;
  }
};

// A picture entry taken apart.  Fields named after the numeric header hold
// the date/time format and date separator for those kinds (offsets 7, 8).
struct Picture {
  uint8_t width = 0;
  PictureKind kind = PictureKind::kString;
  bool blank_when_zero = false;
  uint8_t entry_position = 0;
  uint8_t first_digit = 0;
  uint8_t last_position = 0;
  uint8_t digit_count = 0;
  uint8_t integer_or_format = 0;
  uint8_t decimals_or_separator = 0;
  uint8_t point_position = 0;
  uint8_t point_char = 0;
  uint8_t lead_sign_char = 0;
  uint8_t lead_sign_position = 0;
  uint8_t trail_sign_char = 0;
  uint8_t trail_sign_position = 0;
  uint8_t fill_char = 0;
  uint8_t currency[7] = {};
  uint8_t flags = 0;
  uint8_t right_end = 0;
  std::vector<PictureTokenEntry> tokens;  // exactly `width` entries

  uint8_t format() const { return integer_or_format; }
  uint8_t integer_positions() const { return integer_or_format; }
  uint8_t decimals() const { return decimals_or_separator; }
  std::string_view currency_text() const {
    size_t n = (flags & kNumCurrency) ? (flags & kNumCurrencyLenMask) : 0;
    return std::string_view(reinterpret_cast<const char*>(currency), n);
  }
};

// Size in bytes of a picture entry of width w.
constexpr size_t picture_entry_size(size_t width) {
  return kPictureHeaderSize + kPictureTokenSize * width;
}

// Bounded view of the picture entry that starts at `entry`, taking its
// length from the width byte; `available` is how many bytes of the table
// follow `entry`.  Empty when the entry does not fit.
std::optional<ByteView> picture_entry_view(const uint8_t* entry, size_t available);

// Takes a picture entry apart.  Empty when the bytes are not a whole
// picture entry (wrong code, short, kind out of range).
std::optional<Picture> decode_picture(ByteView entry);

// decode_picture for the formatting of values, which meets the same few
// pictures over and over: the last pictures decoded are kept by their
// bytes.  The result is good until the next call; null where
// decode_picture gives nothing.
const Picture* decoded_picture(ByteView entry);

// The entry bytes of a picture.
std::vector<uint8_t> encode_picture(const Picture& picture);

// Builds the picture described by a picture text (syntax above).  Empty when
// the text is not a picture text.
std::optional<Picture> parse_picture_text(std::string_view text);

// The exact entry bytes of a picture text, for the declaration builder.  A
// text that is not a picture text is a programming error in a declaration:
// it is reported on stderr and the program aborts.
std::vector<uint8_t> compile_picture(std::string_view text);

// True when the entry is a string picture (such places hold plain strings).
bool is_string_picture(ByteView entry);

// Display text (exactly w characters) of a value text under a picture.  A
// picture entry that cannot be decoded shows the value text unchanged.
std::string format_picture(std::string_view value_text, const Picture& picture);
std::string format_picture(std::string_view value_text, ByteView entry);
// Zero under a numeric picture with the negative sign shown where the
// picture has one: a number whose minus was typed before its digits.
std::string format_minus_zero(const Picture& picture);

// Value text of a display text under a picture; no picture (or an entry that
// cannot be decoded): read as a plain text.
std::string deformat_picture(std::string_view display_text, const Picture& picture);
std::string deformat_picture(std::string_view display_text, ByteView entry);
std::string deformat_picture(std::string_view display_text);

// Sets the picture hooks of the conversion matrix (engine/core/hooks.h) to
// format_picture and deformat_picture.  Every program that compiles a
// picture text has them set before main() runs; calling it again is
// harmless.
void install_picture_hooks();

}  // namespace zv
