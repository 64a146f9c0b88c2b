// The conversion matrix: every rule of the value layer's edge cases, run
// through real declared variables.
#include "engine/core/convert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/arithmetic.h"
#include "engine/core/picture.h"
#include "tests/core/core_fixture.h"

namespace zv {
namespace {

using test::CoreTest;
using test::long_of;
using test::real_of;
using test::set_value;
using test::stored;
using test::text_of;

class Convert : public CoreTest {};

// A trailing H, B or O selects base 16, 2 or 8: 1FH is 1 * 16 + 15 = 31. One character that does
// not fit makes the whole text 0, so "12,5" is 0 and not 12. 2147483648 is one above the LONG
// range and gives 0 too, without wrapping.
TEST_F(Convert, TextReadAsLong) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"42", 42},
      {"  42  ", 42},
      {"+42", 42},
      {"12.9", 12},
      {"-12.9", -12},
      {"1FH", 31},
      {"101B", 5},
      {"17O", 15},
      {"12,5", 0},
      {"1X2", 0},
      {"2147483648", 0},
      {"", 0},
      {"abc", 0},
      // Only the first 32 characters are read: the digits beyond are lost.
      {"1234567890123456789012345678901234567890", 0},
      {"                              12345678", 12},
  };
  // Wider than the 32 characters that are read, so the last two cases are cut by the conversion
  // and not by the variable. In the final one, 30 blanks leave room for just "12".
  Operand s = g.string_var("S", 40);
  Operand l = g.long_var("L");
  install();
  for (const auto& c : cases) {
    set_value(s, string_value(c.text));
    assign(s, l);
    EXPECT_EQ(long_of(l), c.value) << "text '" << c.text << "'";
  }
}

// An exponent needs at least one digit: "1e" and "1e+" give 0 rather than 1. Digits on one side of
// the point are enough, as ".5" and "5." show.
TEST_F(Convert, TextReadAsReal) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12.9", 12.9}, {" -0.5 ", -0.5}, {"1e3", 1000}, {"2.5E-1", 0.25}, {"+7", 7},
      {"1e", 0},      {"12E", 0},       {"", 0},       {"1.2.3", 0},     {"12,5", 0},
      {".5", 0.5},    {"5.", 5},        {"e5", 0},     {"1e+", 0},
  };
  Operand s = g.string_var("S", 40);
  Operand r = g.real_var("R");
  install();
  for (const auto& c : cases) {
    set_value(s, string_value(c.text));
    assign(s, r);
    EXPECT_DOUBLE_EQ(real_of(r), c.value) << "text '" << c.text << "'";
  }
}

// The fraction is dropped toward zero first, then the low bits are kept. 70000 is 65536 + 4464, so
// a SHORT gets 4464; that is 17 * 256 + 112, so a BYTE gets 112. -3 as a BYTE is 256 - 3 = 253.
TEST_F(Convert, RealToIntegersKeepsLowBitsAndSign) {
  Operand r = g.real_var("R");
  Operand l = g.long_var("L");
  Operand sh = g.short_var("SH");
  Operand b = g.byte_var("B");
  install();
  struct Case {
    double v;
    int32_t as_long;
    int16_t as_short;
    uint8_t as_byte;
  } cases[] = {
      {3.99, 3, 3, 3},
      {-3.99, -3, -3, 253},
      {70000.0, 70000, 4464, 112},
      {-0.5, 0, 0, 0},
      {1e30, 0, 0, 0},  // no 64-bit integer part: 0
      {4294967296.0 + 5, 5, 5, 5},
  };
  for (const auto& c : cases) {
    set_value(r, real_value(c.v));
    assign(r, l);
    assign(r, sh);
    assign(r, b);
    EXPECT_EQ(long_of(l), c.as_long) << c.v;
    EXPECT_EQ(long_of(sh), c.as_short) << c.v;
    EXPECT_EQ(long_of(b), c.as_byte) << c.v;
  }
}

TEST_F(Convert, IntegerNarrowing) {
  Operand l = g.long_var("L");
  Operand sh = g.short_var("SH");
  Operand b = g.byte_var("B");
  install();
  set_value(l, long_value(70000));
  assign(l, sh);
  EXPECT_EQ(long_of(sh), 4464);
  set_value(l, long_value(-1));
  assign(l, b);
  EXPECT_EQ(long_of(b), 255);
  assign(l, sh);
  EXPECT_EQ(long_of(sh), -1);
  set_value(l, long_value(-70000));  // low 15 bits, bit 15 from the sign
  // -70000 has 6E90 in its low 15 bits; with bit 15 set that is EE90, or -4464.
  assign(l, sh);
  EXPECT_EQ(long_of(sh), int16_t(0x8000 | (uint32_t(-70000) & 0x7FFF)));
  set_value(b, byte_value(200));  // BYTE is unsigned on the way up
  assign(b, l);
  EXPECT_EQ(long_of(l), 200);
  set_value(sh, short_value(-2));
  assign(sh, l);
  EXPECT_EQ(long_of(l), -2);
}

