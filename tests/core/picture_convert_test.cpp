// Values moving into and out of picture-string variables through the
// conversion matrix, with the pictures of the sales program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/convert.h"
#include "engine/core/date.h"
#include "engine/core/decl_builder.h"
#include "engine/core/engine.h"
#include "engine/core/hooks.h"
#include "engine/core/picture.h"
#include "engine/core/picture_number.h"
#include "engine/core/procedure_table.h"
#include "engine/core/time_value.h"
#include "engine/core/value.h"

namespace zv {
namespace {

// Each test declares its variables first, then calls install(), and only then moves values. The
// hooks and the engine are shared by the whole process, so both are put back after each test.
class PictureConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy must be taken before install_picture_hooks() changes the shared hooks, or TearDown
    // would restore the changed ones.
    saved_hooks_ = hooks();
    install_picture_hooks();
    reset_engine();
  }
  void TearDown() override {
    hooks() = saved_hooks_;
    reset_engine();
  }

  // A picture-string variable of the global table under `text`.
  Operand var(std::string_view name, std::string_view text) {
    Operand pic = g.picture(compile_picture(text));
    return g.picture_var(name, pic);
  }
  void install() {
    // One empty MAIN is enough, since the tests call no procedure and only need the variables in
    // place.
    procedures_.push_back({"MAIN", [] {}});
    install_program(g, procedures_);
  }

  static void put(Operand op, ValueDescriptor v) {
    ValueDescriptor d;
    // The target is fetched for writing first, because its descriptor is what tells convert() the
    // type and place to write to.
    fetch_operand(op, d, Access::kWrite);
    convert(v, d);
  }
  static void copy(Operand from, Operand to) {
    ValueDescriptor s, d;
    fetch_operand(from, s, Access::kRead);
    fetch_operand(to, d, Access::kWrite);
    convert(s, d);
  }
  // The stored text of a picture-string variable.
  static std::string stored(Operand op) {
    ValueDescriptor d;
    fetch_operand(op, d, Access::kRead);
    const uint8_t* p = far_bytes(d.address, d.length);
    // The length comes from the descriptor, so leading and trailing blanks are part of the
    // compared text.
    return std::string(reinterpret_cast<const char*>(p), d.length);
  }
  static double as_real(Operand op) {
    ValueDescriptor d;
    fetch_operand(op, d, Access::kRead);
    return value_as_real(d);
  }
  static int32_t as_long(Operand op) {
    ValueDescriptor d;
    fetch_operand(op, d, Access::kRead);
    return value_as_long(d);
  }

  DeclBuilder g{DeclBuilder::kGlobalTable};

 private:
  Hooks saved_hooks_;
  std::vector<ProcedureDef> procedures_;
};

TEST_F(PictureConvert, NumbersAreStoredFormattedAndReadBack) {
  Operand amount = var("AMOUNT", "@N11.2");
  Operand quantity = var("QUANTITY", "@N10.3");
  Operand total = var("TOTAL", "@N13.2");
  Operand dec = g.decimal_var("DEC", 9, 2);
  install();

  // The variable holds only its display text, so the value is rounded when stored: 2.355 becomes
  // 2.36, and 2.36 is what reads back.
  put(amount, real_value(2.355));
  EXPECT_EQ(stored(amount), "       2.36");
  EXPECT_DOUBLE_EQ(as_real(amount), 2.36);
  put(amount, real_value(0.1 + 0.2));
  EXPECT_EQ(stored(amount), "       0.30");

  put(quantity, real_value(1234.5));
  EXPECT_EQ(stored(quantity), "  1234.500");
  EXPECT_DOUBLE_EQ(as_real(quantity), 1234.5);
  EXPECT_EQ(as_long(quantity), 1234);

  // The picture has 13 - 2 - 1 = 10 integer positions and the value has eleven digits. Asterisks
  // fill the whole width, and as they hold no digits the number is lost and reads back as 0.
  put(total, real_value(12345678901.0));
  EXPECT_EQ(stored(total), "*************");
  EXPECT_EQ(as_long(total), 0);

  put(amount, decimal_value(9, 2, 1100.5));
  EXPECT_EQ(stored(amount), "    1100.50");
  copy(amount, dec);
  EXPECT_DOUBLE_EQ(as_real(dec), 1100.5);
}

