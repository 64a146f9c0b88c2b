#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace zv {
namespace {

// Writes all of [data, data + size) to fd; `written` tells how far it got.
PrintResult write_all(int fd, const uint8_t* data, size_t size) {
  PrintResult r;
  while (r.written < size) {
    ssize_t n = ::write(fd, data + r.written, size - r.written);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = errno;
      return r;
    }
    if (n == 0) {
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
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
  }
  ~SigpipeBlock() {
    if (!blocked_) return;
    if (!was_pending_) {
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
  static std::unique_ptr<Printer> p;
  return p;
}

}  // namespace

// ---- FilePrinter ------------------------------------------------------------

FilePrinter::FilePrinter(std::string path, bool own_file)
    : path_(std::move(path)), own_file_(own_file) {}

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
    if (fd < 0) return PrintResult{errno, 0};
    fd_ = fd;
  }
  return write_all(fd_, data, size);
}

PrintResult FilePrinter::end_job() {
  if (fd_ < 0) return {};
  int fd = fd_;
  fd_ = -1;
  // A close that fails here reports a write the kernel could not finish;
  // the bytes it took are gone either way, so the job counts as ended.
  if (::close(fd) != 0 && errno != EINTR) return PrintResult{errno, 0};
  return {};
}

void FilePrinter::discard_job() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// ---- CommandPrinter ---------------------------------------------------------

CommandPrinter::CommandPrinter(std::string command) : command_(std::move(command)) {}

CommandPrinter::~CommandPrinter() {
  if (open_) run_print_command(command_, job_);
}

PrintResult CommandPrinter::write(const uint8_t* data, size_t size) {
  job_.insert(job_.end(), data, data + size);
  open_ = true;
  return PrintResult{0, size};
}

PrintResult CommandPrinter::end_job() {
  if (!open_) return {};
  int err = run_print_command(command_, job_);
  if (err != 0) return PrintResult{err, 0};
  discard_job();
  return {};
}

void CommandPrinter::discard_job() {
  job_.clear();
  job_.shrink_to_fit();
  open_ = false;
}

int run_print_command(const std::string& command, const std::vector<uint8_t>& input) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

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

  std::string cmd = command;
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, cmd.data(), nullptr};
  pid_t pid = -1;
  int spawn_error = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (spawn_error != 0) {
    ::close(fds[1]);
    return spawn_error;
  }

  int write_error = 0;
  {
    SigpipeBlock block;
    write_error = write_all(fds[1], input.data(), input.size()).error;
  }
  ::close(fds[1]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  // A command that failed may have quit before it read the job: its failure
  // is the error, not the broken pipe that it left behind.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return EIO;
  return write_error;
}

// ---- choosing the sink ------------------------------------------------------

std::unique_ptr<Printer> make_printer(const char* setting) {
  std::string s = setting ? setting : "";
  if (s.empty()) return std::make_unique<FilePrinter>(kDefaultPrinterFile, true);
  if (s[0] == '|') {
    size_t start = s.find_first_not_of(" \t", 1);
    // A "|" with no command behind it cannot print anywhere; it falls back
    // to the default file rather than silently dropping the output.
    if (start == std::string::npos) return std::make_unique<FilePrinter>(kDefaultPrinterFile, true);
    return std::make_unique<CommandPrinter>(s.substr(start));
  }
  return std::make_unique<FilePrinter>(s);
}

Printer& printer() {
  auto& p = printer_slot();
  if (!p) p = make_printer(std::getenv(kPrinterVariable));
  return *p;
}

void set_printer(std::unique_ptr<Printer> p) {
  printer_slot() = std::move(p);
}

void finish_printer_job() {
  auto& p = printer_slot();
  if (!p || !p->job_open()) return;
  if (!p->end_job().ok()) p->discard_job();
}

}  // namespace zv
