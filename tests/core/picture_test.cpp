// Formatting values through pictures and reading display texts back.
#include "engine/core/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/date.h"
#include "engine/core/hooks.h"
#include "engine/core/time_value.h"

namespace zv {
namespace {

// Parses a picture for a test. A helper that returns a value cannot use ASSERT, so a bad text
// records a failure and yields a default Picture instead of dereferencing an empty optional.
Picture pic(std::string_view text) {
  auto p = parse_picture_text(text);
  EXPECT_TRUE(p.has_value()) << text;
  return p ? *p : Picture{};
}

// Pictures format value texts, not numbers, so a date is passed as its day number in decimal:
// 6/15/1989 becomes "68835". An impossible date would silently become "-1".
std::string day_text(int m, int d, int y) {
  return std::to_string(date_to_day(m, d, y));
}
// Gives the time value as decimal text, with hundredths at zero: 9:05 is 3240000 + 30000 + 1,
// hence "3270001". Midnight gives "1", since "0" stands for no time.
std::string time_text(int h, int m, int s = 0) {
  return std::to_string(time_to_value(h, m, s, 0));
}

// One value text and the exact display expected from a picture. The value is a std::string because
// some rows compute it with day_text or time_text.
struct FormatCase {
  const char* picture;
  std::string value;
  const char* display;
};

// The pictures of the application and the flags the engine supports, with
// typical, zero, negative, overflow and rounding values.
const std::vector<FormatCase>& format_cases() {
  // Built once and shared by the two format tests. @N10.3 is ten characters wide with three
  // decimals: 999999.9994 rounds to 999999.999 and fits, but 999999.9996 rounds to 1000000.000,
  // eleven characters, and gives stars. Halves round away from zero, so 0.995 shows 1.00 with two
  // decimals. A picture without a sign place drops the minus, and the B flag looks at the rounded
  // value: under @N10.2B, 0.001 is blank but 0.005 shows 0.01.
  static const std::vector<FormatCase> cases = {
      // bbbbb#.### (quantities, prices)
      {"@N10.3", "1234.5", "  1234.500"},
      {"@N10.3", "0", "     0.000"},
      {"@N10.3", "-5", "     5.000"},
      {"@N10.3", "12345678.9", "**********"},
      {"@N10.3", "999999.9994", "999999.999"},
      {"@N10.3", "999999.9996", "**********"},
      {"@N10.3", "0.0004", "     0.000"},
      {"@N10.3", "0.0005", "     0.001"},
      {"@N10.3", "-0.0004", "     0.000"},
      {"@N10.3", "1e3", "  1000.000"},
      {"@N10.3", "1.5E-2", "     0.015"},
      {"@N10.3", "007.5", "     7.500"},
      {"@N10.3", "12,5", "     0.000"},
      {"@N10.3", "", "     0.000"},
      {"@N10.3", " 42 ", "    42.000"},
      // bbbbbbb#.## (amounts)
      {"@N11.2", "0.25", "       0.25"},
      {"@N11.2", "2.345", "       2.35"},
      {"@N11.2", "2.355", "       2.36"},
      {"@N11.2", "-5", "       5.00"},
      {"@N11.2", "12345678.9", "12345678.90"},
      {"@N11.2", "99999999.995", "***********"},
      {"@N11.2", "99999999.994", "99999999.99"},
      {"@N11.2", "0.995", "       1.00"},
      {"@N11.2", "100", "     100.00"},
      // the wider totals
      {"@N11.3", "1234567.8915", "1234567.892"},
      {"@N11.3", "12345678", "***********"},
      {"@N12.3", "5", "       5.000"},
      {"@N12.2", "123456789", "123456789.00"},
      {"@N12.2", "1234567890", "************"},
      {"@N13.2", "1100", "      1100.00"},
      {"@N13.2", "-1100.005", "      1100.01"},
      {"@N14.2", "-0.004", "          0.00"},
      {"@N14.2", "1e+20", "**************"},
      {"@N14.2", "12345678901.234", "12345678901.23"},
      // b#/##/## (format 1)
      {"@D1", day_text(6, 5, 1989), " 6/05/89"},
      {"@D1", day_text(6, 15, 1989), " 6/15/89"},
      {"@D1", day_text(12, 31, 2099), "12/31/99"},
      {"@D1", day_text(1, 1, 2026), " 1/01/26"},
      {"@D1", day_text(1, 1, 1801), " 1/01/01"},
      {"@D1", "0", "  /  /  "},
      {"@D1", "3", "  /  /  "},
      {"@D1", "109212", "  /  /  "},
      {"@D1", "-5", "  /  /  "},
      {"@D1", "garbage", "  /  /  "},
      {"@D1B", "0", "        "},
      // b#:## (format 1)
      {"@T1", time_text(9, 5), " 9:05"},
      {"@T1", "1", "24:00"},
      {"@T1", time_text(0, 30), " 0:30"},
      {"@T1", time_text(0, 0, 30), "24:00"},
      {"@T1", "8640000", "23:59"},
      {"@T1", "0", "  :  "},
      {"@T1", "8640001", "  :  "},
      {"@T1B", "0", "     "},
      // patterns
      {"@P#####-####P", "123456789", "12345-6789"},
      {"@P#####-####P", "12345", "00001-2345"},
      {"@P#####-####P", "0", "00000-0000"},
      {"@P#####-####P", "1234567890", "**********"},
      {"@P(###)###-####P", "5551234", "(000)555-1234"},
      {"@P(###)###-####P", "1235551234", "(123)555-1234"},
      {"@P(###)###-####P", "5551234.0", "(000)555-1234"},
      {"@P(###)###-####P", "1205550034", "(120)555-0034"},
      {"@P(###)###-####PB", "0", "             "},
      // strings
      {"@S5", "abc", "abc  "},
      {"@S5", "abcdefg", "abcde"},
      {"@S3", "", "   "},
      // signs, currency, fill and separators
      {"@N-10.2", "-5", "     -5.00"},
      {"@N-10.2", "5", "      5.00"},
      {"@N$10.2", "5", "     $5.00"},
      {"@N-$10.2", "-1234.5", " -$1234.50"},
      {"@N-$10.2", "-123456.5", "**********"},
      {"@N~DM~10.2", "7", "    DM7.00"},
      {"@N(10.2", "-12.5", "   (12.50)"},
      {"@N(10.2", "12.5", "    12.50 "},
      {"@N10.2-", "-12.5", "    12.50-"},
      {"@N10.2-", "12.5", "    12.50 "},
      {"@N,10.2", "1234.5", "  1,234.50"},
      {"@N,10.2", "12.5", "     12.50"},
      {"@N,10.2", "1234567", "**********"},
      {"@N*10.2", "12.5", "*****12.50"},
      {"@N*$10.2", "5.5", "*****$5.50"},
      {"@NZ10.2", "12.5", "0000012.50"},
      {"@N|-$10.2", "-5", "-$    5.00"},
      {"@N|-$10.2", "5", " $    5.00"},
      {"@N>-$10.2", "-5", "    5.00$-"},
      {"@N10.2B", "0", "          "},
      {"@N10.2B", "0.001", "          "},
      {"@N10.2B", "0.005", "      0.01"},
      {"@N5", "123", "  123"},
      {"@N5", "0", "    0"},
      {"@N5", "123.5", "  124"},
      {"@N5", "123456", "*****"},
      {"@N-3.1", "-0.5", "***"},
      {"@N-3.1", "0.5", "0.5"},
      // numeric with exponent
      {"@E10.2", "1234.5", "123.45E+01"},
      {"@E10.2", "0.00012345", "123.45E-06"},
      {"@E10.2", "0", "  0.00E+00"},
      {"@E10.2", "999.995", "100.00E+01"},
      {"@E10.2", "1e150", "**********"},
      {"@E-11.2", "-1234.5", "-123.45E+01"},
      {"@E-11.2", "1234.5", " 123.45E+01"},
      {"@E10.2B", "0", "          "},
      // the other date formats
      {"@D2", day_text(6, 5, 1989), " 6/05/1989"},
      {"@D5", day_text(6, 5, 1989), " 5/06/89"},
      {"@D6.", day_text(6, 5, 1989), " 5.06.1989"},
      {"@D9", day_text(6, 5, 2003), "03/06/05"},
      {"@D10-", day_text(6, 5, 1989), "1989-06-05"},
      {"@D3", day_text(6, 5, 1989), "JUN  5,1989"},
      {"@D4", day_text(6, 5, 1989), "June 5, 1989      "},
      {"@D4", day_text(12, 25, 1989), "December 25, 1989 "},
      {"@D4", "0", "            ,     "},
      {"@D7", day_text(6, 5, 1989), " 5/JUN/89"},
      {"@D8", day_text(11, 30, 1989), "30/NOV/1989"},
      // the other time formats
      {"@T2", time_text(9, 5), "09:05"},
      {"@T2", time_text(0, 30), "00:30"},
      {"@T2", "1", "24:00"},
      {"@T3", time_text(13, 5), " 1:05PM"},
      {"@T3", time_text(0, 30), "12:30AM"},
      {"@T3", time_text(12, 0), "12:00PM"},
      {"@T4", time_text(9, 5, 7), " 9:05:07"},
      {"@T4", "1", "24:00:00"},
      {"@T4", time_text(0, 0, 30), " 0:00:30"},
  };
  return cases;
}

TEST(PictureFormat, ValuesShowAsTheirPictureGives) {
  for (const auto& c : format_cases()) {
    Picture p = pic(c.picture);
    EXPECT_EQ(format_picture(c.value, p), c.display)
        << "picture " << c.picture << ", value \"" << c.value << "\"";
  }
}

TEST(PictureFormat, EntryBytesFormatLikeTheDecodedPicture) {
  for (const auto& c : format_cases()) {
    // Runs the same table through the encoded picture, so the byte form and the parsed form cannot
    // drift apart. The vector must outlive the call because the view only points into it.
    std::vector<uint8_t> bytes = compile_picture(c.picture);
    EXPECT_EQ(format_picture(c.value, ByteView(bytes.data(), bytes.size())), c.display)
        << "picture " << c.picture << ", value \"" << c.value << "\"";
  }
}

TEST(PictureFormat, DisplayTextAlwaysHasThePictureWidth) {
  // A mix of kinds, several with fixed parts around the digits. @D4 is 18 wide, just enough for
  // "September 30, 1989"; shorter month names are padded on the right.
  const char* pictures[] = {"@N10.3", "@N11.2", "@N-$,14.2-",       "@E-11.2", "@D1",
                            "@D4",    "@T3",    "@P(###)###-####P", "@S12"};
  // Includes an empty text, non-numbers, unfinished numbers and magnitudes far too large, because
  // overflow must fill the field with stars and never widen it.
  const char* values[] = {"",   "0",     "-1",      "1e300", "-1e-300", "99999999999999999999",
                          "x",  "68835", "8640000", "1.",    ".5",      "-",
                          "1e", "E5"};
  for (const char* pt : pictures) {
    Picture p = pic(pt);
    // Only the length is compared; the content of the display is covered by the format table.
    for (const char* v : values) EXPECT_EQ(format_picture(v, p).size(), p.width) << pt << " " << v;
  }
}

// A number whose minus is typed before its digits shows the sign on zero,
// where the picture places one; it still reads back as zero.
TEST(PictureFormat, MinusZeroShowsTheSignWherePicturesHaveOne) {
  // The value member stays empty here, since format_minus_zero takes nothing but the picture. Note
  // the @N-10.3B row: the B flag does not blank a zero whose minus was typed.
  const FormatCase cases[] = {
      {"@N-10.3", "", "    -0.000"}, {"@N|-10.3", "", "-    0.000"}, {"@N10.3-", "", "    0.000-"},
      {"@N(10.2", "", "    (0.00)"}, {"@N-10.3B", "", "    -0.000"}, {"@N10.3", "", "     0.000"},
  };
  for (const auto& c : cases) {
    Picture p = pic(c.picture);
    EXPECT_EQ(format_minus_zero(p), c.display) << c.picture;
    // Compares against the read-back of an ordinary zero instead of a fixed text, so the sign may
    // show on screen without changing the stored value.
    EXPECT_EQ(deformat_picture(format_minus_zero(p), p),
              deformat_picture(format_picture("0", p), p))
        << c.picture;
  }
}

// The reverse of FormatCase: a display text as it stands in a field and the value text it must
// give.
struct ReadCase {
  const char* picture;
  const char* display;
  std::string value;
};

TEST(PictureDeformat, DisplayTextsReadBackAsValueTexts) {
  // Characters are read by position in the picture. "1234" under @N10.3 is filled to ten
  // characters, and the two blanks left before the point count as zeros, giving 123400.0; in the
  // same way " 12 34.5" gives 12034.5. A fraction loses its trailing zeros but keeps one digit.
  // Two-digit years run from 1950 to 2049, so 50 is 1950 and 49 is 2049. Impossible dates and
  // times give "0", and "24:00" is midnight while " 0:00" counts as no time. Patterns keep their
  // leading zeros.
  const std::vector<ReadCase> cases = {
      {"@N10.3", "  1234.500", "1234.5"},
      {"@N10.3", "  1234.000", "1234.0"},
      {"@N10.3", "     0.000", "0.0"},
      {"@N10.3", "          ", "0.0"},
      {"@N10.3", "**********", "0.0"},
      {"@N10.3", "    -5.000", "-5.0"},
      {"@N10.3", "    (5.000", "-5.0"},
      {"@N10.3", "    -0.000", "0.0"},
      {"@N10.3", " 12 34.5  ", "12034.5"},
      {"@N10.3", "1234", "123400.0"},
      {"@N11.2", "       0.25", "0.25"},
      {"@N11.2", "12345678.90", "12345678.9"},
      {"@N11.2", "   1x345.67xyz", "1345.67"},
      {"@N5", "  123", "123"},
      {"@N5", "     ", "0"},
      {"@N(10.2", "   (12.50)", "-12.5"},
      {"@N10.2-", "    12.50-", "-12.5"},
      {"@N,10.2", "  1,234.50", "1234.5"},
      {"@N$10.2", "     $5.00", "5.0"},
      {"@N*10.2", "*****12.50", "12.5"},
      {"@E10.2", "123.45E+01", "123.45E1"},
      {"@E10.2", "123.45E-06", "123.45E-6"},
      {"@E10.2", "  0.00E+00", "0.0"},
      {"@E-11.2", "-123.45E+01", "-123.45E1"},
      {"@D1", " 6/05/89", day_text(6, 5, 1989)},
      {"@D1", "6/5/89", day_text(6, 5, 1989)},
      {"@D1", "060589", day_text(6, 5, 1989)},
      {"@D1", "12/31/99", day_text(12, 31, 1999)},
      {"@D1", " 1/01/26", day_text(1, 1, 2026)},
      {"@D1", " 2/29/00", day_text(2, 29, 2000)},
      {"@D1", " 6/05/50", day_text(6, 5, 1950)},
      {"@D1", " 6/05/49", day_text(6, 5, 2049)},
      {"@D1", "  /  /  ", "0"},
      {"@D1", "13/05/89", "0"},
      {"@D1", " 2/30/89", "0"},
      {"@D1", " 6/05/  ", "0"},
      {"@D2", " 6/05/1989", day_text(6, 5, 1989)},
      {"@D2", " 6/05/2100", "0"},
      {"@D5", " 5/06/89", day_text(6, 5, 1989)},
      {"@D10-", "1989-06-05", day_text(6, 5, 1989)},
      {"@D3", "jun  5,1989", day_text(6, 5, 1989)},
      {"@D4", "June 5, 1989", day_text(6, 5, 1989)},
      {"@D4", "Smarch 5, 1989", "0"},
      {"@D7", " 5/JUN/89", day_text(6, 5, 1989)},
      {"@D8", "30/NOV/1989", day_text(11, 30, 1989)},
      {"@T1", " 9:05", time_text(9, 5)},
      {"@T1", "24:00", "1"},
      {"@T1", " 0:30", time_text(0, 30)},
      {"@T1", "  :  ", "0"},
      {"@T1", " 0:00", "0"},
      {"@T1", "25:00", "0"},
      {"@T1", " 9:75", "0"},
      {"@T2", "09:05", time_text(9, 5)},
      {"@T3", " 1:05PM", time_text(13, 5)},
      {"@T3", "12:30AM", time_text(0, 30)},
      {"@T3", "12:00AM", "1"},
      {"@T3", "12:15PM", time_text(12, 15)},
      {"@T4", " 9:05:07", time_text(9, 5, 7)},
      {"@T4", "24:00:00", "1"},
      {"@P(###)###-####P", "(000)555-1234", "0005551234"},
      {"@P(###)###-####P", "(   )555-1234", "0005551234"},
      {"@P(###)###-####P", "", "0000000000"},
      {"@P#####-####P", "12345-6789", "123456789"},
      {"@S8", "  -12.50", "-12.50"},
      {"@S3", "12345", "123"},
  };
  for (const auto& c : cases) {
    Picture p = pic(c.picture);
    // The comparison is on text, so "1234.0" and "1234" count as different results.
    EXPECT_EQ(deformat_picture(c.display, p), c.value)
        << "picture " << c.picture << ", display \"" << c.display << "\"";
  }
}

TEST(PictureDeformat, PlainTextKeepsOnlyTheNumber) {
  // Without a picture, characters that cannot continue the number are dropped and reading goes on:
  // "1.2.3" loses its second point and gives 1.23, and "1e2e3" loses its second E and gives 1E23.
  // A minus counts only before the digits, and an exponent without digits disappears, so "12e-" is
  // 12. Unlike the picture form, this one keeps trailing zeros, as in -12.50.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"abc", "0"},
      {"", "0"},
      {"  -00012.50 ", "-12.50"},
      {"1.5e3", "1.5E3"},
      {"12E", "12"},
      {"12e-", "12"},
      {"0.5", "0.5"},
      {".5", "0.5"},
      {"--5", "-5"},
      {"5-", "5"},
      {"1.2.3", "1.23"},
      {"1e-5", "1E-5"},
      {"1,234", "1234"},
      {"$ 99.95", "99.95"},
      {"0000", "0"},
      {"-", "0"},
      {"E5", "5"},
      {"1e2e3", "1E23"},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(deformat_picture(text), value) << "text \"" << text << "\"";
}

TEST(PictureDeformat, LongDisplayTextsAreCutBeforeReading) {
  // Only digits, with no leading zero, so nothing but the length limit can shorten the result.
  std::string text(400, '1');
  EXPECT_EQ(deformat_picture(text).size(), kMaxDeformatText);
  Picture s = pic("@S10");
  // A string picture cuts further, to its own width of ten.
  EXPECT_EQ(deformat_picture(text, s), "1111111111");
}

// What the program shows in a date, time or numeric field must read back as
// the same value: the editors deformat the screen text into the variable
// every time a field is completed.
TEST(PictureRoundTrip, DatesOfTheTwoDigitYearWindowReadBackAsThemselves) {
  Picture p = pic("@D1");
  // The window is exactly the hundred years a two-digit year can name. Outside it the trip loses
  // the century: 12/31/2099 shows as 12/31/99 and reads back as 1999.
  int32_t first = date_to_day(1, 1, 1950), last = date_to_day(12, 31, 2049);
  for (int32_t day = first; day <= last; ++day) {
    std::string shown = format_picture(std::to_string(day), p);
    ASSERT_EQ(deformat_picture(shown, p), std::to_string(day)) << shown;
  }
}

TEST(PictureRoundTrip, FourDigitYearDatesReadBackOverTheWholeCalendar) {
  // With four year digits no window applies, so the whole calendar must survive. The list covers
  // numeric months, abbreviated names and full names, in different orders.
  for (const char* text : {"@D2", "@D6", "@D8", "@D10", "@D4"}) {
    Picture p = pic(text);
    // Every seventh day is tried. The range spans 109207 days, which is 7 times 15601, so the last
    // valid day is reached as well as the first.
    for (int32_t day = kFirstDay; day <= kLastDay; day += 7) {
      std::string shown = format_picture(std::to_string(day), p);
      ASSERT_EQ(deformat_picture(shown, p), std::to_string(day)) << text << " " << shown;
    }
  }
}

TEST(PictureRoundTrip, EveryMinuteOfTheDayReadsBack) {
  for (const char* text : {"@T1", "@T2", "@T3"}) {
    Picture p = pic(text);
    for (int h = 0; h < 24; ++h) {
      for (int m = 0; m < 60; ++m) {
        // Seconds stay at zero because these three pictures do not show them and could not give
        // them back. Midnight is the delicate value: it is 1, shows as 24:00 or 12:00AM, and must
        // return as 1 and not as the 0 of an empty field.
        std::string value = time_text(h, m);
        std::string shown = format_picture(value, p);
        ASSERT_EQ(deformat_picture(shown, p), value) << text << " " << shown;
      }
    }
  }
}

TEST(PictureRoundTrip, AmountsReadBackAtTheirDecimals) {
  Picture p = pic("@N11.2");
  // The second text differs where formatting adds decimals: 100 shows as 100.00 and reads back as
  // 100.0, one fraction digit being kept. 99999999.99 fills the eleven places completely.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"1234.56", "1234.56"},         {"0.1", "0.1"}, {"100", "100.0"}, {"0.05", "0.05"},
      {"99999999.99", "99999999.99"},
  };
  for (const auto& [value, back] : cases)
    EXPECT_EQ(deformat_picture(format_picture(value, p), p), back) << value;
  // The currency sign and the thousands separator are only decoration and must fall away, while
  // the minus has to survive.
  Picture s = pic("@N-$,14.2-");
  EXPECT_EQ(deformat_picture(format_picture("-1234.5", s), s), "-1234.5");
}

// The conversion matrix formats picture-typed places through its hooks.
TEST(PictureHooks, ConversionMatrixHooksFormatAndReadBack) {
  // This test installs no hooks itself, so it first makes sure that both are set before calling
  // them.
  ASSERT_TRUE(hooks().format_picture);
  ASSERT_TRUE(hooks().deformat_picture);
  std::vector<uint8_t> amount = compile_picture("@N11.2");
  // The view borrows the vector's bytes, so the vector must stay alive and unchanged while the
  // hooks use it.
  ByteView view(amount.data(), amount.size());
  // The hooks take the picture first and the text second, the opposite of format_picture and
  // deformat_picture.
  EXPECT_EQ(hooks().format_picture(view, "2.355"), "       2.36");
  EXPECT_EQ(hooks().deformat_picture(view, "       2.36"), "2.36");
  std::vector<uint8_t> date = compile_picture("@D1");
  ByteView date_view(date.data(), date.size());
  EXPECT_EQ(hooks().deformat_picture(date_view, " 6/05/89"), day_text(6, 5, 1989));
}

}  // namespace
}  // namespace zv
