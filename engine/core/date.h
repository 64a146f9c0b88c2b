// Dates as day numbers.
//
// A date is stored as a LONG day number: day 4 is 1 January 1801 (day 0
// would be 28 December 1800) and day 109211 is 31 December 2099, the last
// valid day.  0 means no date.  Over that range a year is a leap year when
// it is divisible by 4, except 1900.
//
// Invalid dates never raise errors: the conversions give -1 (or zero parts)
// and their callers show blanks or store 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace zv {

constexpr int32_t kFirstDay = 4;      // 1 January 1801
constexpr int32_t kLastDay = 109211;  // 31 December 2099

struct CalendarDate {
  int month = 0;  // 1-12, 0 for an invalid day number
  int day = 0;    // 1-31
  int year = 0;   // full year, 1801-2099
};

// Calendar tables, indexed by month - 1.
inline constexpr std::array<int, 12> kDaysPerMonth = {31, 28, 31, 30, 31, 30,
                                                      31, 31, 30, 31, 30, 31};
inline constexpr std::array<int, 12> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                         181, 212, 243, 273, 304, 334};

// Month names, indexed by month 1-12; index 0 (three blanks / one blank) is
// what an invalid date shows.  Out-of-range indexes give index 0.
std::string_view month_abbreviation(int month);  // "JAN" .. "DEC", index 0 "   "
std::string_view month_name(int month);          // "January" .. "December", index 0 " "

// Leap rule of the calendar range: divisible by 4, except 1900.
bool is_leap_year(int year);

// Days of `month` (1-12) in `year`, February by the leap rule; 0 for a bad month.
int days_in_month(int month, int year);

// Day number of a date, or -1 when the date is invalid.  A year below 100
// is taken as 1900 + year; otherwise the year must lie from 1801 to 2099.
int32_t date_to_day(int month, int day, int year);

// Splits a day number into month, day and year.  Returns 0, or -1 (and all
// parts 0) for an invalid day number.
int day_to_date(int32_t day_number, CalendarDate& date);
CalendarDate day_to_date(int32_t day_number);

bool is_valid_day(int32_t day_number);

// Today's day number from the clock (-1 outside the calendar range).
int32_t today_day_number();

// The `today` statement: pushes today's day number on the long stack.
void today();

// The date text of the run-time error report: "%2u/%02u/%02u" of month, day
// and the year's last two digits (12/19/89, 12/20/26).
std::string report_date_text(const LocalDate& date);
std::string report_date_text();  // today, from the clock

}  // namespace zv
