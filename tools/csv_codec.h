// Text forms of the data tools: CSV rows (read and written as RFC 4180
// describes them: comma separated, fields with a comma, quote, CR or LF in
// double quotes, a quote doubled inside them, lines ended by LF or CRLF) and
// JSON strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::tools {

// Reads CSV text one record at a time.  A quoted field may span lines, so a
// record's line number is the line it starts on.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}
  // The next record, or nothing at the end of the text.  A malformed record
  // (a quote inside an unquoted field, text after a closing quote, a quoted
  // field that never closes) sets error() and is skipped up to the end of
  // its line; reading goes on with the next record.
  std::optional<std::vector<std::string>> next();
  // Line (from 1) on which the record last returned by next() started.
  int line() const { return record_line_; }
  // How much of the text has been read.
  size_t offset() const { return pos_; }
  // Why the last record was malformed; empty when it was not.
  const std::string& error() const { return error_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  int record_line_ = 0;
  std::string error_;
};

// One CSV field as written: quoted when it has to be.
std::string csv_field(std::string_view value);
// A record of fields joined by commas, ended by CRLF.
std::string csv_record(const std::vector<std::string>& fields);

// A JSON string literal of UTF-8 text: quotes, backslashes and control
// characters escaped.
std::string json_string(std::string_view utf8);

// Text from a file made fit for a message: control bytes shown escaped
// (\n, \r, \t, \xNN for the others), everything else unchanged.
std::string shown(std::string_view text);

}  // namespace zv::tools