// The first half-byte holds the sign and each further one a digit, so 5 integer digits and 2
// decimals take 4 bytes: -0.3 is 80 00 00 30, the sign and then 0000030. Halves round away from
// zero. Digits that do not fit on the left vanish without an error, so 1234 becomes 234.
TEST_F(Convert, RealToDecimalRoundsAndDropsHighDigits) {
  Operand r = g.real_var("R");
  Operand d30 = g.decimal_var("D30", 3, 0);
  Operand d52 = g.decimal_var("D52", 5, 2);
  install();
  struct Case {
    Operand dest;
    double v;
    std::vector<uint8_t> bytes;
    double back;
  } cases[] = {
      {d30, 2.5, {0x00, 0x03}, 3},
      {d30, -2.5, {0x80, 0x03}, -3},
      {d30, 0.4, {0x00, 0x00}, 0},  // zero keeps the sign bit clear
      {d30, -0.4, {0x00, 0x00}, 0},
      {d30, 1234.0, {0x02, 0x34}, 234},
      {d52, 123.456, {0x00, 0x01, 0x23, 0x46}, 123.46},
      {d52, -0.3, {0x80, 0x00, 0x00, 0x30}, -0.3},
  };
  for (const auto& c : cases) {
    set_value(r, real_value(c.v));
    assign(r, c.dest);
    EXPECT_EQ(stored(c.dest), c.bytes) << c.v;
    EXPECT_DOUBLE_EQ(real_of(c.dest), c.back) << c.v;
  }
}

// Equal layouts must give the same bytes. A different layout goes by the value: -123.45 is rounded
// to one decimal, away from zero, as -123.5.
TEST_F(Convert, DecimalToDecimalCopiesOrRescales) {
  Operand a = g.decimal_var("A", 5, 2);
  Operand same = g.decimal_var("SAME", 5, 2);
  Operand other = g.decimal_var("OTHER", 3, 1);
  install();
  set_value(a, real_value(-123.45));
  assign(a, same);
  EXPECT_EQ(stored(same), stored(a));
  assign(a, other);
  EXPECT_DOUBLE_EQ(real_of(other), -123.5);
}

// Plain notation covers decimal exponents from -4 to 13, so 0.0001 and 12345678901234 stay plain
// while 0.00001 and 123456789012345 do not. The last of these is exactly halfway at 14 digits, and
// its 5 is dropped because the 4 before it is even. Negative zero loses its sign.
TEST_F(Convert, RealToText) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.1 + 0.2, "0.3"},  // 14 significant digits hide the binary error
      {1e20, "1e+20"},
      {0, "0"},
      {-0.0, "0"},
      {12.5, "12.5"},
      {100, "100"},
      {-3.25, "-3.25"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {12345678901234.0, "12345678901234"},
      {123456789012345.0, "1.2345678901234e+14"},
      {1.5e-10, "1.5e-10"},
      {2.0 / 3.0, "0.66666666666667"},
  };
  Operand r = g.real_var("R");
  Operand s = g.string_var("S", 30);
  install();
  for (const auto& c : cases) {
    EXPECT_EQ(real_to_text(c.v), c.text) << c.v;
    set_value(r, real_value(c.v));
    assign(r, s);
    std::string expected = c.text;
    expected.resize(30, ' ');
    EXPECT_EQ(text_of(s), expected) << c.v;
  }
}

// The digits of a REAL's text are printf's "%.13e" of it, ties to even
// included, at every magnitude: the printed totals and amounts of the
// reports depend on each of them.
TEST(RealToText, HasTheDigitsOfFourteenSignificantPlaces) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns spread over the whole exponent range; infinities and NaNs are left out
    // because they have no digits to compare.
    uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
    // Amounts with two decimals between -1e10 and 1e10. The cast comes before the subtraction, so
    // that it is signed and can go below zero.
    values.push_back(double(int64_t(rng() % 2000000000000) - 1000000000000) / 100.0);
    // Exactly halfway between two 14-digit decimals: 15 digits ending in 5.
    values.push_back(double(100000000000000 + rng() % 900000000000000 / 10 * 10 + 5));
    values.push_back(std::ldexp(double(rng() % (uint64_t(1) << 53)), -int(rng() % 60)));
  }
  for (double v : values) {
    char expected[48];
    std::snprintf(expected, sizeof expected, "%.13e", v);
    // The two texts differ in form, 1e-05 against 1.0000000000000e-05, so both are read back and
    // compared as numbers. At normal magnitudes, 14 digits are few enough for different decimals
    // to give different doubles.
    ASSERT_EQ(text_to_real(real_to_text(v)), std::strtod(expected, nullptr)) << expected;
  }
}

