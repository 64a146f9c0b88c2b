// Printed pages: the bytes of one print job laid out as a line printer
// puts them on paper, for the destinations that draw pages themselves (the
// PDF file, the preview window) and for the page count after a print.
//
// The printer model: a carriage return (0x0D) moves back to the first
// column; a line feed (0x0A) moves down one line and keeps the column, as a
// printer's does; a form feed (0x0C) starts the next sheet; every other
// byte is a character put at the current place, which then moves one column
// right (a later character over a blank one wins; over a character it
// replaces it, as an overstrike would show the last one).  A sheet holds
// `sheet_lines` lines; the line after the last one of a sheet is the first
// of the next.  Sheets with nothing on them at the end of the job are not
// part of it.
//
// Each character keeps two bytes: the byte that was sent and the glyph that
// a drawn page shows for it (see PrintJob: a control byte of a field's value
// is sent as a blank but drawn as its code page 437 picture).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zv {

// The lines of a sheet as it is printed (in an 80 x 66 report, 66 lines of
// at most 80 characters), code page 437; trailing blanks are cut.
struct PrintedPage {
  std::vector<std::string> lines;  // the glyphs drawn, one string a line
};

// The lines on one sheet of paper for a job whose report pages (forms) are
// `form_lines` long: 66 for a report of 66-line pages (or an unknown one,
// 0), and for shorter forms such as labels as many whole forms as fit in
// `capacity` lines, so that no form is cut at the foot of a sheet.
int sheet_lines_for(int form_lines, int capacity);

// Lays out `glyphs` (the drawn bytes; the same length as the sent bytes
// `sent`, which steer the layout) into sheets of `sheet_lines` lines.
std::vector<PrintedPage> lay_out_pages(std::span<const uint8_t> sent,
                                       std::span<const uint8_t> glyphs, int sheet_lines);

// Counts the sheets that bytes fill, fed in pieces as a job is written.
class SheetCounter {
 public:
  explicit SheetCounter(int sheet_lines = 66) : sheet_lines_(sheet_lines) {}
  void set_sheet_lines(int n) { sheet_lines_ = n > 0 ? n : 66; }
  void feed(std::span<const uint8_t> bytes);
  // The sheets with something on them, up to the last one that has.
  int sheets() const { return last_marked_sheet_ + 1; }
  void clear() { *this = SheetCounter(sheet_lines_); }

 private:
  int sheet_lines_;
  int sheet_ = 0;
  int line_ = 0;
  int last_marked_sheet_ = -1;
};

}  // namespace zv
