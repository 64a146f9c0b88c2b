// A private tmux server with one pane running a command, for the tests that
// drive one of our programs through a real terminal: keys sent by tmux, the
// screen and the pane's state read back.  The pane stays after its command
// ends, so the screen it left can be read.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"

namespace zv::test {

// Runs a shell command; gives its standard output.
inline std::string shell_output(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const int st = pclose(f);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

inline bool have_tmux() {
  int st = 0;
  shell_output("command -v tmux >/dev/null 2>&1", &st);
  return st == 0;
}

class TmuxPane {
 public:
  // `command` is run by the shell in a pane of `cols` x `rows`; `settings`
  // are more lines of tmux configuration (e.g. "set -g alternate-screen off").
  explicit TmuxPane(const std::string& command, int cols = 80, int rows = 25,
                    const std::string& settings = "") {
    socket_ = "zvpane" + std::to_string(getpid()) + "_" + std::to_string(++count());
    std::ofstream(dir_ + "/t.conf") << "set -g status off\n"
                                       "set -g extended-keys always\n"
                                       "set -g default-terminal tmux-256color\n"
                                       "set -g escape-time 10\n"
                                       "set -g remain-on-exit on\n"
                                    << settings << "\n";
    std::ofstream(dir_ + "/run.sh") << command << "\n";
    tmux("-f " + dir_ + "/t.conf new-session -d -s app -x " + std::to_string(cols) + " -y " +
         std::to_string(rows) + " -e LANG=C.UTF-8 'sh " + dir_ + "/run.sh'");
  }
  ~TmuxPane() { tmux("kill-server"); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  std::string tmux(const std::string& args, int* status = nullptr) {
    return shell_output("tmux -L " + socket_ + " " + args + " 2>/dev/null", status);
  }
  // The pane's text, a line per row.
  std::string screen() { return tmux("capture-pane -p -t app"); }
  void send(const std::string& key) { tmux("send-keys -t app " + key); }
  // Pane variables, e.g. "#{pane_dead}".
  std::string format(const std::string& f) {
    std::string s = tmux("display -p -t app '" + f + "'");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  bool running() { return format("#{pane_dead}") == "0"; }
  // Waits (at most 5 s) until the pane shows `text`.
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool wait_for_end() {
    for (int i = 0; i < 100; ++i) {
      if (!running()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  static int& count() {
    static int n = 0;
    return n;
  }
  const TempFolder folder_{"zv_tmux"};
  const std::string dir_ = folder_.path();
  std::string socket_;
};

}  // namespace zv::test