// Numbers are set from the left: a short variable keeps the leading characters, so 12345 in three
// becomes 123 with no error, and a longer one is filled with blanks.
TEST_F(Convert, NumbersIntoStringVariablesAreCutOrPadded) {
  Operand l = g.long_var("L");
  Operand s3 = g.string_var("S3", 3);
  Operand s8 = g.string_var("S8", 8);
  Operand b = g.byte_var("B");
  install();
  set_value(l, long_value(12345));
  assign(l, s3);
  assign(l, s8);
  EXPECT_EQ(text_of(s3), "123");
  EXPECT_EQ(text_of(s8), "12345   ");
  set_value(l, long_value(-7));
  assign(l, s8);
  EXPECT_EQ(text_of(s8), "-7      ");
  set_value(b, byte_value(255));
  assign(b, s3);
  EXPECT_EQ(text_of(s3), "255");
}

TEST_F(Convert, StacksPopOnReadAndPushOnWrite) {
  Operand l = g.long_var("L");
  Operand s = g.string_var("S", 4);
  install();
  push_long(7);
  assign(kLongTop, l);  // pops
  EXPECT_EQ(long_of(l), 7);
  EXPECT_TRUE(engine().long_stack.empty());

  push_long(9);
  assign(kLongTop, kLongTop);  // 6 -> 6 leaves the stack as it is
  ASSERT_EQ(engine().long_stack.size(), 1u);
  EXPECT_EQ(pop_long(), 9);

  push_long(5);
  assign(kLongTop, kRealTop);  // pop the LONG, push a REAL
  EXPECT_TRUE(engine().long_stack.empty());
  EXPECT_DOUBLE_EQ(pop_real(), 5.0);

  set_value(s, string_value("AB"));
  assign(s, kStringTop);
  EXPECT_EQ(pop_string(), "AB  ");

  push_string(std::string(300, 'x'));  // cut to 255
  EXPECT_EQ(pop_string().size(), 255u);
}

TEST_F(Convert, StringTemporaryHoldsAtMost255) {
  ValueDescriptor src = string_value(std::string(300, 'a'));
  EXPECT_EQ(src.length, 255);
  // Starts with length 0 and ends with 255: a string temporary takes on the length of its source,
  // where a variable would cut at its own.
  ValueDescriptor dst = string_value("");
  convert(src, dst);
  EXPECT_EQ(dst.length, 255);
}

TEST_F(Convert, PictureVariablesFormatNumbersAndKeepTexts) {
  Operand num = g.picture(compile_picture("@N10.3"), "NUM");
  Operand str = g.picture(compile_picture("@S5"), "STR5");
  Operand pv = g.picture_var("PV", num);
  Operand ps = g.picture_var("PS", str);
  Operand r = g.real_var("R");
  Operand s = g.string_var("S", 12);
  install();
  set_value(r, real_value(12.5));
  assign(r, pv);
  std::vector<uint8_t> entry = compile_picture("@N10.3");
  EXPECT_EQ(text_of(pv), format_picture("12.5", ByteView(entry.data(), entry.size())));
  EXPECT_EQ(text_of(pv).size(), 10u);
  // Wipes the old 12.5, so that the value read back can only come from PV's text.
  set_value(r, real_value(0));
  assign(pv, r);  // deformatted through the picture
  EXPECT_DOUBLE_EQ(real_of(r), 12.5);
  // A text is stored as it is, without formatting.
  set_value(s, string_value("ABC"));
  assign(s, pv);
  EXPECT_EQ(text_of(pv), "ABC       ");
  // A string picture makes a plain string of the picture's width.
  ValueDescriptor d;
  fetch_operand(ps, d, Access::kRead);
  EXPECT_EQ(d.type, ValueType::kStringVar);
  EXPECT_EQ(d.length, 5);
  // So does a string picture used as a value itself; other pictures stay
  // picture strings.
  fetch_operand(str, d, Access::kRead);
  EXPECT_EQ(d.type, ValueType::kStringVar);
  fetch_operand(num, d, Access::kRead);
  EXPECT_EQ(d.type, ValueType::kPictureVar);
  set_value(s, string_value("ABCDEFG"));
  assign(s, ps);
  EXPECT_EQ(text_of(ps), "ABCDE");
}

