/*
 * Serves the local date, the time of day and an 18.2 Hz tick count from one current clock. While
 * g_clock is null, current_clock() hands out a function-local SystemClock; otherwise it returns
 * the object set_clock() was given, which stays the caller's. Date and time come from the wall
 * clock and can jump with it, whereas ticks come from the steady clock.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace zv {

namespace {

// PC timer rate: 1193182 / 65536 ticks a second (about 18.2).
constexpr uint64_t kTimerNumerator = 1193182;
constexpr uint64_t kTimerDenominator = 65536;

Clock* g_clock = nullptr;

void local_now(std::tm& tm, long& microseconds) {
  auto now = std::chrono::system_clock::now();
  auto since_epoch = now.time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  microseconds =
      long(std::chrono::duration_cast<std::chrono::microseconds>(since_epoch - secs).count());
  // The cast to seconds truncates towards zero, so a time before 1970 leaves a negative remainder
  // here.
  if (microseconds < 0) microseconds = 0;
  std::time_t t = std::time_t(secs.count());
  if (localtime_r(&t, &tm) == nullptr) tm = std::tm{};
}

}  // namespace

LocalDate SystemClock::date() {
  std::tm tm{};
  long us = 0;
  local_now(tm, us);
  return LocalDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

LocalTime SystemClock::time() {
  std::tm tm{};
  long us = 0;
  local_now(tm, us);
  // A leap second (tm_sec 60) is shown as the last hundredth of second 59.
  if (tm.tm_sec > 59) return LocalTime{tm.tm_hour, tm.tm_min, 59, 99};
  return LocalTime{tm.tm_hour, tm.tm_min, tm.tm_sec, int(us / 10000)};
}

uint32_t SystemClock::ticks() {
  // Fixed at the first call, so counting begins near 0 there and not at program start.
  static const auto start = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::steady_clock::now() - start;
  auto ns = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
  // ns * 1193182 would overflow after about 180 days; split the product.
  uint64_t secs = ns / 1000000000u;
  uint64_t rest = ns % 1000000000u;
  // For 3.9 s, 3 * 1193182 gives 54 ticks with remainder 40602; adding that to the 0.9 s part
  // makes 17 more, 71 in all. Dropping the remainder would give 70.
  uint64_t ticks =
      secs * kTimerNumerator / kTimerDenominator +
      (secs * kTimerNumerator % kTimerDenominator * 1000000000u + rest * kTimerNumerator) /
          (kTimerDenominator * 1000000000u);
  return uint32_t(ticks);
}

Clock& current_clock() {
  static SystemClock system;
  return g_clock ? *g_clock : system;
}

void set_clock(Clock* clock) {
  g_clock = clock;
}

}  // namespace zv
