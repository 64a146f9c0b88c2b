/*
 * Holds the one current backend and the process-wide break and termination flags. platform()
 * chooses a backend on first use, while select_platform() and use_headless() replace it, restoring
 * the old one first. References handed out earlier end with the backend they refer to. A program
 * that wants to refuse a non-terminal start must ask backend_refusal() before any of these calls,
 * because it returns empty once a backend exists.
 */
#include "platform/platform.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/terminal_platform.h"

namespace zv::platform {

namespace {

// volatile sig_atomic_t is what a signal handler may portably write, and note_break() and
// request_terminate() do nothing but store into these.
volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_terminate = 0;

std::unique_ptr<Platform>& current() {
  static std::unique_ptr<Platform> p;
  return p;
}

// The headless backend with the key script of ZV_KEYS and the screen file
// of ZV_SCREEN_OUT.
std::unique_ptr<Platform> make_headless_from_environment() {
  auto hp = std::make_unique<HeadlessPlatform>();
  if (const char* keys = std::getenv("ZV_KEYS")) {
    // Bad names are reported on standard error and the rest of the script still runs.
    for (const auto& name : hp->push_script(keys))
      std::fprintf(stderr, "ZV_KEYS: unknown key name '%s' skipped\n", name.c_str());
  }
  if (const char* out = std::getenv("ZV_SCREEN_OUT")) hp->set_screen_out(out);
  return hp;
}

}  // namespace

void note_break() {
  g_break = 1;
}
bool break_pending() {
  return g_break != 0;
}
void clear_break() {
  g_break = 0;
}
int terminate_requested() {
  return g_terminate;
}
void request_terminate(int signal_number) {
  g_terminate = signal_number;
}
void clear_terminate() {
  g_terminate = 0;
}

Platform& platform() {
  if (!current()) select_platform();
  return *current();
}

namespace {

// The backend ZV_PLATFORM names; none when it names neither.
std::optional<bool> terminal_by_environment() {
  const char* env = std::getenv("ZV_PLATFORM");
  if (env && std::strcmp(env, "headless") == 0) return false;
  if (env && std::strcmp(env, "terminal") == 0) return true;
  return std::nullopt;
}

}  // namespace

std::string backend_refusal() {
  if (current() || terminal_by_environment()) return {};
  // Input is tested first, so it is the one named when neither stream is a terminal.
  const char* stream = !isatty(STDIN_FILENO)    ? "standard input"
                       : !isatty(STDOUT_FILENO) ? "standard output"
                                                : nullptr;
  if (!stream) return {};
  return std::string(stream) + " is not a terminal (ZV_PLATFORM=headless runs without one)";
}

Platform& select_platform() {
  const bool terminal =
      terminal_by_environment().value_or(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO));
  // Must come before the new backend is made: the assignment below destroys the old one only after
  // its successor has been built.
  if (current()) current()->restore();
  if (terminal)
    current() = make_terminal_platform();
  else
    current() = make_headless_from_environment();
  return *current();
}

std::string program_folder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink() writes no terminating zero, so the string is built from the returned length.
  std::string path(buf, size_t(n));
  const size_t slash = path.find_last_of('/');
  // "/opt/zv/tool" gives "/opt/zv"; a program directly in the root gives an empty string.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

HeadlessPlatform& use_headless() {
  if (current()) current()->restore();
  auto hp = std::make_unique<HeadlessPlatform>();
  // Taken before the move, which hands over ownership but leaves the object at its address.
  HeadlessPlatform& ref = *hp;
  current() = std::move(hp);
  // A break or termination left from an earlier run would otherwise interrupt the new script.
  clear_break();
  clear_terminate();
  return ref;
}

}  // namespace zv::platform
