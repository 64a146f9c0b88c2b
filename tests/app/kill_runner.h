// Runs the real program headless with the kill library preloaded
// (tests/app/preload/kill_at_write.cpp), for the kill tests: killed just
// before a chosen write, or after a time.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace zv::test {

// How a run of the script ends.
struct Ending {
  long at_write = 0;                    // killed just before this write (0: never)
  std::chrono::microseconds after{-1};  // killed after this time (negative: never)
  std::string count_writes_to;          // receives the number of writes of a whole run
};

// Runs the script, killing it as `ending` says; gives how long it ran and
// sets `killed` when the kill came before its end.
inline std::chrono::microseconds run_script(const std::filesystem::path& dir,
                                            const std::string& keys, const Ending& ending,
                                            bool* killed = nullptr) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    (void)!freopen("/dev/null", "r", stdin);
    (void)!freopen("/dev/null", "w", stdout);
    (void)!freopen("/dev/null", "w", stderr);
    setenv("ZV_PLATFORM", "headless", 1);
    setenv("ZV_KEYS", keys.c_str(), 1);
    unsetenv("ZV_SCREEN_OUT");
    unsetenv("ZV_PRINTER");
    setenv("LD_PRELOAD", ZV_KILL_AT_WRITE_PATH, 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           ((asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
    setenv("ZV_KILL_AT_WRITE", std::to_string(ending.at_write).c_str(), 1);
    if (!ending.count_writes_to.empty())
      setenv("ZV_COUNT_WRITES_TO", ending.count_writes_to.c_str(), 1);
    execl(ZV_ZELVANTOR_PATH, ZV_ZELVANTOR_PATH, static_cast<char*>(nullptr));
    _exit(122);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (ending.after.count() >= 0 && std::chrono::steady_clock::now() - start >= ending.after) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (killed) *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

}  // namespace zv::test
