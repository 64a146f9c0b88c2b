// A program on a pseudo-terminal, with the test (or the output benchmark)
// as its terminal: what the program writes goes into a TerminalModel, the
// model's answers to queries go back as input, and a size the program asks
// for can be granted (the pseudo-terminal's size changes and the program
// gets SIGWINCH).  Between the test and the program sits a small job
// control shell: the program runs in its own process group in the
// foreground of the terminal's session, so Ctrl-Z stops it as it would
// under a shell, and continue() brings it back as `fg` does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/terminal_model.h"

namespace zv::test {

class PtyTerminal {
 public:
  struct Setup {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // the whole environment of the program
    std::string dir;               // its working directory
    TerminalModelOptions terminal;
    bool grant_size_requests = false;
  };

  // One of our programs (zelvantor, or tbxutil with its arguments) in
  // `dir` with the terminal backend and an environment of its own: PATH,
  // HOME (the folder) and the variables given (TERM, LANG ...).
  static Setup in_folder(std::vector<std::string> argv, const std::string& dir,
                         std::vector<std::string> env, TerminalModelOptions terminal = {}) {
    env.push_back("PATH=/usr/bin:/bin");
    env.push_back("HOME=" + dir);
    env.push_back("ZV_PLATFORM=terminal");
    return Setup{.argv = std::move(argv), .env = std::move(env), .dir = dir, .terminal = terminal};
  }

