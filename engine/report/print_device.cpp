/*
 * Sends report output either to the printer or to a file, told apart by the handle that
 * open_print_output gives out and the later calls take. Files are plain descriptors kept in one
 * list, which closing, the dump and open_print_files all consult. Device failures go to the user
 * as a retry prompt, and declining it counts as success for the caller; other file errors come
 * back as DOS error codes. Printer jobs can also fail after they are handed over, so writing to
 * the printer installs a poll that reports such failures during key waits.
 */
#include "engine/report/print_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <new>

#include "engine/core/dump_file.h"
#include "engine/core/error_state.h"
#include "engine/report/print_notice.h"
#include "engine/report/print_preview.h"
#include "engine/report/report_entry.h"
#include "engine/screen/key_bar.h"
#include "engine/screen/keyboard.h"
#include "engine/windows/critical_error.h"
#include "engine/windows/message_box.h"
#include "platform/platform.h"
#include "platform/printer.h"

namespace zv {
namespace {

// Lowest handle given to a print file; open_print_output moves lower descriptors up to it.
constexpr int kFirstFileHandle = 5;
// These two codes are for failures found here that have no errno to translate.
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosInsufficientMemory = 8;

struct OpenPrintFile {
  int fd;
  std::string path;
};

std::vector<OpenPrintFile>& open_list() {
  static std::vector<OpenPrintFile> list;
  return list;
}

bool g_source_added = false;

}  // namespace

void add_print_files_to_dump() {
  // Tells open_print_output that the source is in place, so that opening further files does not
  // add it again.
  g_source_added = true;
  add_dump_files_source([] {
    std::vector<DumpFileEntry> out;
    // The list is walked when the dump asks for it, not at registration, so files opened or closed
    // since then are reflected.
    for (const OpenPrintFile& f : open_list())
      out.push_back(DumpFileEntry{f.fd, DumpFileKind::kReport, ' ', f.path});
    return out;
  });
}

namespace {

bool names_printer(std::string name) {
  // One trailing colon is dropped and case is ignored, so "lpt1:" matches LPT1.
  if (!name.empty() && name.back() == ':') name.pop_back();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return name == "PRN" || name == "LPT1" || name == "LPT2" || name == "LPT3";
}

// Failures of a file write that are the device's, not the program's.
bool is_disk_failure(int err) {
  return err == ENOSPC || err == EDQUOT || err == EIO || err == EROFS || err == EFBIG;
}

// Asks the user about a failure; true: try again, false: go on as if it
// had worked.  Abort does not return.
bool ask_retry(const CriticalError& e) {
  return critical_error_prompt(e) == CriticalAnswer::kRetry;
}

// The prompt for a failing printer, with what the destination said.
CriticalError printer_failure() {
  CriticalError e = printer_error(kCritNotReady);
  e.detail = first_error_lines(printer().error_text(), 3, 37);
  e.help_topic = kPrinterErrorTopic;
  return e;
}

// Without glyphs the data bytes serve for both. A retry resumes after the bytes already taken: if
// 40 of 100 went out before the failure, the next call sends 60 from offset 40. When the user
// declines, the rest is dropped and the result is still 0.
int write_printer(const uint8_t* data, const uint8_t* glyphs, size_t size) {
  install_print_preview();
  set_key_wait_poll(poll_print_jobs);  // a job handed over may fail later
  size_t done = 0;
  while (done < size) {
    PrintResult r = printer().write_text(data + done, (glyphs ? glyphs : data) + done, size - done);
    done += r.written;
    if (r.ok()) break;
    if (!ask_retry(printer_failure())) break;
  }
  return 0;
}

int write_file(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    // A write that takes nothing sets no errno, so it is treated as a full disk; otherwise the
    // loop would act on a stale value.
    int err = n == 0 ? ENOSPC : errno;
    // An interrupted write is repeated without asking the user.
    if (err == EINTR) continue;
    // Errors that are not the device's go back to the caller with no prompt, even if part of the
    // data was written.
    if (!is_disk_failure(err)) return dos_error_from_errno(err);
    int type = err == EROFS ? kCritWriteProtected : kCritGeneralFailure;
    if (!ask_retry(disk_write_error(type))) break;
  }
  return 0;
}

}  // namespace

