// The PDF destination (ZV_PRINTER=pdf:DIR): each print job becomes one PDF
// file in DIR, named by its report and the time the job ended,
// NAME-YYYYMMDD-HHMMSS.pdf (the clock of clock.h), "-2", "-3"... added when
// a job of the same name ended in the same second.  The file is made as
// new_file.h says: a reader sees the whole file or none, and no earlier PDF
// is overwritten.
#pragma once

#include <string>

#include "platform/printer.h"

namespace zv {

inline constexpr const char* kPdfPrefix = "pdf:";

// Saves a job as a PDF file in `dir` (pages laid out for the paper of this
// run).  Returns 0 or an errno value; `name` gets the file's name (without
// the folder), `detail` a few words on a failure.
int save_job_as_pdf(const std::string& dir, const PrintJob& job, std::string* name,
                    std::string* detail = nullptr);

// The file name a job gets before any "-2": NAME-YYYYMMDD-HHMMSS.pdf, with
// the name's characters other than letters, digits, "-" and "_" left out
// ("PRINT" when nothing is left).
std::string pdf_file_name(const std::string& report, int year, int month, int day, int hours,
                          int minutes, int seconds, const std::string& extension = ".pdf");
// The same at the time of the clock (clock.h).
std::string stamped_file_name(const std::string& report, const std::string& extension);

class PdfPrinter final : public GatheringPrinter {
 public:
  explicit PdfPrinter(std::string dir) : dir_(std::move(dir)) {}
  // A job still open at the end of the program is saved as well.
  ~PdfPrinter() override;
  PrintResult end_job() override;
  void discard_job() override;
  std::string notice() const override { return "Saved " + saved_; }
  const std::string& folder() const { return dir_; }
  // The name of the file the last job was saved as.
  const std::string& saved_file() const { return saved_; }
  std::string error_text() const override { return detail_; }

 private:
  std::string dir_;
  std::string saved_;
  std::string detail_;
};

}  // namespace zv