  explicit PtyTerminal(Setup setup) : setup_(std::move(setup)), model_(setup_.terminal) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) < 0 || unlockpt(master_) < 0) return;
    const std::string slave = ptsname(master_);
    set_size(setup_.terminal.cols, setup_.terminal.rows);
    int status_pipe[2], command_pipe[2];
    if (pipe(status_pipe) < 0 || pipe(command_pipe) < 0) return;

    std::vector<char*> argv, env;
    for (auto& a : setup_.argv) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : setup_.env) env.push_back(e.data());
    env.push_back(nullptr);

    shell_ = fork();
    if (shell_ == 0) {
      close(master_);
      close(status_pipe[0]);
      close(command_pipe[1]);
      if (!setup_.dir.empty() && chdir(setup_.dir.c_str()) < 0) _exit(127);
      run_shell(slave.c_str(), argv.data(), env.data(), status_pipe[1], command_pipe[0]);
    }
    close(status_pipe[1]);
    close(command_pipe[0]);
    status_ = status_pipe[0];
    command_ = command_pipe[1];
    fcntl(status_, F_SETFL, O_NONBLOCK);
    wait_for([this] { return pid_ > 0 || exited(); }, 5000);
  }

  ~PtyTerminal() {
    if (pid_ > 0 && !exited()) {
      kill(-pid_, SIGKILL);
      kill(-pid_, SIGCONT);
    }
    if (shell_ > 0) waitpid(shell_, nullptr, 0);
    for (int fd : {master_, status_, command_})
      if (fd >= 0) close(fd);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  TerminalModel& model() { return model_; }
  const std::string& output() const { return output_; }

  void send(std::string_view bytes) {
    [[maybe_unused]] ssize_t w = write(master_, bytes.data(), bytes.size());
  }
  void set_size(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
    model_.resize(cols, rows);
  }

  // Plays the terminal until done() holds (true) or timeout_ms pass (false).
  bool wait_for(const std::function<bool()>& done, int timeout_ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pump(int(std::min<long>(left.count(), 50)));
    }
    return true;
  }
  bool wait_for_text(std::string_view text, int timeout_ms = 10000) {
    return wait_for([&] { return model_.screen_text().find(text) != std::string::npos; },
                    timeout_ms);
  }
  // Plays the terminal until it has been quiet for quiet_ms.
  void settle(int quiet_ms = 150) {
    while (pump(quiet_ms)) {
    }
  }

  bool exited() const { return exit_status_ != kRunning; }
  // The program's exit status once it ended (128 + signal when killed);
  // -1 when it does not end within timeout_ms.
  int wait_exit(int timeout_ms = 10000) {
    wait_for([this] { return exited(); }, timeout_ms);
    return exited() ? exit_status_ : -1;
  }
  bool stopped() const { return stopped_; }
  bool wait_stopped(int timeout_ms = 10000) {
    return wait_for([this] { return stopped_ || exited(); }, timeout_ms) && stopped_;
  }
  // `fg`: the program gets the terminal back and goes on.
  void continue_program() {
    stopped_ = false;
    [[maybe_unused]] ssize_t w = write(command_, "F", 1);
  }

 private:
  static constexpr int kRunning = -1000;

  // The shell between test and program (runs in the forked child: only
  // async-signal-safe calls).  It reports on the status pipe: 'P' and the
  // program's pid, 'S' when it stops, 'X' and its exit status when it ends.
  [[noreturn]] static void run_shell(const char* slave, char** argv, char** env, int status,
                                     int command) {
    signal(SIGTTOU, SIG_IGN);
    setsid();
    const int tty = open(slave, O_RDWR);
    if (tty < 0) _exit(127);
    ioctl(tty, TIOCSCTTY, 0);
    const pid_t child = fork();
    if (child == 0) {
      setpgid(0, 0);
      tcsetpgrp(tty, getpgrp());
      signal(SIGTTOU, SIG_DFL);
      for (int fd = 0; fd < 3; ++fd) dup2(tty, fd);
      if (tty > 2) close(tty);
      close(status);
      close(command);
      execve(argv[0], argv, env);
      _exit(127);
    }
    setpgid(child, child);
    tcsetpgrp(tty, child);
    char msg[1 + sizeof(pid_t)] = {'P'};
    memcpy(msg + 1, &child, sizeof child);
    [[maybe_unused]] ssize_t w = write(status, msg, sizeof msg);
    for (;;) {
      int st = 0;
      if (waitpid(child, &st, WUNTRACED) < 0) _exit(1);
      if (WIFSTOPPED(st)) {
        tcsetpgrp(tty, getpgrp());
        w = write(status, "S", 1);
        char c = 0;
        if (read(command, &c, 1) != 1) _exit(1);
        tcsetpgrp(tty, child);
        kill(-child, SIGCONT);
        continue;
      }
      const int code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      char done[1 + sizeof(int)] = {'X'};
      memcpy(done + 1, &code, sizeof code);
      w = write(status, done, sizeof done);
      _exit(0);
    }
  }

  // One round: output read into the model, answers sent, the shell's
  // reports taken.  True when output came.
  bool pump(int timeout_ms) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {status_, POLLIN, 0}};
    poll(fds, 2, timeout_ms);
    bool got = false;
    if (fds[0].revents & POLLIN) {
      char buf[8192];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        output_.append(buf, size_t(n));
        model_.feed(std::string_view(buf, size_t(n)));
        got = true;
        const std::string answers = model_.take_answers();
        if (!answers.empty()) send(answers);
        grant_size_requests();
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) read_status();
    return got;
  }

  void grant_size_requests() {
    if (!setup_.grant_size_requests) return;
    while (granted_ < model_.size_requests.size()) {
      const auto [rows, cols] = model_.size_requests[granted_++];
      set_size(cols, rows);
    }
  }

  void read_status() {
    char buf[64];
    const ssize_t n = read(status_, buf, sizeof buf);
    if (n > 0) status_bytes_.append(buf, size_t(n));
    for (;;) {
      if (status_bytes_.empty()) return;
      const char kind = status_bytes_[0];
      const size_t len = kind == 'P' ? 1 + sizeof(pid_t) : kind == 'X' ? 1 + sizeof(int) : 1;
      if (status_bytes_.size() < len) return;
      if (kind == 'P') memcpy(&pid_, status_bytes_.data() + 1, sizeof pid_);
      if (kind == 'X') memcpy(&exit_status_, status_bytes_.data() + 1, sizeof exit_status_);
      if (kind == 'S') stopped_ = true;
      status_bytes_.erase(0, len);
    }
  }

  Setup setup_;
  TerminalModel model_;
  int master_ = -1, status_ = -1, command_ = -1;
  pid_t shell_ = -1, pid_ = -1;
  int exit_status_ = kRunning;
  bool stopped_ = false;
  size_t granted_ = 0;
  std::string output_, status_bytes_;
};

}  // namespace zv::test
