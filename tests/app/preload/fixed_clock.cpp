// Preloaded (LD_PRELOAD) into a real program by the screen tour: the wall
// clock stands still at 9 March 2026, 14:05:00 UTC, so that the dates and
// times a screen shows are the same at every run.  The other clocks (the
// monotonic one the key wait and the blanker use) run as ever.
#include <dlfcn.h>
#include <time.h>

namespace {

constexpr time_t kFixedInstant = 1773065100;  // 2026-03-09 14:05:00 UTC

using ClockGettime = int (*)(clockid_t, struct timespec*);

}  // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts) {
  if (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) {
    ts->tv_sec = kFixedInstant;
    ts->tv_nsec = 0;
    return 0;
  }
  static const auto next = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return next(id, ts);
}

extern "C" time_t time(time_t* out) {
  if (out) *out = kFixedInstant;
  return kFixedInstant;
}
