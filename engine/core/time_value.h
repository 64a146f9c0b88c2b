// Times of day as time values.
//
// A time is stored as a LONG time value: hours x 360000 + minutes x 6000 +
// seconds x 100 + hundredths + 1, so 1 is 00:00:00.00 and 8640000 is
// 23:59:59.99.  0 means no time.  Invalid times never raise errors.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace zv {

constexpr int32_t kFirstTime = 1;       // 00:00:00.00
constexpr int32_t kLastTime = 8640000;  // 23:59:59.99

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// Time value of the parts, or -1 when a part is out of range (hours above
// 23, minutes or seconds 60 and up, hundredths 100 and up, any part
// negative).
int32_t time_to_value(int hours, int minutes, int seconds, int hundredths);

// Splits a time value.  Returns 0, or -1 (and all parts 0) for an invalid
// time value.
int value_to_time(int32_t value, TimeOfDay& time);
TimeOfDay value_to_time(int32_t value);

bool is_valid_time(int32_t value);

// The current time value from the clock.
int32_t clock_time_value();

// The `clock_time` statement: pushes the current time value on the long stack.
void clock_time();

// The time text of the run-time error report: "%2d:%02d %s" of the hour on
// a 12-hour clock, the minutes and "AM" or "PM".  Hour 12 is PM, hours 13 to
// 23 show as 1 to 11 PM, hours 0 to 11 stay as they are with AM (midnight
// shows as hour 0).
std::string report_time_text(const LocalTime& time);
std::string report_time_text();  // now, from the clock

}  // namespace zv
