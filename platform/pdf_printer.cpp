/*
 * Turns a gathered print job into a PDF file and builds the time-stamped names that the CSV
 * destination uses too. The form length and the paper decide the lines per sheet, the job is laid
 * out into pages, and drawing happens inside the callback of create_new_file(). The job is
 * discarded only after a successful save, so a failed one can be ended again.
 */
#include "platform/pdf_printer.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/clock.h"
#include "platform/new_file.h"
#include "platform/paper.h"
#include "platform/pdf_writer.h"

namespace zv {
namespace {}  // namespace

std::string stamped_file_name(const std::string& report, const std::string& extension) {
  const LocalDate d = current_clock().date();
  const LocalTime t = current_clock().time();
  return pdf_file_name(report, d.year, d.month, d.day, t.hours, t.minutes, t.seconds, extension);
}

std::string pdf_file_name(const std::string& report, int year, int month, int day, int hours,
                          int minutes, int seconds, const std::string& extension) {
  std::string name;
  // The unsigned type matters: isalnum() is undefined for negative values. "A/R 12" becomes
  // "AR12".
  for (unsigned char c : report)
    if (std::isalnum(c) || c == '-' || c == '_') name += char(c);
  if (name.empty()) name = "PRINT";
  char stamp[32];
  // The remainders hold each field to its width, so the stamp fits the buffer: 5 March 2031,
  // 14:07:09 gives -20310305-140709.
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", year % 10000, month % 100,
                day % 100, hours % 100, minutes % 100, seconds % 100);
  return name + stamp + extension;
}

int save_job_as_pdf(const std::string& dir, const PrintJob& job, std::string* name,
                    std::string* detail) {
  const Paper paper = current_paper();
  const int form = job.info.form_lines;
  PdfDocument doc;
  doc.title = job.info.name.empty() ? "PRINT" : job.info.name;
  // Forms of 1 to 65 lines keep the label pitch; 0 or 66 and more are scaled to fill the sheet.
  doc.keep_pitch = form > 0 && form < 66;
  doc.sheet_lines = sheet_lines_for(form, label_lines_on(paper));
  doc.pages = lay_out_pages(job.sent, job.glyphs, doc.sheet_lines);

  const std::string base = stamped_file_name(job.info.name, ".pdf");
  int err = create_new_file(
      dir, base, [&](int fd) { return write_pdf(fd, doc, paper, detail); }, name);
  // A text already set by write_pdf() is more exact and stays. This relies on the caller passing
  // an empty string, as end_job() does by clearing detail_.
  if (err != 0 && detail && detail->empty())
    *detail = "cannot write a new file in " + (dir.empty() ? std::string(".") : dir);
  return err;
}

PdfPrinter::~PdfPrinter() {
  if (open_) end_job();
}

PrintResult PdfPrinter::end_job() {
  if (!open_) return {};
  job_.info = job_info();
  std::string name;
  detail_.clear();
  int err = save_job_as_pdf(dir_, job_, &name, &detail_);
  if (err != 0) return PrintResult{err, 0};
  saved_ = name;
  discard_job();
  return {};
}

void PdfPrinter::discard_job() {
  forget_job();
  finish_job();
}

}  // namespace zv
