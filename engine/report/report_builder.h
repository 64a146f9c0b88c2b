// Writing reports into a declaration table: the report entry with its
// run-time block, and its lines with their text and fields, through the
// declaration builder (the entry layouts are in report_entry.h).
//
//   ReportBuilder rb(proc, "SUMMARY", {.page_length = 57, .line_count = LINE,
//                                      .page_count = PAGE});
//   ReportLine head(&proc);
//   head.raw("\n\n\r").at(28).literal("PRODUCT SALES").end_row();
//   rb.header(head);
//   ReportLine detail(&proc);
//   detail.at(1).string_field(ITM_DESCRIPTION, 20).at(28).picture_field(ITM_QTY, QTY_PIC)
//         .end_row();
//   Operand DETAIL = rb.line(detail);
//
// A line's text is composed left to right: at(column) pads the current
// printed row with blanks up to a 1-based print column (counted from the
// last line feed or carriage return), literal() places words, the field
// calls place blanks that the field entry covers, raw() adds bytes as they
// are (line ends), end_row() adds the row end.  The number of printed lines
// is the number of line feeds in the text unless set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/decl_builder.h"
#include "engine/core/operand.h"
#include "engine/report/report_entry.h"

namespace zv {

// The row end of the printed lines of this program: line feed, carriage
// return and one more carriage return.
inline constexpr std::string_view kReportRowEnd = "\n\r\r";

class ReportLine {
 public:
  // `table`, when given, is where picture_field() looks up the widths of
  // pictures declared in it.
  explicit ReportLine(const DeclBuilder* table = nullptr) : table_(table) {}

  struct Field {
    size_t at = 0;      // offset inside the line's text
    ReportField entry;  // its text offset is filled in when the line is built
    std::string name;   // name of a 0x1B / 0x1C variable (optional)
  };

  ReportLine& raw(std::string_view bytes);
  ReportLine& blanks(size_t n);
  // Pads with blanks up to the 1-based print column; nothing when the row
  // is already there or past it.
  ReportLine& at(int column);
  // A literal word: a string variable (0x1B) whose storage holds the text.
  ReportLine& literal(std::string_view text, std::string_view name = {});
  // A string field (0x2F): the source's text, cut or padded to `length`.
  ReportLine& string_field(Operand source, uint8_t length);
  // A picture field (0x30): the source formatted by the picture, `width`
  // display positions (0: the picture's own width, read from the table the
  // line was made with; a picture it does not hold throws
  // std::invalid_argument).
  ReportLine& picture_field(Operand source, Operand picture, uint8_t width = 0);
  // A picture-string variable in the text (0x1C), such as a total the
  // program accumulates; named so that the program can reach it.
  ReportLine& text_picture(Operand picture, uint8_t width, std::string_view name);
  // A string variable in the text (0x1B) of `length` blanks.
  ReportLine& text_string(uint8_t length, std::string_view name);
  ReportLine& end_row(std::string_view row_end = kReportRowEnd);
  ReportLine& printed_lines(uint16_t n);

  const std::vector<uint8_t>& text() const { return text_; }
  const std::vector<Field>& fields() const { return fields_; }
  uint16_t line_count() const;
  // The print column (1-based) at which the next byte lands.
  int column() const;

 private:
  std::vector<uint8_t> text_;
  std::vector<Field> fields_;
  std::optional<uint16_t> printed_lines_;
  const DeclBuilder* table_ = nullptr;
};

struct ReportOptions {
  uint8_t page_length = 0;
  Operand line_count = kNoOperand;
  Operand page_count = kNoOperand;
  Operand device = kNoOperand;  // a string naming the output file; none: the printer
};

class ReportBuilder {
 public:
  // Writes the report entry and reserves its run-time block (not open).
  ReportBuilder(DeclBuilder& b, std::string_view name, const ReportOptions& options);

  Operand report() const { return report_; }
  // A detail (or group, or total) line of this report.
  Operand line(const ReportLine& line, std::string_view name = {});
  // A line that becomes the report's page header or page footer.
  Operand header(const ReportLine& line, std::string_view name = {});
  Operand footer(const ReportLine& line, std::string_view name = {});

 private:
  DeclBuilder& b_;
  Operand report_;
};

// Adds a line entry and its field entries; `report` is kNoOperand for a line
// written straight to the printer.
Operand add_report_line(DeclBuilder& b, const ReportLine& line, Operand report,
                        std::string_view name = {});

// The width of the picture entry `picture` in the builder's table; 0 when it
// is not there.
uint8_t picture_width_in(const DeclBuilder& b, Operand picture);

}  // namespace zv
