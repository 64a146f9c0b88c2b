// Preloaded (LD_PRELOAD) into a real program by the kill tests: kills the
// process with SIGKILL just before its n-th write to a file, n taken from
// ZV_KILL_AT_WRITE, so that every boundary between two writes of a
// statement can be the moment of a crash.  With ZV_COUNT_WRITES_TO set, the
// number of writes made is written to that file when the program ends.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<long> g_writes{0};

const long g_kill_at = [] {
  const char* v = std::getenv("ZV_KILL_AT_WRITE");
  return v ? std::atol(v) : 0L;
}();

struct CountAtExit {
  ~CountAtExit() {
    if (const char* path = std::getenv("ZV_COUNT_WRITES_TO"))
      if (FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%ld\n", g_writes.load());
        std::fclose(f);
      }
  }
} g_count_at_exit;

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  if (++g_writes == g_kill_at) ::kill(::getpid(), SIGKILL);
  return ::syscall(SYS_pwrite64, fd, buf, count, offset);
}
