#include "platform/pdf_printer.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/clock.h"
#include "platform/paper.h"
#include "platform/pdf_writer.h"

namespace zv {
namespace {

constexpr int kMaxSameSecond = 1000;

// Gives `from` the name `to` unless `to` exists.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

void sync_folder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string pdf_file_name(const std::string& report, int year, int month, int day, int hours,
                          int minutes, int seconds) {
  std::string name;
  for (unsigned char c : report)
    if (std::isalnum(c) || c == '-' || c == '_') name += char(c);
  if (name.empty()) name = "PRINT";
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", year % 10000, month % 100,
                day % 100, hours % 100, minutes % 100, seconds % 100);
  return name + stamp + ".pdf";
}

int save_job_as_pdf(const std::string& dir, const PrintJob& job, std::string* name,
                    std::string* detail) {
  const Paper paper = current_paper();
  const int form = job.info.form_lines;
  PdfDocument doc;
  doc.title = job.info.name.empty() ? "PRINT" : job.info.name;
  doc.keep_pitch = form > 0 && form < 66;
  doc.sheet_lines = sheet_lines_for(form, label_lines_on(paper));
  doc.pages = lay_out_pages(job.sent, job.glyphs, doc.sheet_lines);

  const LocalDate d = current_clock().date();
  const LocalTime t = current_clock().time();
  const std::string base =
      pdf_file_name(job.info.name, d.year, d.month, d.day, t.hours, t.minutes, t.seconds);
  const std::string folder = dir.empty() ? "." : dir;

  const std::string temp = folder + "/." + base + "." + std::to_string(::getpid()) + ".tmp";
  int fd;
  do {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    if (detail) *detail = "cannot create a file in " + folder;
    return err;
  }
  int err = write_pdf(fd, doc, paper, detail);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return err;
  }
  const std::string stem = base.substr(0, base.size() - 4);
  for (int n = 1; n <= kMaxSameSecond; ++n) {
    const std::string file = n == 1 ? base : stem + "-" + std::to_string(n) + ".pdf";
    err = rename_no_replace(temp, folder + "/" + file);
    if (err == EEXIST) continue;
    if (err == 0) {
      sync_folder(folder);
      if (name) *name = file;
    }
    break;
  }
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

PdfPrinter::~PdfPrinter() {
  if (open_) end_job();
}

PrintResult PdfPrinter::write(const uint8_t* data, size_t size) {
  return write_text(data, data, size);
}

PrintResult PdfPrinter::write_text(const uint8_t* data, const uint8_t* glyphs, size_t size) {
  if (!open_) {
    start_job();
    open_ = true;
  }
  job_.sent.insert(job_.sent.end(), data, data + size);
  job_.glyphs.insert(job_.glyphs.end(), glyphs, glyphs + size);
  count(data, size);
  return PrintResult{0, size};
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
  job_ = PrintJob{};
  open_ = false;
  finish_job();
}

}  // namespace zv
