// The CSV destination (ZV_PRINTER=csv:DIR): each print job becomes one CSV
// file in DIR, NAME-YYYYMMDD-HHMMSS.csv (named and made as a PDF of the
// job would be, pdf_printer.h), for a spreadsheet.  Each detail or total
// line that a report prints is one row, one column a field of the line in
// its order (a literal word of the line is a field too): texts in UTF-8
// with their trailing blanks cut, numbers as plain numbers, dates as
// YYYY-MM-DD.  Page headers and footers are not rows.  Fields are
// separated by commas and rows end CR LF; a text with a comma, a quote,
// a line end or a blank at either end is quoted, quotes doubled.
#pragma once

#include <string>
#include <vector>

#include "platform/printer.h"

namespace zv {

inline constexpr const char* kCsvPrefix = "csv:";

// One row as a line of the file (with its CR LF).
std::string csv_row(const std::vector<PrintCell>& row);

class CsvPrinter final : public Printer {
 public:
  explicit CsvPrinter(std::string dir) : dir_(std::move(dir)) {}
  ~CsvPrinter() override;
  // The printed bytes themselves go nowhere.
  PrintResult write(const uint8_t* data, size_t size) override;
  bool takes_rows() const override { return true; }
  void write_row(const std::vector<PrintCell>& row) override;
  PrintResult end_job() override;
  void discard_job() override;
  bool job_open() const override { return open_; }
  std::string notice() const override;
  std::string error_text() const override { return detail_; }
  const std::string& saved_file() const { return saved_; }

 private:
  void open_job();

  std::string dir_;
  std::string text_;
  size_t rows_ = 0;
  size_t saved_rows_ = 0;
  bool open_ = false;
  std::string saved_;
  std::string detail_;
};

}  // namespace zv