// A total kept as a number reads what the text it would have been stored in
// reads back as: the long way is the oracle, for amounts with more
// decimals than the picture shows, halves at the last decimal, values near
// the picture's width (where the long way alone can tell) and pictures the
// short way leaves alone.
TEST(NumericReadBack, IsWhatTheTextOfThePictureReadsBackAs) {
  std::mt19937_64 rng(11);
  struct Case {
    const char* text;
    bool served;  // the short way answers for most values
  };
  for (const auto& [text, served] :
       {Case{"@N-12.2", true}, Case{"@N-11.3", true}, Case{"@N-13.2", true}, Case{"@N-14.2", true},
        Case{"@N-10.3", true}, Case{"@N12.2", true}, Case{"@N(12.2", true}, Case{"@N-|>12.2", true},
        Case{"@N-*12.2", true}, Case{"@N12.2-", true}, Case{"@N-15.6", true}, Case{"@N-18.1", true},
        Case{"@N-6.2", false}, Case{"@N-,14.2", false}, Case{"@N-$12.2", false},
        Case{"@N-12.2B", false}, Case{"@E-12.3", false}}) {
    SCOPED_TRACE(text);
    std::optional<Picture> p = parse_picture_text(text);
    ASSERT_TRUE(p);
    std::vector<double> values = {0,     -0.0,  0.005,     -0.005, 0.125,
                                  1.005, 2.675, 99999.995, 1e-9,   -1e300};
    // Each power of ten and the amounts just below it, where a text stops
    // fitting its picture.
    for (double power = 1; power < 1e17; power *= 10)
      for (double below : {0.0, 0.0001, 0.0005, 0.001, 0.004, 0.005, 0.01, 0.5, 1.0})
        for (double sign : {1.0, -1.0}) values.push_back(sign * (power - below));
    for (int i = 0; i < 5000; ++i) {
      double scale = std::pow(10.0, double(rng() % 12));
      values.push_back(double(int64_t(rng() % 20000000) - 10000000) / 1000.0 * scale / 1000.0);
      values.push_back(double(int64_t(rng() % 2000001) - 1000000) / 200.0);  // halves of cents
      uint64_t bits = rng();
      double any;
      std::memcpy(&any, &bits, sizeof any);
      values.push_back(any);
    }
    size_t short_way = 0;
    for (double v : values) {
      std::optional<double> got = numeric_read_back(*p, v);
      if (!got) continue;
      ++short_way;
      double expected = text_to_real(deformat_picture(format_picture(real_to_text(v), *p), *p));
      ASSERT_EQ(*got, expected) << real_to_text(v) << " " << format_picture(real_to_text(v), *p);
    }
    if (served) {
      EXPECT_GT(short_way, values.size() / 4);
    }
  }
}

TEST_F(PictureConvert, DatesAndTimesKeepTheirDayNumbersAndTimeValues) {
  Operand date = var("DATE", "@D1");
  Operand long_date = var("LONGDATE", "@D2");
  Operand time = var("TIME", "@T1");
  Operand day = g.long_var("DAY");
  install();

  int32_t june5 = date_to_day(6, 5, 1989);
  put(date, long_value(june5));
  EXPECT_EQ(stored(date), " 6/05/89");
  EXPECT_EQ(as_long(date), june5);

  // A date of this century read back through the two-digit year.
  int32_t now = date_to_day(12, 20, 2026);
  put(date, long_value(now));
  EXPECT_EQ(stored(date), "12/20/26");
  // Only "26" is stored for the year, so the copy depends on the two-digit year being read as
  // 2026.
  copy(date, day);
  EXPECT_EQ(as_long(day), now);

  // From one picture to another: read back, then formatted again.
  copy(date, long_date);
  EXPECT_EQ(stored(long_date), "12/20/2026");

  put(date, long_value(0));
  EXPECT_EQ(stored(date), "  /  /  ");
  EXPECT_EQ(as_long(date), 0);

  int32_t nine_five = time_to_value(9, 5, 0, 0);
  put(time, long_value(nine_five));
  EXPECT_EQ(stored(time), " 9:05");
  EXPECT_EQ(as_long(time), nine_five);
  // Time value 1 is midnight, shown as 24:00, because 0 stands for no time at all.
  put(time, long_value(1));
  EXPECT_EQ(stored(time), "24:00");
  EXPECT_EQ(as_long(time), 1);
}

TEST_F(PictureConvert, PatternsHoldTelephoneNumbersAndZipCodes) {
  Operand phone = var("PHONE", "@P(###)###-####P");
  Operand zip = var("ZIP", "@P#####-####P");
  Operand stored_phone = g.decimal_var("COM:PHONE", 11, 0);
  install();

  // Seven digits fill ten positions from the right with zeros in front, and those zeros do not
  // change the number read back.
  put(phone, decimal_value(11, 0, 5551234));
  EXPECT_EQ(stored(phone), "(000)555-1234");
  copy(phone, stored_phone);
  EXPECT_DOUBLE_EQ(as_real(stored_phone), 5551234);

  put(zip, real_value(123456789));
  EXPECT_EQ(stored(zip), "12345-6789");
  EXPECT_EQ(as_long(zip), 123456789);
}

TEST_F(PictureConvert, TextsAreStoredWithoutFormatting) {
  Operand amount = var("AMOUNT", "@N11.2");
  install();
  // A string skips the formatting, so an empty one leaves eleven blanks and not "       0.00".
  // Blanks still read as 0.
  put(amount, string_value(""));
  EXPECT_EQ(stored(amount), std::string(11, ' '));
  EXPECT_EQ(as_real(amount), 0);
}

}  // namespace
}  // namespace zv
