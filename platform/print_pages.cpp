/*
 * Turns a job's bytes into sheet, line and column positions. One walk serves two uses:
 * lay_out_pages puts glyphs into lines of text, and SheetCounter only notes the last sheet that
 * got a character. The layout needs the whole job at once, while the counter carries its sheet and
 * line from one call to the next.
 */
#include "platform/print_pages.h"

#include <algorithm>

namespace zv {
namespace {

constexpr int kReportSheetLines = 66;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFormFeed = 0x0C;

// The one walk over a job's bytes that both the layout and the counter
// follow: `place(sheet, line, column, index)` for each character.
template <typename Place>
struct Carriage {
  int sheet_lines;
  Place place;
  int sheet = 0, line = 0, column = 0;

  void feed(std::span<const uint8_t> sent) {
    for (size_t i = 0; i < sent.size(); ++i) {
      switch (sent[i]) {
        case kCarriageReturn:
          column = 0;
          break;
        case kLineFeed:
          if (++line >= sheet_lines) {
            line = 0;
            ++sheet;
          }
          break;
        case kFormFeed:
          line = 0;
          column = 0;
          ++sheet;
          break;
        default:
          place(sheet, line, column, i);
          ++column;
      }
    }
  }
};

}  // namespace

int sheet_lines_for(int form_lines, int capacity) {
  if (form_lines <= 0 || form_lines >= kReportSheetLines) return kReportSheetLines;
  // Only whole forms count: 12-line labels with a capacity of 66 give 5 * 12 = 60 lines. A form
  // longer than the capacity still gets one form a sheet.
  return std::max(1, capacity / form_lines) * form_lines;
}

std::vector<PrintedPage> lay_out_pages(std::span<const uint8_t> sent,
                                       std::span<const uint8_t> glyphs, int sheet_lines) {
  std::vector<PrintedPage> pages;
  auto place = [&](int sheet, int line, int column, size_t i) {
    if (pages.size() <= size_t(sheet)) pages.resize(size_t(sheet) + 1);
    std::vector<std::string>& lines = pages[size_t(sheet)].lines;
    if (lines.size() <= size_t(line)) lines.resize(size_t(line) + 1);
    std::string& text = lines[size_t(line)];
    if (text.size() <= size_t(column)) text.resize(size_t(column) + 1, ' ');
    const uint8_t glyph = i < glyphs.size() ? glyphs[i] : sent[i];
    // A blank does not wipe out a character already there, so a line overprinted after a carriage
    // return keeps what the blanks pass over.
    if (glyph != ' ' || text[size_t(column)] == ' ') text[size_t(column)] = char(glyph);
  };
  Carriage<decltype(place)> carriage{std::max(1, sheet_lines), place};
  carriage.feed(sent);
  for (PrintedPage& p : pages) {
    // For a line of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
    // erased.
    for (std::string& l : p.lines) l.erase(l.find_last_not_of(' ') + 1);
    while (!p.lines.empty() && p.lines.back().empty()) p.lines.pop_back();
  }
  return pages;
}

void SheetCounter::feed(std::span<const uint8_t> bytes) {
  auto mark = [this](int sheet, int, int, size_t) {
    // The walk starts at sheet 0 on each call, hence the added sheet_. A form feed marks nothing:
    // "A" and a form feed count as one sheet.
    last_marked_sheet_ = std::max(last_marked_sheet_, sheet_ + sheet);
  };
  Carriage<decltype(mark)> carriage{sheet_lines_, mark, 0, line_, 0};
  carriage.feed(bytes);
  sheet_ += carriage.sheet;
  line_ = carriage.line;
}

}  // namespace zv
