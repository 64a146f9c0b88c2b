#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace zv::platform {
namespace {

TEST(Cp437, EveryCharacterHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  // Byte 0 is left out: it is shown as a blank, like 0x20, and so could not come back as itself.
  for (int c = 1; c < 256; ++c) {
    const char32_t cp = cp437_to_unicode(uint8_t(c));
    EXPECT_TRUE(seen.insert(cp).second) << "glyph used twice: " << c;
    EXPECT_GE(cp, 0x20u) << "control character for " << c;
    EXPECT_EQ(unicode_to_cp437(cp), uint8_t(c)) << c;
    const Utf8Step s = decode_utf8(cp437_to_utf8(uint8_t(c)));
    EXPECT_EQ(s.cp, cp);
  }
  EXPECT_EQ(cp437_to_utf8(0), " ");
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t ch;
    const char* utf8;
  } cases[] = {
      {0x01, "☺"}, {0x03, "♥"}, {0x10, "►"}, {0x7F, "⌂"}, {0x82, "é"}, {0xB3, "│"}, {0xC4, "─"},
      {0xC9, "╔"}, {0xBC, "╝"}, {0xDB, "█"}, {0xB0, "░"}, {0xE1, "ß"}, {0xFE, "■"}, {'A', "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_to_utf8(c.ch), c.utf8) << int(c.ch);
}

TEST(Cp437, ControlCodePointsAndUnknownsHaveNoCharacter) {
  EXPECT_FALSE(unicode_to_cp437(0x0A));
  // This is the code point DEL, not the byte 0x7F, which has the glyph ⌂.
  EXPECT_FALSE(unicode_to_cp437(0x7F));
  EXPECT_FALSE(unicode_to_cp437(0x20AC));  // euro sign
  // The euro sign is three bytes in UTF-8 but gives a single "?".
  EXPECT_EQ(utf8_to_cp437_string("a€b"), "a?b");
}

// A terminal without UTF-8: every character has a printable ASCII stand-in;
// the DEC set is used only for characters outside ASCII and only with its
// graphics (0x5F-0x7E).
TEST(Cp437, StandInsWithoutUtf8) {
  for (int c = 0; c < 256; ++c) {
    const char a = cp437_to_ascii(uint8_t(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
    // 0 means that the DEC set has no graphic for the character.
    const char d = cp437_to_dec(uint8_t(c));
    if (c >= 0x20 && c < 0x7F)
      EXPECT_EQ(d, char(c));
    else
      EXPECT_TRUE(d == 0 || (d >= 0x5F && d < 0x7F)) << c;
  }
  struct Case {
    uint8_t ch;
    char ascii, dec;
  } cases[] = {
      {0x82, 'e', 0},   {0x80, 'C', 0},   {0xC4, '-', 'q'}, {0xCD, '=', 'q'}, {0xB3, '|', 'x'},
      {0xBA, '|', 'x'}, {0xC9, '+', 'l'}, {0xBC, '+', 'j'}, {0xC5, '+', 'n'}, {0xB0, '#', 'a'},
      {0xDB, '#', 0},   {0xF8, 'o', 'f'}, {0x18, '^', 0},   {0x10, '>', 0},   {0x00, ' ', 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_to_ascii(c.ch), c.ascii) << int(c.ch);
    EXPECT_EQ(cp437_to_dec(c.ch), c.dec) << int(c.ch);
  }
}

// Length 0 asks for more bytes, while U+FFFD marks bytes that can never become valid.
TEST(Utf8, DecodesAndRejects) {
  EXPECT_EQ(decode_utf8("").length, 0u);
  EXPECT_EQ(decode_utf8("\xe2\x94").length, 0u) << "incomplete: wait for more";
  EXPECT_EQ(decode_utf8("\xff").cp, 0xFFFDu);
  // Two bytes that spell "/" (0x2F), which must be written as one.
  EXPECT_EQ(decode_utf8("\xc0\xaf").cp, 0xFFFDu) << "overlong";
  // 0x28 is no continuation byte; those run from 0x80 to 0xBF.
  EXPECT_EQ(decode_utf8("\xe2\x28\xa1").cp, 0xFFFDu);
  EXPECT_EQ(decode_utf8("\xf0\x9f\x98\x80").cp, 0x1F600u);
}

}  // namespace
}  // namespace zv::platform
