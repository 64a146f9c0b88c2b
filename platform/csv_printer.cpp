/*
 * Gathers the rows of a print job as CSV text in memory and writes them out in one piece when the
 * job ends. The first write or row opens the job. A failed save leaves the gathered text and the
 * open state as they were, so the job can be ended again or discarded.
 */
#include "platform/csv_printer.h"

#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/new_file.h"
#include "platform/pdf_printer.h"

namespace zv {

std::string csv_row(const std::vector<PrintCell>& row) {
  std::string line;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) line += ',';
    const std::string text = platform::cp437_string_to_utf8(row[i].text);
    // A cell marked as a number stays bare whatever it holds, and so does an empty text. The text
    // 5" disk is quoted for its quote character and comes out as "5"" disk".
    const bool quote = !row[i].number && !text.empty() &&
                       (text.find_first_of(",\"\r\n") != std::string::npos || text.front() == ' ' ||
                        text.back() == ' ');
    if (!quote) {
      line += text;
      continue;
    }
    line += '"';
    for (char c : text) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

CsvPrinter::~CsvPrinter() {
  if (open_) end_job();
}

void CsvPrinter::open_job() {
  if (open_) return;
  start_job();
  open_ = true;
}

PrintResult CsvPrinter::write(const uint8_t* data, size_t size) {
  open_job();
  count(data, size);
  return PrintResult{0, size};
}

void CsvPrinter::write_row(const std::vector<PrintCell>& row) {
  open_job();
  text_ += csv_row(row);
  ++rows_;
}

PrintResult CsvPrinter::end_job() {
  if (!open_) return {};
  detail_.clear();
  std::string name;
  int err = create_new_file(
      dir_, stamped_file_name(job_info().name, ".csv"),
      [&](int fd) {
        size_t done = 0;
        while (done < text_.size()) {
          ssize_t n = ::write(fd, text_.data() + done, text_.size() - done);
          if (n < 0 && errno == EINTR) continue;
          // A write that returns 0 sets no errno, so it counts as a full disk instead of looping
          // forever.
          if (n <= 0) return n < 0 ? errno : ENOSPC;
          done += size_t(n);
        }
        return 0;
      },
      &name);
  if (err != 0) {
    detail_ = "cannot write a new file in " + (dir_.empty() ? std::string(".") : dir_);
    return PrintResult{err, 0};
  }
  saved_ = name;
  // Copied before discard_job() sets rows_ back to 0, because notice() reports the count
  // afterwards.
  saved_rows_ = rows_;
  discard_job();
  return {};
}

void CsvPrinter::discard_job() {
  text_.clear();
  rows_ = 0;
  open_ = false;
  finish_job();
}

std::string CsvPrinter::notice() const {
  return "Saved " + saved_ + " (" + std::to_string(saved_rows_) +
         (saved_rows_ == 1 ? " row)" : " rows)");
}

}  // namespace zv
