/*
 * Groups printed bytes into jobs and delivers them to a file, a command or a gathering
 * destination. The first write of a job calls start_job, count follows the bytes for the page
 * count, and finish_job lets the next job be described. FilePrinter writes bytes as they arrive;
 * CommandPrinter keeps the converted job and at its end runs the command on a worker thread, which
 * gets copies of the command and the job, so the printer's own members stay with the calling
 * thread. make_printer picks the sink from a setting, and one slot holds the printer in use.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/cp437.h"
#include "platform/csv_printer.h"
#include "platform/pdf_printer.h"
#include "platform/preview_printer.h"

extern char** environ;

namespace zv {
namespace {

// Writes all of [data, data + size) to fd; `written` tells how far it got.
PrintResult write_all(int fd, const uint8_t* data, size_t size) {
  PrintResult r;
  // An interrupted or short write just leads to another round. On failure `written` still holds
  // the exact count, so the caller can go on from there.
  while (r.written < size) {
    ssize_t n = ::write(fd, data + r.written, size - r.written);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = errno;
      return r;
    }
    if (n == 0) {
      // A write that takes nothing without an error would otherwise repeat forever, so it is
      // turned into EIO.
      r.error = EIO;
      return r;
    }
    r.written += size_t(n);
  }
  return r;
}

// Blocks SIGPIPE while writing into a pipe whose reader may have gone, and
// swallows the signal such a write raises, so that a command that stops
// reading gives EPIPE instead of ending the program.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    // A SIGPIPE that was pending before this object existed is not ours to swallow; the destructor
    // then leaves it pending.
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    // The mask is that of the calling thread alone, so the object must be destroyed on the thread
    // that made it.
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
  }
  ~SigpipeBlock() {
    if (!blocked_) return;
    if (!was_pending_) {
      // The signal has to be drained before the old mask comes back, or it would be delivered at
      // that moment. The zero timeout makes sigtimedwait return at once when none is left.
      timespec zero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
  bool blocked_ = false;
};

std::unique_ptr<Printer>& printer_slot() {
  // Being static, the printer is destroyed at normal program end, and its destructor then deals
  // with a job still open.
  static std::unique_ptr<Printer> p;
  return p;
}

}  // namespace

// ---- the job's bookkeeping --------------------------------------------------

void Printer::describe_job(const PrintJobInfo& info) {
  if (described_) return;
  described_ = true;
  info_ = info;
  sheets_.set_sheet_lines(sheet_lines_for(info.form_lines, 66));
}

void Printer::start_job() {
  // Without a description, the name and form length of the job before would still be in place.
  if (!described_) {
    info_ = {};
    sheets_.set_sheet_lines(66);
  }
  // The count is cleared when a job starts, not when it ends, so that notice() can still tell the
  // pages of the job just finished.
  sheets_.clear();
}

std::string Printer::pages_text() const {
  const int n = sheets_.sheets();
  return std::to_string(n) + (n == 1 ? " page" : " pages");
}

std::string print_text_in(PrintCharset charset, const uint8_t* data, size_t size,
                          std::vector<size_t>* ends) {
  std::string out;
  if (ends) ends->clear();
  if (charset == PrintCharset::kCp437) {
    out.assign(reinterpret_cast<const char*>(data), size);
    if (ends)
      for (size_t i = 0; i < size; ++i) ends->push_back(i + 1);
    return out;
  }
  out.reserve(size + size / 4);
  for (size_t i = 0; i < size; ++i) {
    // Control bytes stay what they are: line ends, form feeds.
    if (data[i] < 0x20 || data[i] == 0x7F)
      out += char(data[i]);
    else
      out += platform::cp437_to_utf8(data[i]);
    if (ends) ends->push_back(out.size());
  }
  return out;
}

namespace {

// Writes text of `charset` to fd; `written` counts the source bytes whose
// output went out whole.
PrintResult write_in(PrintCharset charset, int fd, const uint8_t* data, size_t size) {
  if (charset == PrintCharset::kCp437) return write_all(fd, data, size);
  std::vector<size_t> ends;
  std::string text = print_text_in(charset, data, size, &ends);
  PrintResult r = write_all(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const size_t out = r.written;
  // Turns output bytes back into source bytes. With ends {1, 3, 4} and 2 bytes out, upper_bound
  // stops at the 3, so the result is 1: the second character went out only in part and is not
  // counted.
  r.written = size_t(std::upper_bound(ends.begin(), ends.end(), out) - ends.begin());
  return r;
}

}  // namespace

// ---- GatheringPrinter --------------------------------------------------------

PrintResult GatheringPrinter::write_text(const uint8_t* data, const uint8_t* glyphs, size_t size) {
  if (!open_) {
    start_job();
    open_ = true;
  }
  job_.sent.insert(job_.sent.end(), data, data + size);
  job_.glyphs.insert(job_.glyphs.end(), glyphs, glyphs + size);
  count(data, size);
  return PrintResult{0, size};
}

// ---- FilePrinter ------------------------------------------------------------

FilePrinter::FilePrinter(std::string path, PrintCharset charset, bool own_file)
    : path_(std::move(path)), charset_(charset), own_file_(own_file) {}

FilePrinter::~FilePrinter() {
  if (fd_ >= 0) ::close(fd_);
}

PrintResult FilePrinter::write(const uint8_t* data, size_t size) {
  if (fd_ < 0) {
    int fd;
    do {
      fd = ::open(
          path_.c_str(),
          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | (own_file_ ? O_NOFOLLOW : 0),
          0666);
    } while (fd < 0 && errno == EINTR);
    // No job starts when the open fails, so the next write tries to open the file again.
    if (fd < 0) return failed(errno);
    fd_ = fd;
    start_job();
  }
  PrintResult r = write_in(charset_, fd_, data, size);
  count(data, r.written);
  // Called only to set the error text. r itself is returned because it holds the bytes already
  // written, which the result of failed() gives as 0.
  if (!r.ok()) failed(r.error);
  return r;
}

PrintResult FilePrinter::end_job() {
  if (fd_ < 0) return {};
  int fd = fd_;
  // Cleared before the close, so that a repeated end_job finds no open job and succeeds instead of
  // closing the same number twice.
  fd_ = -1;
  finish_job();
  // A close that fails here reports a write the kernel could not finish;
  // the bytes it took are gone either way, so the job counts as ended.
  if (::close(fd) != 0 && errno != EINTR) return failed(errno);
  return {};
}

PrintResult FilePrinter::failed(int error) {
  error_text_ = path_ + ": " + std::strerror(error);
  return PrintResult{error, 0};
}

void FilePrinter::discard_job() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  finish_job();
}

// ---- CommandPrinter ---------------------------------------------------------

CommandPrinter::CommandPrinter(std::string command, PrintCharset charset)
    : command_(std::move(command)), charset_(charset) {}

CommandPrinter::~CommandPrinter() {
  // Runs on this thread and not through start(), since no one could collect a late result any
  // more. A job waiting in failed_ is not run again.
  if (open_) run_print_command(command_, job_);
  for (Run& r : running_) r.result.wait();
}

PrintResult CommandPrinter::write(const uint8_t* data, size_t size) {
  if (!open_) start_job();
  std::string text = print_text_in(charset_, data, size);
  // The job is kept already converted, so a retry or a background run passes the bytes on as they
  // are. The count and the result below are still in source bytes.
  job_.insert(job_.end(), text.begin(), text.end());
  open_ = true;
  count(data, size);
  return PrintResult{0, size};
}

std::optional<PrintCommandResult> CommandPrinter::start(std::vector<uint8_t> job) {
  Run run{std::move(job), {}};
  // The worker gets its own copy of the job. run.job stays behind for a retry, and moving `run`
  // into running_ cannot disturb the command.
  run.result = std::async(std::launch::async, [command = command_, input = run.job] {
    return run_print_command(command, input);
  });
  if (run.result.wait_for(std::chrono::milliseconds(kHandOverMs)) == std::future_status::ready)
    return run.result.get();
  running_.push_back(std::move(run));
  return std::nullopt;
}

PrintResult CommandPrinter::end_job() {
  if (!open_) return {};
  // start() receives a copy, so job_ is still whole if the command fails at once and end_job is
  // called again.
  std::optional<PrintCommandResult> r = start(job_);
  if (r && r->error != 0) {
    error_text_ = std::move(r->error_output);
    return PrintResult{r->error, 0};
  }
  // With no result yet the command is still running, and the text of an earlier failure is left
  // alone.
  if (r) error_text_.clear();
  discard_job();
  return {};
}

std::optional<Printer::LateFailure> CommandPrinter::take_late_failure() {
  // One failure is dealt with at a time: until retry_failed() or drop_failed() empties failed_,
  // later ones wait in running_.
  if (failed_) return std::nullopt;
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
    PrintCommandResult r = it->result.get();
    std::vector<uint8_t> job = std::move(it->job);
    running_.erase(it);
    // The erase has made `it` invalid, so after a run that succeeded the search starts afresh from
    // the front.
    if (r.error == 0) return take_late_failure();
    error_text_ = r.error_output;
    failed_ = std::move(job);
    return LateFailure{r.error, std::move(r.error_output)};
  }
  return std::nullopt;
}

void CommandPrinter::retry_failed() {
  if (!failed_) return;
  std::vector<uint8_t> job = std::move(*failed_);
  failed_.reset();
  std::optional<PrintCommandResult> r = start(job);
  if (r && r->error != 0) {
    // Failed again at once: it stays the late failure, reported as such.
    Run done{std::move(job), {}};
    // The result has been taken out of its future already, so it is put into a new one that is
    // ready at once. The next take_late_failure() then finds it like any other finished run.
    std::promise<PrintCommandResult> p;
    p.set_value(std::move(*r));
    done.result = p.get_future();
    running_.push_back(std::move(done));
  }
}

void CommandPrinter::drop_failed() {
  failed_.reset();
}

void CommandPrinter::discard_job() {
  // end_job comes here after a success too. Only the job being gathered is dropped; background
  // runs and a failed job keep their own bytes.
  job_.clear();
  job_.shrink_to_fit();
  open_ = false;
  finish_job();
}

namespace {

constexpr size_t kErrorOutputLimit = 4096;

// Feeds `input` to fd `in` and collects fd `err` until both are done; the
// command cannot stall on a full error pipe while it is being fed.
int feed_and_collect(int in, int err, const std::vector<uint8_t>& input, std::string& output) {
  size_t done = 0;
  int write_error = 0;
  // With nothing to send, closing the pipe at once gives the command its end of input.
  if (input.empty()) {
    ::close(in);
    in = -1;
  }
  while (in >= 0 || err >= 0) {
    // poll ignores a negative descriptor, so a side that is done simply drops out. The wait has no
    // time limit: it lasts until the input is closed and the error pipe reaches its end, which
    // takes every holder of its write end to close it.
    pollfd fds[2] = {{in, POLLOUT, 0}, {err, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      write_error = errno;
      break;
    }
    if (in >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // The caller made this end non-blocking, so a write takes what fits and returns to poll. A
      // blocking write could wait on a command that is itself waiting for its error pipe to be
      // read. When the reader is gone the write gives EPIPE, which ends the feeding but not the
      // collecting.
      ssize_t n = ::write(in, input.data() + done, input.size() - done);
      if (n > 0) done += size_t(n);
      if (n < 0 && errno != EINTR && errno != EAGAIN) write_error = errno;
      if (done == input.size() || write_error != 0) {
        ::close(in);
        in = -1;
      }
    }
    if (err >= 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) {
      char buf[1024];
      ssize_t n = ::read(err, buf, sizeof buf);
      if (n > 0) {
        // Output past the limit is still read, only not kept; otherwise the pipe would fill and
        // the command would stall.
        if (output.size() < kErrorOutputLimit)
          output.append(buf, std::min(size_t(n), kErrorOutputLimit - output.size()));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(err);
        err = -1;
      }
    }
  }
  if (in >= 0) ::close(in);
  if (err >= 0) ::close(err);
  return write_error;
}

}  // namespace

PrintCommandResult run_print_command(const std::string& command,
                                     const std::vector<uint8_t>& input) {
  PrintCommandResult result;
  int in[2], err[2];
  // Close-on-exec keeps these four descriptors out of the command; the copies that dup2 makes as
  // its 0 and 2 stay open.
  if (::pipe2(in, O_CLOEXEC) != 0) return {errno, {}};
  if (::pipe2(err, O_CLOEXEC) != 0) {
    result.error = errno;
    ::close(in[0]);
    ::close(in[1]);
    return result;
  }
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  // The child starts with default signal dispositions and an empty mask,
  // whatever the engine has set up for itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // argv takes pointers to writable characters, hence the local copies of the command and the
  // shell's words.
  std::string cmd = command;
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, cmd.data(), nullptr};
  pid_t pid = -1;
  int spawn_error = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies of in[0] and err[1], so ours are closed next. While we held
  // err[1], the error pipe would never reach its end; while we held in[0], a command that had quit
  // would not show up as EPIPE.
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(err[1]);
  if (spawn_error != 0) {
    ::close(in[1]);
    ::close(err[0]);
    return {spawn_error, {}};
  }

  int write_error = 0;
  {
    // The block covers just the feeding, and the thread's mask is back before the wait for the
    // command.
    SigpipeBlock block;
    write_error = feed_and_collect(in[1], err[0], input, result.error_output);
  }

  // A command that quits early with status 1 gives EIO even if the feeding met EPIPE. One that
  // stops reading but exits with 0 gives the EPIPE, as the job was not taken whole.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = errno;
      return result;
    }
  }
  // A command that failed may have quit before it read the job: its failure
  // is the error, not the broken pipe that it left behind.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    result.error = EIO;
  else
    result.error = write_error;
  return result;
}

std::vector<std::string> first_error_lines(const std::string& output, size_t lines, size_t width) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < output.size() && out.size() < lines) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    at = end + 1;
    // Control characters of the command's output never reach the screen.
    for (char& c : line)
      if (uint8_t(c) < 0x20 || c == 0x7F) c = ' ';
    // For a line of blanks find_first_not_of gives npos, which min cuts to the line's length, so
    // the line becomes empty and is left out.
    line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
    line.erase(line.find_last_not_of(' ') + 1);
    // A long line goes on on the next at its last blank that fits (a word
    // longer than the width is cut), so that the message is read whole.
    while (!line.empty() && out.size() < lines) {
      size_t take = line.size();
      if (take > width) {
        // The search may hit a blank at index `width` itself, since the text before it fits
        // exactly. "lp: no such printer" at width 11 gives "lp: no such" and "printer"; at width
        // 10 it gives "lp: no", "such" and "printer".
        const size_t blank = width == 0 ? std::string::npos : line.rfind(' ', width);
        take = blank == std::string::npos || blank == 0 ? width : blank;
      }
      out.push_back(line.substr(0, take));
      out.back().erase(out.back().find_last_not_of(' ') + 1);
      line.erase(0, take);
      line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
    }
  }
  return out;
}

// ---- choosing the sink ------------------------------------------------------

namespace {

// An unset or unknown name gives no value rather than a default, because the default depends on
// the sink chosen later.
std::optional<PrintCharset> charset_named(const char* name) {
  if (!name || !*name) return std::nullopt;
  if (strcasecmp(name, "cp437") == 0 || strcasecmp(name, "ibm437") == 0)
    return PrintCharset::kCp437;
  if (strcasecmp(name, "utf-8") == 0 || strcasecmp(name, "utf8") == 0) return PrintCharset::kUtf8;
  return std::nullopt;
}

// A file, a device or a command: the sinks that get text.
std::unique_ptr<Printer> make_text_printer(const std::string& s,
                                           std::optional<PrintCharset> charset) {
  const PrintCharset file_charset = charset.value_or(PrintCharset::kCp437);
  if (s.empty()) return std::make_unique<FilePrinter>(kDefaultPrinterFile, file_charset, true);
  if (s[0] == '|') {
    // Blanks after the bar are skipped: "| lp" runs "lp".
    size_t start = s.find_first_not_of(" \t", 1);
    // A "|" with no command behind it cannot print anywhere; it falls back
    // to the default file rather than silently dropping the output.
    if (start == std::string::npos)
      return std::make_unique<FilePrinter>(kDefaultPrinterFile, file_charset, true);
    return std::make_unique<CommandPrinter>(s.substr(start), charset.value_or(PrintCharset::kUtf8));
  }
  return std::make_unique<FilePrinter>(s, file_charset);
}

}  // namespace

std::unique_ptr<Printer> make_printer(const char* setting, const char* charset_setting) {
  std::string s = setting ? setting : "";
  const std::optional<PrintCharset> charset = charset_named(charset_setting);
  if (s.rfind(kCsvPrefix, 0) == 0) {
    std::string dir = s.substr(std::string_view(kCsvPrefix).size());
    return std::make_unique<CsvPrinter>(dir.empty() ? "." : dir);
  }
  if (s.rfind(kPdfPrefix, 0) == 0) {
    std::string dir = s.substr(std::string_view(kPdfPrefix).size());
    return std::make_unique<PdfPrinter>(dir.empty() ? "." : dir);
  }
  if (s == kPreviewSetting || s.rfind(std::string(kPreviewSetting) + ":", 0) == 0) {
    // "preview:|lp" gives "|lp", the text after the colon. Plain "preview" has no colon to skip
    // and gives an empty string, which selects the default file.
    std::string dest = s.size() > std::string_view(kPreviewSetting).size()
                           ? s.substr(std::string_view(kPreviewSetting).size() + 1)
                           : std::string();
    // A preview of a preview is the same preview.
    if (dest == kPreviewSetting || dest.rfind(std::string(kPreviewSetting) + ":", 0) == 0)
      dest.clear();
    // Only a PDF destination goes back through make_printer. The preview prefix has been cleared
    // by now, so this goes one level deep at most.
    std::unique_ptr<Printer> inner = dest.rfind(kPdfPrefix, 0) == 0
                                         ? make_printer(dest.c_str(), charset_setting)
                                         : make_text_printer(dest, charset);
    return std::make_unique<PreviewPrinter>(std::move(inner));
  }
  return make_text_printer(s, charset);
}

Printer& printer() {
  auto& p = printer_slot();
  // The environment is read only while the slot is empty, so a later change of the variables has
  // no effect on a printer already made.
  if (!p) p = make_printer(std::getenv(kPrinterVariable), std::getenv(kPrinterCharsetVariable));
  return *p;
}

void set_printer(std::unique_ptr<Printer> p) {
  // The old printer is destroyed here, and its destructor may still print an open job or wait for
  // running commands. References from printer() end with it.
  printer_slot() = std::move(p);
}

Printer* current_printer() {
  return printer_slot().get();
}

void finish_printer_job() {
  auto& p = printer_slot();
  // Looks at the slot directly, since printer() would create a printer just to find that it has no
  // job.
  if (!p || !p->job_open()) return;
  if (!p->end_job().ok()) p->discard_job();
}

}  // namespace zv
