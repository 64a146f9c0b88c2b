/*
 * Checks the text built for a fatal error and the two values returned beside it, the padded code
 * string and the message. The builder receives the program path, the error code, the DOS error
 * state, the own message and ready-made date and time texts, so no clock is involved. The code
 * picks the message and the code string, and the DOS state together with the code picks the last
 * line.
 */
#include "engine/core/fatal_report.h"

#include <gtest/gtest.h>

#include "engine/core/date.h"
#include "engine/core/time_value.h"

namespace zv {
namespace {

TEST(FatalReport, GoldenReportForARecordDeclarationError) {
  std::string date = report_date_text(LocalDate{1989, 12, 19});
  std::string time = report_time_text(LocalTime{15, 5, 30, 0});
  // The hour text is " 3:05 PM" with its padding blank, which is why two blanks stand before the 3
  // in the first line. The zero DOS error still prints its line, with an empty text.
  FatalReport r = build_fatal_report("/home/ann/sales/SALES.DAT", 47, {0, 0}, "", date, time);
  EXPECT_EQ(r.text,
            "TAMBRIX Version 2.0 Release 2007-B 12/19/89  3:05 PM\r\n"
            "/home/ann/sales/SALES.DAT\r\n"
            "ERROR CODE:47 INVALID RECORD DECLARATION\r\n"
            "DOS ERROR :0 \r\n");
  // The code string is padded with blanks to 8 characters.
  EXPECT_EQ(r.code_string, "47      ");
}

// The code string has three outcomes: the code itself, 999 for some codes that do have a table
// text, and 1000 for codes outside the table and 999. The report text still shows the real number:
// code 6 prints "ERROR CODE:6 INVALID HANDLE" while its code string is 999.
TEST(FatalReport, CodeStringAndMessage) {
  struct Case {
    int code;
    const char* code_string;
    const char* message;
  } cases[] = {
      {0, "0       ", ""},
      {1, "999     ", "INVALID FUNCTION NUMBER"},
      {2, "2       ", "FILE NOT FOUND"},
      {5, "5       ", "ACCESS DENIED"},
      {6, "999     ", "INVALID HANDLE"},
      {7, "999     ", "MEMORY CORRUPTED"},
      {8, "8       ", "INSUFFICIENT MEMORY"},
      {9, "999     ", "INVALID MEMORY BLOCK ADDRESS"},
      {14, "999     ", "UNKNOWN DOS ERROR"},
      {15, "15      ", "INVALID DRIVE"},
      {16, "999     ", "CAN'T DELETE CURRENT DIRECTORY"},
      {18, "999     ", "NO MORE FILES"},
      {19, "19      ", "MODULE NOT FOUND"},
      {64, "64      ", "SHARING VIOLATION"},
      {65, "1000    ", "** INTERNAL ERROR **"},
      {999, "999     ", "OUT OF PAPER"},
      {1002, "1000    ", "** INTERNAL ERROR **"},
      {-4, "1000    ", "** INTERNAL ERROR **"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FatalReport r = build_fatal_report("X", c.code, {}, "OUT OF PAPER", "1/01/90", " 0:00 AM");
    EXPECT_EQ(r.code_string, c.code_string);
    EXPECT_EQ(r.message, c.message);
    EXPECT_NE(r.text.find("ERROR CODE:" + std::to_string(c.code) + " " + c.message + "\r\n"),
              std::string::npos);
  }
}

// An extended error is looked at first, so {5, 32} prints 32 even for code 5. Next, a DOS error
// equal to the code prints as 0, since it would repeat the line above. Otherwise the number is
// printed, with a table text up to 18; 19 and 31 read as unknown although the table has texts for
// them.
TEST(FatalReport, DosErrorRules) {
  struct Case {
    int code;
    DosErrorState dos;
    const char* line;
  } cases[] = {
      {2, {2, 0}, "DOS ERROR :0 \r\n"},                      // equal to the code
      {36, {2, 0}, "DOS ERROR :2 FILE NOT FOUND\r\n"},       // a table text
      {36, {0, 0}, "DOS ERROR :0 \r\n"},                     // none
      {36, {5, 32}, "DOS ERROR :32 SHARING VIOLATION\r\n"},  // sharing refusal
      {5, {5, 32}, "DOS ERROR :32 SHARING VIOLATION\r\n"},   // beats the equal rule
      {36, {5, 0}, "DOS ERROR :5 ACCESS DENIED\r\n"},
      {36, {19, 0}, "DOS ERROR :19 UNKNOWN DOS ERROR\r\n"},
      {36, {31, 0}, "DOS ERROR :31 UNKNOWN DOS ERROR\r\n"},
      {36, {18, 0}, "DOS ERROR :18 NO MORE FILES\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.dos.error));
    FatalReport r = build_fatal_report("X", c.code, c.dos, "", "1/01/90", " 0:00 AM");
    // The sizes are unsigned, so a text shorter than the line would wrap the subtraction below and
    // make substr throw.
    ASSERT_GE(r.text.size(), std::string(c.line).size());
    EXPECT_EQ(r.text.substr(r.text.size() - std::string(c.line).size()), c.line);
  }
}

}  // namespace
}  // namespace zv