TEST_F(Convert, PictureHooksAreCalledWithTheDestinationPicture) {
  Operand pic = g.picture(compile_picture("@N6"), "P6");
  Operand pv = g.picture_var("PV", pic);
  Operand l = g.long_var("L");
  install();
  std::string formatted_from, deformatted_from;
  // Formatting sees the number's plain text, "42", and the hook's result is padded to the
  // picture's width of 6. The way back hands over all six characters, and the 77 that comes out is
  // then read as a LONG.
  hooks().format_picture = [&](ByteView p, std::string_view text) {
    EXPECT_EQ(p.size(), 25u + 2 * 6);
    formatted_from = text;
    return std::string("<") + std::string(text) + ">";
  };
  hooks().deformat_picture = [&](ByteView, std::string_view text) {
    deformatted_from = text;
    return std::string("77");
  };
  set_value(l, long_value(42));
  assign(l, pv);
  EXPECT_EQ(formatted_from, "42");
  EXPECT_EQ(text_of(pv), "<42>  ");
  assign(pv, l);
  EXPECT_EQ(deformatted_from, "<42>  ");
  EXPECT_EQ(long_of(l), 77);
}

TEST_F(Convert, ScreenFieldsOutsideTheInnermostScreen) {
  // A text element (code 11 without constant text) and a picture display
  // (code 12) of a screen that is not the innermost one.
  Operand pic = g.picture(compile_picture("@N6"));
  uint8_t text_el[10] = {0x0B, 0, 0, 0x07, 0, 3, 4, 0xFF, 0xFF, 5};
  Operand text = g.raw_entry(text_el);
  uint8_t pic_el[11] = {0x0C, 0, 0, 0x07, 0, 3, 4, 0xFF, 0xFF, 0, 0};
  // The picture's operand is known only once it is declared, so it goes into the entry's last two
  // bytes here, before raw_entry is given them.
  store_u16(pic_el + 9, pic);
  Operand picture_field = g.raw_entry(pic_el);
  Operand r = g.real_var("R");
  Operand s = g.string_var("S", 5);
  install();
  int writes = 0;
  // An empty place tells the engine that the field is not on the innermost screen.
  hooks().screen_place = [](const EntryRef&) { return std::optional<ScreenPlace>(); };
  hooks().write_screen_field = [&](const ValueDescriptor&, std::string_view) { ++writes; };
  set_value(r, real_value(9));
  assign(pic, r);  // harmless: a picture constant is readable
  // The read above changed R; a 9 is put back so that the expected 0 must come from the field.
  set_value(r, real_value(9));
  assign(picture_field, r);
  EXPECT_DOUBLE_EQ(real_of(r), 0.0);  // reads as 0
  assign(text, s);
  EXPECT_EQ(text_of(s), "     ");  // reads as blanks
  assign(s, text);
  EXPECT_EQ(writes, 0);  // and nothing is written
}

TEST_F(Convert, ScreenFieldsOfTheInnermostScreenGoThroughTheHooks) {
  uint8_t text_el[10] = {0x0B, 0, 0, 0x07, 0, 3, 4, 0xFF, 0xFF, 5};
  Operand text = g.raw_entry(text_el);
  Operand s = g.string_var("S", 8);
  install();
  std::string cells = "HELLO";
  ScreenPlace seen;
  hooks().screen_place = [](const EntryRef&) {
    return std::optional<ScreenPlace>(ScreenPlace{7, 9, 0x1E});
  };
  // The place given by screen_place has to arrive here in the descriptor; seen records it for the
  // checks below.
  hooks().read_screen_field = [&](const ValueDescriptor& d) {
    seen = {d.row, d.column, d.attribute};
    return cells;
  };
  hooks().write_screen_field = [&](const ValueDescriptor&, std::string_view t) { cells = t; };
  assign(text, s);
  EXPECT_EQ(text_of(s), "HELLO   ");
  EXPECT_EQ(seen.row, 7);
  EXPECT_EQ(seen.column, 9);
  EXPECT_EQ(seen.attribute, 0x1E);
  // Eight characters against a field of five: the text must be cut before the write hook gets it,
  // since the hook stores what it is given.
  set_value(s, string_value("ABCDEFGH"));
  assign(s, text);
  EXPECT_EQ(cells, "ABCDE");  // cut to the field's length
}

}  // namespace
}  // namespace zv
