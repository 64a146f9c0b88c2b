// End to end: the activity log.  A new log entry takes today's date and the
// clock's time through the long stack, the form shows them through the
// date and time pictures, and LOG:LOGKEY keeps the entries in date and time
// order, entries at the same moment included.

#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "engine/fields/accept.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

class LogTest : public IntegrationTest {};

TEST_F(LogTest, NewEntryTakesTodayAndTheClockAndShowsThem) {
  Operand form = kOmitted;
  std::string date_shown, time_shown;
  install(
      {{"UPD_LOG",
        [&] {
          open_screen(form);
          today();
          assign(kLongTop, op("LOG:DATE"));
          clock_time();
          assign(kLongTop, op("LOG:TIME"));
          display_fields();
          date_shown = cells(5, 14, 8);
          time_shown = cells(6, 14, 5);
          RETURN();
        },
        false, 0,
        [&](DeclBuilder& b) {
          Operand date = picture(b, "@D1"), time = picture(b, "@T1");
          ScreenBuilder s(b, {.height = 17,
                              .width = 56,
                              .colour = 0x17,
                              .row = b.long_const(1),
                              .col = b.long_const(1)});
          s.entry_field(
              {.row = 5, .col = 14, .colour = 0x1F, .picture = date, .variable = op("LOG:DATE")});
          s.entry_field(
              {.row = 6, .col = 14, .colour = 0x1F, .picture = time, .variable = op("LOG:TIME")});
          form = s.finish();
        }}});
  clock_.set_date({2026, 3, 9});
  clock_.set_time({9, 5, 30, 0});
  call("UPD_LOG");
  // The window stands at row 1, column 1.
  EXPECT_EQ(date_shown, " 3/09/26");
  EXPECT_EQ(time_shown, " 9:05");
  EXPECT_EQ(long_of(op("LOG:DATE")), date_to_day(3, 9, 2026));
  EXPECT_EQ(long_of(op("LOG:TIME")), time_to_value(9, 5, 30, 0));
  EXPECT_TRUE(engine().long_stack.empty());
}

TEST_F(LogTest, LogKeyOrdersByDateThenTimeAndKeepsEqualMoments) {
  install({{"MAIN", [] { RETURN(); }}});
  open_or_create(op("LOG"));
  const int32_t day1 = date_to_day(12, 31, 1999), day2 = date_to_day(1, 1, 2000);
  struct Entry {
    int32_t day;
    int h, m;
    const char* type;
  } entries[] = {
      {day2, 0, 1, "e"},  {day1, 23, 59, "d"}, {day1, 9, 59, "b"},  {day2, 0, 1, "f"},
      {day1, 10, 0, "c"}, {day1, 0, 1, "a"},   {day2, 23, 59, "g"},
  };
  for (const auto& e : entries) {
    clear_record(op("LOG:RECORD"));
    set_long(op("LOG:DATE"), e.day);
    set_long(op("LOG:TIME"), time_to_value(e.h, e.m, 0, 0));
    set_text(op("LOG:TYPE"), e.type);
    ADD(op("LOG"));
    ASSERT_EQ(error_code(), 0) << e.type << ": " << error_text();
  }
  std::string order;
  SET(op("LOG:LOGKEY"));
  for (;;) {
    NEXT(op("LOG"));
    if (error_code() != 0) break;
    order += trimmed(op("LOG:TYPE"));
  }
  // The two entries of the same moment keep the order they were added in.
  EXPECT_EQ(order, "abcdefg");
  EXPECT_EQ(record_count(op("LOG:LOGKEY")), 7);
  for (auto& p : check_program_file(3)) ADD_FAILURE() << p;
}

}  // namespace
}  // namespace zv::test
