/*
 * Packs a time of day into a single count of hundredths of a second and splits it again, while the
 * report text is built straight from the clock's parts.
 */
#include "engine/core/time_value.h"

#include <cstdio>

#include "engine/core/engine.h"

namespace zv {

int32_t time_to_value(int hours, int minutes, int seconds, int hundredths) {
  // Out-of-range parts would make a value that reads back as another time.
  if (hours < 0 || minutes < 0 || seconds < 0 || hundredths < 0) return -1;
  if (hours > 23 || minutes >= 60 || seconds >= 60 || hundredths >= 100) return -1;
  return int32_t(hours) * 360000 + int32_t(minutes) * 6000 + int32_t(seconds) * 100 + hundredths +
         1;
}

bool is_valid_time(int32_t value) {
  return value >= kFirstTime && value <= kLastTime;
}

int value_to_time(int32_t value, TimeOfDay& time) {
  time = TimeOfDay{};
  if (!is_valid_time(value)) return -1;
  // Taking off the 1 first lets the divisions come out even: 4530001 becomes 4530000, which is 12
  // hours and 35 minutes.
  int32_t a = value - 1;
  time.hours = int(a / 360000);
  time.minutes = int(a % 360000 / 6000);
  time.seconds = int(a % 6000 / 100);
  time.hundredths = int(a % 100);
  return 0;
}

// An invalid value comes back with all parts 0, the same as midnight.
TimeOfDay value_to_time(int32_t value) {
  TimeOfDay time;
  value_to_time(value, time);
  return time;
}

int32_t clock_time_value() {
  LocalTime t = current_clock().time();
  return time_to_value(t.hours, t.minutes, t.seconds, t.hundredths);
}

void clock_time() {
  push_long(clock_time_value());
}

std::string report_time_text(const LocalTime& time) {
  int hour = time.hours;
  const char* half = "AM";
  if (hour >= 12) {
    half = "PM";
    // 12 stays 12, while 15 becomes 3.
    if (hour > 12) hour -= 12;
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%2d:%02d %s", hour, time.minutes, half);
  return buf;
}

std::string report_time_text() {
  return report_time_text(current_clock().time());
}

}  // namespace zv
