// Code page 437, the character set of the text screen, and UTF-8.
//
// All 256 code points have a glyph: 0x01-0x1F and 0x7F are the PC's
// pictographs (smileys, card suits, arrows, house), not control characters;
// 0x00 and 0xFF show as blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv::platform {

// The Unicode code point shown for a code page 437 character.
char32_t cp437_to_unicode(uint8_t ch);
// Its UTF-8 encoding (1 to 3 bytes).
std::string_view cp437_to_utf8(uint8_t ch);
// The code page 437 character for a code point; none when it has none.
// Code points 0x20-0x7E map to themselves; U+0000-U+001F and U+007F (the
// control characters) have no character here.
std::optional<uint8_t> unicode_to_cp437(char32_t cp);

// How a character is written to a terminal that does not decode UTF-8.
// cp437_to_dec: its character in the DEC special graphics set (the set
// ESC ( 0 selects: lines, corners, shades and a few symbols; double lines
// become single ones), or 0 where that set has none.  cp437_to_ascii: the
// closest ASCII character (+ - | for lines, # for blocks, the letter
// without its accent).  Both give the character itself for 0x20-0x7E.
char cp437_to_dec(uint8_t ch);
char cp437_to_ascii(uint8_t ch);

// Appends the UTF-8 encoding of cp to out.
void append_utf8(std::string& out, char32_t cp);

// Decodes one UTF-8 sequence at the start of bytes.  Returns the code point
// and the number of bytes used; 0 bytes when the sequence is incomplete (more
// bytes may follow); an invalid byte yields U+FFFD with length 1.
struct Utf8Step {
  char32_t cp;
  size_t length;
};
Utf8Step decode_utf8(std::string_view bytes);

// Text of code page 437 characters as UTF-8, and back (characters without a
// code page 437 equivalent become '?').
std::string cp437_string_to_utf8(std::string_view cp437);
std::string utf8_to_cp437_string(std::string_view utf8);

}  // namespace zv::platform
