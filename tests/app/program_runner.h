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

// Runs zelvantor in `dir` with the headless backend and the keys of `keys`
// (none by default: when they are used up, the next key wait ends the
// program as a hang-up would), its standard streams on /dev/null and the
// printer at its default (PRINTER.TXT in `dir`); `screen_out`, when given,
// receives the last screen as text.  Gives the exit status, -1 when it did
// not exit normally (a signal, or killed after a minute).
inline int run_in(const std::filesystem::path& dir, const std::string& screen_out = {},
                  const KeyScript& keys = {}) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(121);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("ZV_PLATFORM", "headless", 1);
    if (keys.text().empty())
      unsetenv("ZV_KEYS");
    else
      setenv("ZV_KEYS", keys.text().c_str(), 1);
    unsetenv("ZV_PRINTER");
    if (screen_out.empty())
      unsetenv("ZV_SCREEN_OUT");
    else
      setenv("ZV_SCREEN_OUT", screen_out.c_str(), 1);
    execl(ZV_ZELVANTOR_PATH, ZV_ZELVANTOR_PATH, static_cast<char*>(nullptr));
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

// The whole content of a file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zv::test
