#include "platform/terminal_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/terminal_decoder.h"
#include "platform/terminal_renderer.h"

namespace zv::platform {

namespace {

// --- state the signal handlers use (async-signal-safe access only) ---------
constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

constexpr char kSetup[] =
    "\x1b[?1049h"   // alternate screen
    "\x1b="         // keypad application mode
    "\x1b[>4;2m"    // modifyOtherKeys level 2
    "\x1b[?1036h";  // Alt sends Esc
constexpr char kQueries[] =
    "\x1b[?u"  // kitty keyboard flags (answered only by terminals that have it)
    "\x1b[c";  // primary device attributes (answered by every terminal)
constexpr char kKittyPush[] = "\x1b[>1u";
constexpr char kKittyPop[] = "\x1b[<u";
constexpr char kRestoreTail[] =
    "\x1b[>4;0m"
    "\x1b[?1036l"
    "\x1b>"
    "\x1b[0m"
    "\x1b[0 q"
    "\x1b[?25h"
    "\x1b[?1049l";

struct termios g_saved;
volatile sig_atomic_t g_active = 0;  // terminal taken, not yet restored
volatile sig_atomic_t g_kitty = 0;   // kitty flags pushed
volatile sig_atomic_t g_resized = 0;
int g_wake[2] = {-1, -1};  // self-pipe that wakes the key wait

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_old_crash[sizeof(kCrashSignals) / sizeof(int)];

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone
    }
    p += w;
    n -= size_t(w);
  }
}

// Restores the terminal; only async-signal-safe calls.
void restore_terminal() {
  if (!g_active) return;
  g_active = 0;
  if (g_kitty) write_all(kOut, kKittyPop, sizeof kKittyPop - 1);
  g_kitty = 0;
  write_all(kOut, kRestoreTail, sizeof kRestoreTail - 1);
  tcsetattr(kIn, TCSAFLUSH, &g_saved);
}

void wake() {
  if (g_wake[1] >= 0) {
    const char c = 0;
    [[maybe_unused]] ssize_t r = ::write(g_wake[1], &c, 1);
  }
}

void on_interrupt(int) {
  note_break();
  wake();
}

void on_terminate(int sig) {
  if (terminate_requested()) {
    // The first request was not acted on: end now.
    restore_terminal();
    _exit(128 + sig);
  }
  request_terminate(sig);
  wake();
}

void on_winch(int) {
  g_resized = 1;
  wake();
}

void on_crash(int sig) {
  restore_terminal();
  for (size_t i = 0; i < sizeof(kCrashSignals) / sizeof(int); ++i)
    if (kCrashSignals[i] == sig) sigaction(sig, &g_old_crash[i], nullptr);
  if (sig == SIGABRT) raise(sig);
  // For faults, returning runs the instruction again under the old handler.
}

void restore_at_exit() {
  restore_terminal();
}

void install(int sig, void (*fn)(int), int flags = 0, struct sigaction* old = nullptr) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, old);
}

uint64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

void sleep_ms(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    if (terminate_requested()) return;
  }
}

class TerminalPlatform : public Platform {
 public:
  TerminalPlatform() {
    video_.fill(Cell{' ', 0x07});
    start();
  }
  ~TerminalPlatform() override { restore(); }

  void set_cursor_pos(int row1, int col1) override {
    cursor_.row1 = row1 < 1 ? 1 : row1 > kRows ? kRows : row1;
    cursor_.col1 = col1 < 1 ? 1 : col1 > kCols ? kCols : col1;
  }
  int cursor_row() const override { return cursor_.row1; }
  int cursor_col() const override { return cursor_.col1; }
  void set_cursor_shape(CursorShape shape) override { cursor_.shape = shape; }
  CursorShape cursor_shape() const override { return cursor_.shape; }
  // A terminal has no border; the colour is kept for the engine.
  void set_border(uint8_t colour) override { border_ = colour & 0x0F; }
  uint8_t border() const override { return border_; }
  void set_display_enabled(bool on) override { display_on_ = on; }
  bool display_enabled() const override { return display_on_; }

  void flush() override;
  std::optional<BiosKey> peek_key() override;
  std::optional<BiosKey> read_key(int timeout_ms) override;
  uint8_t shift_state() const override { return shift_; }
  void tone(int, int duration_ms) override {
    if (active_) write_all(kOut, "\a", 1);
    sleep_ms(duration_ms);
  }
  void pause(int duration_ms) override { sleep_ms(duration_ms); }
  uint64_t now_ms() const override { return monotonic_ms(); }
  void restore() override {
    if (!active_) return;
    active_ = false;
    restore_terminal();
  }

 private:
  void start();
  bool pump(int timeout_ms);  // reads what is there; false when nothing came
  void take_events();
  bool size_ok(int* cols, int* rows) const;
  void wait_for_size();

  bool active_ = false;
  TerminalDecoder decoder_;
  TerminalRenderer renderer_;
  std::deque<BiosKey> keys_;
  CursorState cursor_;
  uint8_t border_ = 0;
  bool display_on_ = true;
  uint8_t shift_ = 0;
  bool da_seen_ = false;
};

