// The text of a run-time error report, as the Program Halt window shows it
// and the dump file keeps it:
//
//   TAMBRIX Version 2.0 Release 2007-B <date> <time>\r\n
//   <where the error happened>\r\n
//   ERROR CODE:<code> <message>\r\n
//   DOS ERROR :<dos error> <dos message>\r\n
//
// and the code string of the error (the help topic of the error window).
#pragma once

#include <string>
#include <string_view>

namespace zv {

inline constexpr std::string_view kProductLine = "TAMBRIX";
inline constexpr std::string_view kVersionLine = "Version 2.0 Release 2007-B";

// The DOS-style error of the failing call, as the file layer left it.
struct DosErrorState {
  int error = 0;     // DOS error number, 0 = none
  int extended = 0;  // extended error (32: sharing violation)
};

struct FatalReport {
  std::string text;         // the whole report, CR LF line ends
  std::string code_string;  // 8 characters, blank padded ("47      ", "999     ", "1000    ")
  std::string message;      // the error's message
  int dos_error = 0;        // the DOS error as reported (after the rules below)
  std::string dos_message;
};

// The message of an error code: the table text for 0 to 64, the own message
// for 999, "** INTERNAL ERROR **" otherwise.
std::string fatal_message(int code, std::string_view own_message);

// The code string: the code in decimal for 0 to 64, except "999" for the
// DOS-type codes 1, 6, 7, 9-14 and 16-18; "999" for 999; "1000" for any
// other code; blank padded to 8 characters.
std::string error_code_string(int code);

// Builds the report for an error `code` raised with `where` (a file's full
// path, a statement's text...).  The DOS error rules:
//   - access denied (5) with extended error 32 is reported as 32 "SHARING
//     VIOLATION";
//   - a DOS error equal to the code is reported as 0 with an empty message;
//   - otherwise the table text for 0 to 18, "UNKNOWN DOS ERROR" above.
// `date_text` and `time_text` are the report's date and time texts.
FatalReport build_fatal_report(std::string_view where, int code, DosErrorState dos,
                               std::string_view own_message, std::string_view date_text,
                               std::string_view time_text);

}  // namespace zv
