// Reports: the statements open_report, print_line and close_report, and the
// pagination of printed output.
//
// A report is a report entry (0x2C) in a declaration table followed by its
// line entries (0x2D) and their field entries (report_entry.h).  Its
// run-time block in the data area holds the output handle and the number of
// lines printed on the current page below the header.  The report's
// line-count and page-count variables are ordinary program variables that
// the program may read and change between lines.
//
// Pagination.  With page length L, a header of h printed lines and a footer
// of f lines, every page has h + L + f printed lines:
//   - page header (not while a header is being printed): page count + 1,
//     line count := 1; the header's fields are filled and its text written;
//     line count := h + 1; lines on page := 0;
//   - page footer (not while a footer is being printed, nor without a
//     footer line): n := L - lines on page when L is not 0 and not smaller
//     than the lines on page, else 0; line count + n; the footer's fields
//     are filled; a carriage return, n line feeds and the footer text are
//     written; line count and lines on page + f;
//   - detail line of k printed lines: when L is not 0 and lines on page + k
//     would exceed L, the page footer and the next page header come first;
//     then the fields are filled, the text written, and line count and
//     lines on page + k.
// close_report prints the last footer, so the last page is filled out.
//
// Errors.  Every statement starts with the returned error at 0.  A write
// that fails sets it to the DOS error and that line (header, footer) is not
// counted; an output file that cannot be opened leaves the report on the
// printer with the DOS error set.  Printer and disk failures are first put
// to the user (critical_error.h, print_device.h).
#pragma once

#include "engine/core/operand.h"

namespace zv {

// Opens the report (operand of a report entry) unless it is open already:
// the output is the printer, or the file its device string names; the
// line count becomes 1, the page count 0, and the first page header is
// printed.
void open_report(Operand report);

// Prints a line.  The report's page header line starts a new page without a
// footer; its page footer line prints a page footer; any other line of it is
// a detail line with pagination.  The report is opened first when it is not
// open.  A line entry that belongs to no report has its fields filled and
// its text written straight to the printer; any operand that is not a line
// entry is converted to text and written to the printer the same way.
void print_line(Operand line);

// Closes the report if it is open: prints the page footer, closes the
// output (a file is closed; on the printer the print job ends), removes it
// from the open-files list and marks the run-time block not open.
void close_report(Operand report);

// Clears the engine's report state (the header and footer re-entrance
// flags); for tests.
void reset_report_state();

}  // namespace zv
