// End-to-end: `tbxutil keys` in a real terminal (a tmux pane with extended
// keys on), keys sent by tmux, codes read back from the pane.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"

namespace {

// Runs cmd in a shell and gives its standard output, read to the end before pclose waits for the
// exit status. A command that did not exit normally sets the status to -1.
std::string run(const std::string& cmd, int* status = nullptr) {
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

bool have_tmux() {
  int st = 0;
  run("command -v tmux >/dev/null 2>&1", &st);
  return st == 0;
}

// A private tmux server with one 80 x 25 pane running tbxutil keys.
class TmuxKeys {
 public:
  TmuxKeys() {
    // The process id in the socket name keeps test processes running at the same time on separate
    // servers. Tests within one process reuse the name, each after the destructor has ended the
    // server before it.
    socket_ = "zvkeys" + std::to_string(getpid());
    std::ofstream(dir_ + "/t.conf") << "set -g status off\n"
                                       "set -g extended-keys always\n"
                                       "set -g default-terminal tmux-256color\n"
                                       "set -g escape-time 10\n"
                                       "set -g remain-on-exit on\n";
    // tmux reads the file given with -f when the server starts, so it belongs on this first
    // command. Its remain-on-exit line keeps the pane after the program ends, so that pane_dead
    // and the last screen can still be read.
    tmux("-f " + dir_ + "/t.conf new-session -d -s app -x 80 -y 25 -e LANG=C.UTF-8 '" +
         std::string(ZV_TBXUTIL_PATH) + " keys'");
  }
  // Runs also when a failed ASSERT leaves the test early, so no server stays behind.
  ~TmuxKeys() { tmux("kill-server"); }
  std::string tmux(const std::string& args, int* status = nullptr) {
    return run("tmux -L " + socket_ + " " + args + " 2>/dev/null", status);
  }
  std::string screen() { return tmux("capture-pane -p -t app"); }
  void send(const std::string& key) { tmux("send-keys -t app " + key); }
  // Pane variables, e.g. "#{pane_dead}".
  std::string format(const std::string& f) {
    // The single quotes keep the shell from taking the # as the start of a comment.
    std::string s = tmux("display -p -t app '" + f + "'");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  // Only the answer "0" counts as running; an empty answer, as when tmux fails, counts as ended.
  bool running() { return format("#{pane_dead}") == "0"; }
  // Waits (at most 5 s) until the pane shows `text`.
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Polls like wait_for: 100 tries with 50 ms between them, about five seconds, before giving up.
  bool wait_for_end() {
    for (int i = 0; i < 100; ++i) {
      if (!running()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  const zv::test::TempFolder folder_{"zv_keys"};
  const std::string dir_ = folder_.path();
  std::string socket_;
};

TEST(KeysInTmux, ModifiedKeysReachTheEngineAsTheirCodes) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxKeys t;
  ASSERT_TRUE(t.wait_for("tbxutil keys")) << t.screen();
  // The text is searched on the whole screen, where earlier lines may still stand, so each case
  // needs a text that no earlier key has shown.
  struct Case {
    const char* key;
    const char* shows;
  } cases[] = {
      {"C-Enter", "280 Ctrl-Enter"},
      {"C-Escape", "279 Ctrl-Esc"},
      {"S-F1", "3585 Shift-F1"},
      {"C-PPage", "284 Ctrl-PgUp"},
  };
  for (const auto& c : cases) {
    t.send(c.key);
    EXPECT_TRUE(t.wait_for(c.shows)) << c.key << "\n" << t.screen();
  }
  t.send("C-c");
  EXPECT_TRUE(t.wait_for_end()) << "Ctrl-C should end tbxutil keys\n" << t.screen();
}

TEST(KeysInTmux, TwoEscapesEnd) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxKeys t;
  ASSERT_TRUE(t.wait_for("tbxutil keys")) << t.screen();
  t.send("Escape");
  // Waiting for the first Esc to be shown proves that it was handled before running() is asked;
  // without it the check could pass too early.
  ASSERT_TRUE(t.wait_for("256 Esc")) << t.screen();
  EXPECT_TRUE(t.running()) << "one Esc does not end it";
  t.send("Escape");
  EXPECT_TRUE(t.wait_for_end()) << t.screen();
}

TEST(KeysInTmux, SigtermEndsAndLeavesTheTerminalAsItWas) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxKeys t;
  ASSERT_TRUE(t.wait_for("tbxutil keys")) << t.screen();
  // Both modes must be on first, or the "0 0" at the end would not prove that the program switched
  // them off.
  ASSERT_EQ(t.format("#{alternate_on} #{keypad_flag}"), "1 1") << "modes asked for at start";
  const std::string pid = t.format("#{pane_pid}");
  ASSERT_FALSE(pid.empty());
  run("kill -TERM " + pid);
  ASSERT_TRUE(t.wait_for_end()) << t.screen();
  // (A dead pane always reports its cursor hidden, so only these two.)
  EXPECT_EQ(t.format("#{alternate_on} #{keypad_flag}"), "0 0")
      << "alternate screen left, keypad mode off";
}

}  // namespace
