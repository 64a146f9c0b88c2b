// The clock of the machine: local calendar date, local time of day with
// hundredths of a second, and a timer tick count at 18.2 ticks a second
// (the rate of the PC timer, 1193182 / 65536 Hz) for the screen blanker.
//
// Everything that reads the date or the time goes through current_clock(),
// so that tests can put a FixedClock in place with set_clock().
#pragma once

#include <cstdint>

namespace zv {

struct LocalDate {
  int year = 0;   // full year, e.g. 1989
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};

struct LocalTime {
  int hours = 0;       // 0-23
  int minutes = 0;     // 0-59
  int seconds = 0;     // 0-59
  int hundredths = 0;  // 0-99
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDate date() = 0;
  virtual LocalTime time() = 0;
  // Timer ticks (18.2 a second) counted from an arbitrary start; wraps
  // around at 2^32.
  virtual uint32_t ticks() = 0;
};

// Reads the system's local date and time and a monotonic tick count.
class SystemClock final : public Clock {
 public:
  LocalDate date() override;
  LocalTime time() override;
  uint32_t ticks() override;
};

// A clock that shows what it is told; for tests.
class FixedClock final : public Clock {
 public:
  FixedClock() = default;
  FixedClock(LocalDate d, LocalTime t) : date_(d), time_(t) {}

  LocalDate date() override { return date_; }
  LocalTime time() override { return time_; }
  uint32_t ticks() override { return ticks_; }

  void set_date(LocalDate d) { date_ = d; }
  void set_time(LocalTime t) { time_ = t; }
  void set_ticks(uint32_t t) { ticks_ = t; }
  void advance_ticks(uint32_t n) { ticks_ += n; }

 private:
  LocalDate date_{1989, 6, 15};
  LocalTime time_{};
  uint32_t ticks_ = 0;
};

// The clock in use: the system clock unless set_clock() put another in place.
Clock& current_clock();

// Puts `clock` in place (not owned; it must outlive its use); nullptr goes
// back to the system clock.
void set_clock(Clock* clock);

}  // namespace zv