void TerminalPlatform::start() {
  if (tcgetattr(kIn, &g_saved) < 0) return;
  struct termios raw = g_saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(kIn, TCSAFLUSH, &raw) < 0) return;
  if (g_wake[0] < 0 && pipe(g_wake) == 0) {
    for (int fd : g_wake) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  g_active = 1;
  active_ = true;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(restore_at_exit);
  }
  install(SIGINT, on_interrupt);
  install(SIGTERM, on_terminate);
  install(SIGHUP, on_terminate);
  install(SIGWINCH, on_winch, SA_RESTART);
  install(SIGPIPE, SIG_IGN);
  for (size_t i = 0; i < sizeof(kCrashSignals) / sizeof(int); ++i)
    install(kCrashSignals[i], on_crash, SA_NODEFER, &g_old_crash[i]);
  write_all(kOut, kSetup, sizeof kSetup - 1);
  write_all(kOut, kQueries, sizeof kQueries - 1);
  renderer_.invalidate();
}

bool TerminalPlatform::size_ok(int* cols, int* rows) const {
  struct winsize ws {};
  if (ioctl(kOut, TIOCGWINSZ, &ws) < 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    *cols = kCols;
    *rows = kRows;
    return true;  // size unknown: assume the screen fits
  }
  *cols = ws.ws_col;
  *rows = ws.ws_row;
  return *cols >= kCols && *rows >= kRows;
}

void TerminalPlatform::wait_for_size() {
  int cols, rows;
  int shown_cols = -1, shown_rows = -1;
  while (!size_ok(&cols, &rows) && !terminate_requested()) {
    if (cols != shown_cols || rows != shown_rows) {
      // Paint the visible area with blanks and the message on its top line.
      std::string out = "\x1b[?25l\x1b[0m";
      std::string msg = too_small_message(cols, rows);
      if (int(msg.size()) > cols) msg.resize(size_t(cols));
      for (int r = 1; r <= rows; ++r) {
        out += "\x1b[" + std::to_string(r) + ";1H";
        std::string line = r == 1 ? msg : std::string();
        line.resize(size_t(cols - (r == rows ? 1 : 0)), ' ');
        out += line;
      }
      write_all(kOut, out.data(), out.size());
      shown_cols = cols;
      shown_rows = rows;
    }
    g_resized = 0;
    pump(500);
    take_events();
  }
  renderer_.invalidate();
}

void TerminalPlatform::flush() {
  if (!active_) return;
  int cols, rows;
  if (g_resized) {
    g_resized = 0;
    renderer_.invalidate();
  }
  if (!size_ok(&cols, &rows)) wait_for_size();
  const std::string out = renderer_.render(video_, display_on_, cursor_);
  write_all(kOut, out.data(), out.size());
}

bool TerminalPlatform::pump(int timeout_ms) {
  pollfd fds[2] = {{kIn, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  int n = poll(fds, g_wake[0] >= 0 ? 2 : 1, timeout_ms);
  if (n <= 0) {
    decoder_.expire(monotonic_ms());
    return false;
  }
  if (g_wake[0] >= 0 && (fds[1].revents & POLLIN)) {
    char buf[64];
    while (::read(g_wake[0], buf, sizeof buf) > 0) {
    }
  }
  bool got = false;
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[512];
    ssize_t r = ::read(kIn, buf, sizeof buf);
    if (r > 0) {
      decoder_.feed(std::string_view(buf, size_t(r)), monotonic_ms());
      got = true;
    } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
      request_terminate(SIGHUP);  // the terminal is gone
    }
  }
  decoder_.expire(monotonic_ms());
  return got;
}

void TerminalPlatform::take_events() {
  while (decoder_.has_event()) {
    TermEvent e = decoder_.pop();
    switch (e.kind) {
      case TermEvent::Kind::Key:
        keys_.push_back(e.key);
        break;
      case TermEvent::Kind::Break:
        note_break();
        break;
      case TermEvent::Kind::KittyFlags:
        if (!da_seen_ && !g_kitty) {
          write_all(kOut, kKittyPush, sizeof kKittyPush - 1);
          g_kitty = 1;
        }
        break;
      case TermEvent::Kind::DeviceAttributes:
        da_seen_ = true;
        break;
    }
  }
}

std::optional<BiosKey> TerminalPlatform::peek_key() {
  if (keys_.empty() && active_) {
    pump(0);
    take_events();
  }
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<BiosKey> TerminalPlatform::read_key(int timeout_ms) {
  if (timeout_ms != 0) flush();
  const uint64_t deadline = monotonic_ms() + uint64_t(timeout_ms > 0 ? timeout_ms : 0);
  // A break that was already pending (the poll may be off) does not cut
  // the wait short; only a new one does.
  const bool break_before = break_pending();
  for (;;) {
    if (!keys_.empty()) {
      BiosKey k = keys_.front();
      keys_.pop_front();
      shift_ = k.shift;
      return k;
    }
    if (!active_ || (!break_before && break_pending()) || terminate_requested())
      return std::nullopt;
    const uint64_t now = monotonic_ms();
    int wait = -1;
    if (timeout_ms >= 0) {
      if (now >= deadline && timeout_ms > 0) return std::nullopt;
      wait = timeout_ms == 0 ? 0 : int(deadline - now);
    }
    const int esc = decoder_.ms_until_expiry(now);
    if (esc >= 0 && (wait < 0 || esc < wait)) wait = esc;
    pump(wait);
    take_events();
    if (g_resized) flush();
    if (timeout_ms == 0 && keys_.empty()) return std::nullopt;
  }
}

}  // namespace

std::string too_small_message(int cols, int rows) {
  return "Please make the terminal at least 80 x 25 (it is " + std::to_string(cols) + " x " +
         std::to_string(rows) + ")";
}

std::unique_ptr<Platform> make_terminal_platform() {
  return std::make_unique<TerminalPlatform>();
}

}  // namespace zv::platform
