#include "engine/core/date.h"

#include <cstdio>

#include "engine/core/engine.h"

namespace zv {

namespace {

constexpr std::array<std::string_view, 13> kMonthAbbreviations = {
    "   ", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<std::string_view, 13> kMonthNames = {
    " ",    "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

// Day number of 1 January 1901, the first day after the missing 29 February 1900.
constexpr int32_t kFirstDayOf1901 = 36528;

}  // namespace

std::string_view month_abbreviation(int month) {
  return (month >= 1 && month <= 12) ? kMonthAbbreviations[size_t(month)] : kMonthAbbreviations[0];
}

std::string_view month_name(int month) {
  return (month >= 1 && month <= 12) ? kMonthNames[size_t(month)] : kMonthNames[0];
}

bool is_leap_year(int year) {
  return year % 4 == 0 && year != 1900;
}

int days_in_month(int month, int year) {
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDaysPerMonth[size_t(month - 1)];
}

int32_t date_to_day(int month, int day, int year) {
  // Two-digit years belong to the 1900s.  A negative year is no year at all.
  if (year < 0) return -1;
  if (year < 100) year += 1900;
  if (year < 1801 || year > 2099) return -1;
  if (month < 1 || month > 12) return -1;
  if (day < 1 || day > days_in_month(month, year)) return -1;
  int32_t n = int32_t(year - 1801) * 1461 / 4 + kDaysBeforeMonth[size_t(month - 1)] + day;
  n += (year <= 1900) ? 3 : 2;
  if (month > 2 && is_leap_year(year)) ++n;
  return n;
}

bool is_valid_day(int32_t day_number) {
  return day_number >= kFirstDay && day_number <= kLastDay;
}

int day_to_date(int32_t n, CalendarDate& date) {
  date = CalendarDate{};
  if (!is_valid_day(n)) return -1;
  int32_t a = (n < kFirstDayOf1901) ? n - 4 : n - 3;
  int year = 1801 + 4 * int(a / 1461);
  int32_t r = a % 1461;
  if (r == 1460) {
    // Day 365 of the fourth, leap year of the cycle.
    date = CalendarDate{12, 31, year + 3};
    return 0;
  }
  year += int(r / 365);
  r %= 365;
  int month = 1;
  while (month < 12 && r >= days_in_month(month, year)) {
    r -= days_in_month(month, year);
    ++month;
  }
  date = CalendarDate{month, int(r) + 1, year};
  return 0;
}

CalendarDate day_to_date(int32_t day_number) {
  CalendarDate date;
  day_to_date(day_number, date);
  return date;
}

int32_t today_day_number() {
  LocalDate d = current_clock().date();
  return date_to_day(d.month, d.day, d.year);
}

void today() {
  push_long(today_day_number());
}

// The date of the error report: month, day and the year's last two digits.
// (Counting the year from 1900 would print 2026 as 126.)
std::string report_date_text(const LocalDate& date) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%2u/%02u/%02u", unsigned(date.month), unsigned(date.day),
                unsigned(date.year % 100));
  return buf;
}

std::string report_date_text() {
  return report_date_text(current_clock().date());
}

}  // namespace zv