// Trailing blanks are not part of the name, and a printer name returns before any file is touched.
// For a file, existing contents are discarded on opening. Failures return kPrinterHandle together
// with a nonzero error, so the caller has to look at the error before using the handle.
PrintOpenResult open_print_output(std::string_view name_in) {
  std::string name(name_in);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (names_printer(name)) return {};

  std::error_code ec;
  // The full path is stored, so the listed name stays valid if the current directory changes
  // later.
  std::filesystem::path full = std::filesystem::absolute(name, ec);
  std::string path = ec ? name : full.lexically_normal().string();

  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return PrintOpenResult{kPrinterHandle, dos_error_from_errno(errno)};

  if (fd < kFirstFileHandle) {
    // Duplicates onto the first free descriptor from 5 up; a file opened as 3 may become 5. The
    // low descriptor is then closed either way.
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstFileHandle);
    // Saved at once because the close below may change errno.
    int err = errno;
    ::close(fd);
    if (high < 0) return PrintOpenResult{kPrinterHandle, dos_error_from_errno(err)};
    fd = high;
  }
  // Keeps file handles below kReportNotOpen, so that no open file can carry that value.
  if (fd >= kReportNotOpen) {
    ::close(fd);
    return PrintOpenResult{kPrinterHandle, kDosTooManyOpenFiles};
  }
  // A file that cannot be listed is closed again, since close_print_output only closes listed
  // handles.
  try {
    if (!g_source_added) add_print_files_to_dump();
    open_list().push_back(OpenPrintFile{fd, path});
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return PrintOpenResult{kPrinterHandle, kDosInsufficientMemory};
  }
  return PrintOpenResult{uint16_t(fd), 0};
}

int write_print_output(uint16_t handle, const uint8_t* data, const uint8_t* glyphs, size_t size) {
  // Returns before the printer is reached, so an empty write does not install the preview or the
  // poll.
  if (size == 0) return 0;
  if (handle == kPrinterHandle) return write_printer(data, glyphs, size);
  return write_file(handle, data, size);
}

bool printer_takes_rows() {
  return printer().takes_rows();
}

void write_print_row(const std::vector<PrintCell>& row) {
  set_key_wait_poll(poll_print_jobs);
  printer().write_row(row);
}

void poll_print_jobs() {
  // The flag stops a poll that arrives while a prompt is up from opening a second prompt over it.
  static bool busy = false;
  Printer* p = current_printer();
  if (busy || !p) return;
  busy = true;
  // Takes failures until none is left; each is either retried or dropped before the next is asked
  // for.
  while (std::optional<Printer::LateFailure> f = p->take_late_failure()) {
    CriticalError e = printer_error(kCritNotReady);
    e.detail = first_error_lines(f->error_text, 3, 37);
    e.help_topic = kPrinterErrorTopic;
    if (ask_retry(e))
      p->retry_failed();
    else
      p->drop_failed();
  }
  busy = false;
}

void describe_print_job(const std::string& name, int form_lines) {
  printer().describe_job(PrintJobInfo{name, form_lines});
}

void close_print_output(uint16_t handle) {
  if (handle == kPrinterHandle) {
    const bool job = printer().job_open();
    // With no job open there is nothing to end, and the notice on the screen stays as it is.
    if (!job) return;
    // A print command may take its time: the screen says so meanwhile.
    const SavedCells waiting = save_print_notice_area();
    draw_print_notice(kPrintingText);
    // Flushed now because end_job may block, and the notice would otherwise not show until it was
    // over.
    platform::platform().flush();
    while (true) {
      PrintResult r = printer().end_job();
      if (r.ok()) break;
      if (!ask_retry(printer_failure())) {
        // Declining the retry throws the job away, so it is no longer pending, and the screen is
        // put back without a new notice.
        printer().discard_job();
        restore_cells(waiting);
        return;
      }
    }
    // The waiting text has to go before the final notice is drawn, or this restore would wipe that
    // notice out.
    restore_cells(waiting);
    set_print_notice(printer().notice());
    show_print_notice(printer().notice());
    return;
  }
  auto& list = open_list();
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const OpenPrintFile& f) { return f.fd == int(handle); });
  if (it == list.end()) return;  // not a file this layer opened: leave it alone
  // Unlisted before closing, since the system may hand the same number to another file once it is
  // closed.
  list.erase(it);
  ::close(handle);
}

std::vector<std::string> open_print_files() {
  std::vector<std::string> out;
  for (const OpenPrintFile& f : open_list()) out.push_back(f.path);
  return out;
}

}  // namespace zv
