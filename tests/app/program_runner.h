// Running the real zelvantor in a folder, for the tests that check what the
// program does to its files and shows on its screen.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zv::test {

// A key script for the headless backend (ZV_KEYS): key names, and texts
// typed character by character.
class KeyScript {
 public:
  KeyScript& keys(std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) add(n);
    return *this;
  }
  KeyScript& type(std::string_view text) {
    for (char c : text) {
      if (c == ' ')
        add("Space");
      else if (c == '-')
        add("Minus");
      else
        add(std::string_view(&c, 1));
    }
    return *this;
  }
  // The keys of another script.
  KeyScript& then(const KeyScript& more) {
    if (!more.text_.empty()) add(more.text_);
    return *this;
  }
  // The key pressed n times.
  KeyScript& repeat(std::string_view name, int n) {
    for (int i = 0; i < n; ++i) add(name);
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  void add(std::string_view name) {
    if (!text_.empty()) text_ += ' ';
    text_ += name;
  }
  std::string text_;
};

// How the program is run: the key names to type (none by default: when
// they are used up, the next key wait ends the program as a hang-up would),
// the file that receives the last screen as text with the key bar as a 26th
// line, the file that receives standard error, and the executable.
struct RunOptions {
  std::string keys = {};
  std::string screen_out = {};
  std::string stderr_to = {};  // empty: /dev/null
  std::string program = ZV_ZELVANTOR_PATH;
  // Variables set for the run (after the defaults above).
  std::vector<std::pair<std::string, std::string>> env = {};
};

// Runs zelvantor in `dir` with the headless backend, its standard streams
// on /dev/null (standard error as the options say) and the printer at its
// default (PRINTER.TXT in `dir`).  Gives the exit status, -1 when it did not
// exit normally (a signal, or killed after a minute).
inline int run_in(const std::filesystem::path& dir, const RunOptions& o) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_RDWR);
    int err =
        o.stderr_to.empty() ? null : open(o.stderr_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || err < 0) _exit(121);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    setenv("ZV_PLATFORM", "headless", 1);
    if (o.keys.empty())
      unsetenv("ZV_KEYS");
    else
      setenv("ZV_KEYS", o.keys.c_str(), 1);
    unsetenv("ZV_PRINTER");
    if (o.screen_out.empty())
      unsetenv("ZV_SCREEN_OUT");
    else
      setenv("ZV_SCREEN_OUT", o.screen_out.c_str(), 1);
    for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
    execl(o.program.c_str(), o.program.c_str(), static_cast<char*>(nullptr));
    _exit(122);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same with the keys of a script; `screen_out`, when given, receives
// the last screen.
inline int run_in(const std::filesystem::path& dir, const std::string& screen_out = {},
                  const KeyScript& keys = {}) {
  return run_in(dir, RunOptions{.keys = keys.text(), .screen_out = screen_out});
}

// The whole content of a file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zv::test
