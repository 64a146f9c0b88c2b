/*
 * Checks the conversions between calendar dates or clock times and the numbers the engine stores
 * for them, then the report texts and the clock behind them. Days count from 4 for 1/1/1801 up to
 * 109211 for 12/31/2099; a time is its hundredths of a second since midnight plus one, so 0 stays
 * free to mean no time. Conversions report failure as -1, and the tests feed results back through
 * the inverse function. The clock in use is process-wide state, so a test that replaces it must
 * put the system clock back.
 */
#include "engine/core/date.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/time_value.h"
#include "platform/clock.h"

namespace zv {
namespace {

TEST(Date, CalendarDays) {
  struct Case {
    int month, day, year;
    int32_t number;  // -1: invalid
  };
  // 1900 has no leap day, so 2/28 is 36221 and 3/1 is 36222, while 2/29/2000 is accepted. Years 0
  // to 99 are offsets from 1900: 89 gives the same number as 1989, and 0 gives 1/1/1900. Year 100
  // is taken as written and fails.
  const Case cases[] = {
      {1, 1, 1801, 4},        {12, 31, 1899, 36162}, {1, 1, 1901, 36528}, {6, 15, 1989, 68835},
      {12, 31, 2099, 109211}, {6, 15, 89, 68835},  // two-digit year
      {1, 1, 0, 36163},       {2, 28, 1900, 36221},  {3, 1, 1900, 36222}, {2, 29, 2000, 72746},
      {3, 1, 2000, 72747},    {12, 31, 1804, 1464},  {2, 29, 1900, -1},   {2, 29, 1999, -1},
      {1, 1, 1800, -1},       {1, 1, 2100, -1},      {12, 31, 1800, -1},  {0, 1, 1989, -1},
      {13, 1, 1989, -1},      {4, 31, 1989, -1},     {1, 0, 1989, -1},    {1, 1, 100, -1},
      {1, 1, -5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << "/" << c.year);
    EXPECT_EQ(date_to_day(c.month, c.day, c.year), c.number);
    // Invalid dates have no number to convert back.
    if (c.number < 0) continue;
    CalendarDate back;
    EXPECT_EQ(day_to_date(c.number, back), 0);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    // A two-digit input comes back as the full year, 89 as 1989.
    EXPECT_EQ(back.year, c.year < 100 ? c.year + 1900 : c.year);
  }
}

TEST(Date, InvalidDayNumbersGiveZeroParts) {
  for (int32_t n : {-1, 0, 1, 2, 3, 109212, 200000, INT32_MIN, INT32_MAX}) {
    // The parts start at 5 so that the zeros below prove the failing call overwrote them.
    CalendarDate d{5, 5, 5};
    EXPECT_EQ(day_to_date(n, d), -1) << n;
    EXPECT_EQ(d.month, 0) << n;
    EXPECT_EQ(d.day, 0) << n;
    EXPECT_EQ(d.year, 0) << n;
    EXPECT_FALSE(is_valid_day(n)) << n;
    // Month 0 has blank texts of different lengths: three blanks for the abbreviation, one for the
    // name.
    EXPECT_EQ(month_abbreviation(d.month), "   ");
    EXPECT_EQ(month_name(d.month), " ");
  }
  EXPECT_TRUE(is_valid_day(4));
  EXPECT_TRUE(is_valid_day(109211));
}

// Every valid day number maps to a date that maps back to it, and the next
// number is the next calendar day.
TEST(Date, EveryDayRoundTripsAndFollowsTheCalendar) {
  CalendarDate prev = day_to_date(kFirstDay);
  ASSERT_EQ(prev.month, 1);
  ASSERT_EQ(prev.day, 1);
  ASSERT_EQ(prev.year, 1801);
  // ASSERT stops at the first bad day; with EXPECT one wrong rule could report tens of thousands
  // of failures.
  for (int32_t n = kFirstDay; n <= kLastDay; ++n) {
    CalendarDate d;
    ASSERT_EQ(day_to_date(n, d), 0) << n;
    ASSERT_EQ(date_to_day(d.month, d.day, d.year), n) << n;
    if (n == kFirstDay) continue;
    CalendarDate expect = prev;
    // Steps the previous date by hand, apart from the day arithmetic under test: 2/28/1900 becomes
    // day 29, exceeds 28 and turns into 3/1.
    if (++expect.day > days_in_month(expect.month, expect.year)) {
      expect.day = 1;
      if (++expect.month > 12) {
        expect.month = 1;
        ++expect.year;
      }
    }
    ASSERT_EQ(d.month, expect.month) << n;
    ASSERT_EQ(d.day, expect.day) << n;
    ASSERT_EQ(d.year, expect.year) << n;
    prev = d;
  }
  EXPECT_EQ(prev.month, 12);
  EXPECT_EQ(prev.day, 31);
  EXPECT_EQ(prev.year, 2099);
}

TEST(Date, LeapRuleAndMonthTables) {
  EXPECT_TRUE(is_leap_year(1804));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(1989));
  EXPECT_EQ(days_in_month(2, 1900), 28);
  EXPECT_EQ(days_in_month(2, 2000), 29);
  EXPECT_EQ(month_abbreviation(1), "JAN");
  EXPECT_EQ(month_abbreviation(12), "DEC");
  EXPECT_EQ(month_abbreviation(13), "   ");
  EXPECT_EQ(month_name(9), "September");
  EXPECT_EQ(month_name(-1), " ");
}

TEST(Time, PartsRoundTripThroughTheValueAndOutOfRangePartsAreInvalid) {
  struct Case {
    int h, m, s, hh;
    int32_t value;  // -1: invalid parts
  };
  // 12:30:15.50 is 4320000 + 180000 + 1500 + 50 = 4501550 hundredths, plus one. Midnight is
  // therefore 1, and 23:59:59.99 is 8640000, the largest valid value.
  const Case cases[] = {
      {0, 0, 0, 0, 1},   {23, 59, 59, 99, 8640000}, {12, 30, 15, 50, 4501551}, {1, 0, 0, 0, 360001},
      {24, 0, 0, 0, -1}, {0, 60, 0, 0, -1},         {0, 0, 60, 0, -1},         {0, 0, 0, 100, -1},
      {-1, 0, 0, 0, -1}, {0, -1, 0, 0, -1},         {0, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.hh);
    EXPECT_EQ(time_to_value(c.h, c.m, c.s, c.hh), c.value);
    if (c.value < 0) continue;
    TimeOfDay t;
    EXPECT_EQ(value_to_time(c.value, t), 0);
    EXPECT_EQ(t.hours, c.h);
    EXPECT_EQ(t.minutes, c.m);
    EXPECT_EQ(t.seconds, c.s);
    EXPECT_EQ(t.hundredths, c.hh);
  }
  for (int32_t v : {0, 8640001, -5, INT32_MAX}) {
    TimeOfDay t{1, 2, 3, 4};
    EXPECT_EQ(value_to_time(v, t), -1) << v;
    EXPECT_EQ(t.hours + t.minutes + t.seconds + t.hundredths, 0) << v;
    EXPECT_FALSE(is_valid_time(v)) << v;
  }
}

TEST(ReportTexts, DateAndTime) {
  // LocalDate takes year, month, day, whereas date_to_day takes month, day, year.
  EXPECT_EQ(report_date_text(LocalDate{1989, 12, 19}), "12/19/89");
  EXPECT_EQ(report_date_text(LocalDate{1989, 6, 5}), " 6/05/89");
  // Years from 2000 on keep two digits (year - 1900 would print 100, 126).
  EXPECT_EQ(report_date_text(LocalDate{2000, 1, 5}), " 1/05/00");
  EXPECT_EQ(report_date_text(LocalDate{2026, 12, 20}), "12/20/26");
  struct Case {
    int hours, minutes;
    const char* text;
  };
  // The hour after midnight keeps its 0, as in 0:30 AM, but noon shows as 12:00 PM.
  const Case cases[] = {
      {0, 30, " 0:30 AM"}, {11, 59, "11:59 AM"}, {12, 0, "12:00 PM"},
      {13, 5, " 1:05 PM"}, {23, 59, "11:59 PM"}, {9, 7, " 9:07 AM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(report_time_text(LocalTime{c.hours, c.minutes, 0, 0}), c.text) << c.hours;
  }
}

class FixedClockTest : public ::testing::Test {
 protected:
  // clock_ dies with the fixture, so the global pointer to it must be dropped here even when a
  // test stops early.
  void TearDown() override { set_clock(nullptr); }
  FixedClock clock_{LocalDate{1989, 6, 15}, LocalTime{0, 30, 12, 34}};
};

TEST_F(FixedClockTest, TodayAndClockTimeComeFromTheClockInUse) {
  set_clock(&clock_);
  EXPECT_EQ(today_day_number(), 68835);
  EXPECT_EQ(clock_time_value(), time_to_value(0, 30, 12, 34));
  EXPECT_EQ(report_date_text(), " 6/15/89");
  EXPECT_EQ(report_time_text(), " 0:30 AM");
  reset_engine();
  today();
  clock_time();
  // The stack gives values back in reverse: clock_time pushed last, so its value pops before the
  // day number.
  EXPECT_EQ(pop_long(), time_to_value(0, 30, 12, 34));
  EXPECT_EQ(pop_long(), 68835);
  // The installed clock is read through its pointer, so this change takes effect at once. 2100
  // lies past the last valid day.
  clock_.set_date(LocalDate{2100, 1, 1});
  EXPECT_EQ(today_day_number(), -1);
  set_clock(nullptr);
  // The system clock gives a real date and a valid time.
  EXPECT_TRUE(is_valid_day(today_day_number()));
  EXPECT_TRUE(is_valid_time(clock_time_value()));
}

TEST(SystemClock, TicksDoNotGoBackwards) {
  SystemClock c;
  // Separate statements fix the order of the two readings; equal ticks are allowed.
  uint32_t a = c.ticks();
  uint32_t b = c.ticks();
  EXPECT_LE(a, b);
}

}  // namespace
}  // namespace zv
