#include "platform/terminal_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/terminal_decoder.h"
#include "platform/terminal_options.h"
#include "platform/terminal_renderer.h"

namespace zv::platform {

namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

// How long the start waits for the answer to the UTF-8 probe, and for a
// terminal asked to grow to take its new size.
constexpr int kProbeTimeoutMs = 300;
constexpr int kResizeTimeoutMs = 500;

constexpr char kKittyQuery[] = "\x1b[?u";      // answered only by terminals that have it
constexpr char kAttributesQuery[] = "\x1b[c";  // answered by every terminal
constexpr char kKittyPush[] = "\x1b[>1u";
constexpr char kKittyPop[] = "\x1b[<u";

// The sequences that take and give back the terminal, by kind of terminal.
struct Modes {
  const char* setup;
  const char* restore;
};
constexpr Modes kXtermModes = {
    .setup =
        "\x1b[?1049h"  // alternate screen
        "\x1b="        // keypad application mode
        "\x1b[>4;2m"   // modifyOtherKeys level 2
        "\x1b[?1036h"  // Alt sends Esc
        "\x1b[?7h"     // wrap after the last column
        "\x1b(B",      // G0 is ASCII
    .restore =
        "\x1b[>4;0m"
        "\x1b[?1036l"
        "\x1b>"
        "\x1b[0m"
        "\x1b(B"
        "\x1b[0 q"
        "\x1b[?25h"
        // What the program drew is cleared before the alternate screen is
        // left: unseen where there is one, and where there is none (GNU
        // screen by default, tmux with alternate-screen off) the shell comes
        // back to a clean screen with the cursor at the start of a line.
        "\x1b[H\x1b[2J"
        "\x1b[?1049l",
};
// The Linux console has no alternate screen and takes "CSI > 4;2 m" for
// colours; its screen is cleared at the end instead.
constexpr Modes kConsoleModes = {
    .setup =
        "\x1b="
        "\x1b[?7h"
        "\x1b(B",
    .restore =
        "\x1b>"
        "\x1b[0m"
        "\x1b(B"
        "\x1b[?0c"
        "\x1b[?25h"
        "\x1b[H\x1b[2J",
};

// --- state the signal handlers use (async-signal-safe access only) ---------
// A sequence prepared before the handlers may need it.
struct Bytes {
  char data[32];
  size_t size = 0;
  void set(const std::string& s) {
    size = std::min(s.size(), sizeof data);
    std::memcpy(data, s.data(), size);
  }
};

struct termios g_saved;
const Modes* g_modes = &kXtermModes;
volatile sig_atomic_t g_active = 0;      // terminal taken, not yet restored
volatile sig_atomic_t g_kitty = 0;       // kitty flags pushed (again after a suspend)
volatile sig_atomic_t g_size_asked = 0;  // the terminal was asked to grow
Bytes g_grow, g_shrink;                  // the size asked for, the size found
volatile sig_atomic_t g_resized = 0;     // repaint: new size, or back from a suspend
int g_wake[2] = {-1, -1};                // self-pipe that wakes the key wait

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

void write_str(const char* s) {
  write_all(kOut, s, std::strlen(s));
}

// Raw mode from the saved modes, and the modes of g_modes.  Here and in
// take_terminal and restore_terminal only async-signal-safe calls: they run
// again when a suspend ends.
bool set_modes() {
  struct termios raw = g_saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(kIn, TCSAFLUSH, &raw) < 0) return false;
  write_str(g_modes->setup);
  if (g_kitty) write_str(kKittyPush);
  if (g_size_asked) write_all(kOut, g_grow.data, g_grow.size);
  return true;
}

// Takes the terminal: saves its modes and sets ours.
bool take_terminal() {
  if (tcgetattr(kIn, &g_saved) < 0 || !set_modes()) return false;
  g_active = 1;
  return true;
}

// Gives the terminal back as it was found.
void restore_terminal() {
  if (!g_active) return;
  g_active = 0;
  if (g_kitty) write_str(kKittyPop);
  write_str(g_modes->restore);
  if (g_size_asked) write_all(kOut, g_shrink.data, g_shrink.size);
  tcsetattr(kIn, TCSAFLUSH, &g_saved);
}

void wake() {
  if (g_wake[1] >= 0) {
    const char c = 0;
    [[maybe_unused]] ssize_t r = ::write(g_wake[1], &c, 1);
  }
}

void install(int sig, void (*fn)(int), int flags = 0, struct sigaction* old = nullptr) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, old);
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

// Suspend: give the terminal back, stop, take it again when continued.
void on_suspend(int) {
  const int saved_errno = errno;
  const bool was_active = g_active;
  restore_terminal();
  install(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until SIGCONT
  install(SIGTSTP, on_suspend, SA_RESTART);
  if (was_active) take_terminal();
  g_resized = 1;
  wake();
  errno = saved_errno;
}

// Continued after a stop that was not ours (SIGSTOP): the shell may have
// changed the modes meanwhile; set them again and repaint.
void on_continue(int) {
  const int saved_errno = errno;
  if (g_active) set_modes();
  g_resized = 1;
  wake();
  errno = saved_errno;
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

std::string window_size_request(int cols, int rows) {
  return "\x1b[8;" + std::to_string(rows) + ';' + std::to_string(cols) + 't';
}

// The words of text in lines of at most width characters.
std::vector<std::string> wrap(const std::string& text, int width) {
  std::vector<std::string> lines(1);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (!lines.back().empty() && int(lines.back().size() + 1 + word.size()) > width)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    while (int(lines.back().size()) > width) {  // a word longer than a line
      std::string rest = lines.back().substr(size_t(width));
      lines.back().resize(size_t(width));
      lines.push_back(rest);
    }
  }
  return lines;
}

// Ends the program before it has shown anything: one line on stderr.
[[noreturn]] void refuse(const std::string& term) {
  std::fprintf(stderr,
               "%s: this terminal%s cannot position the cursor; start the program in a "
               "full-screen terminal such as xterm, tmux or the Linux console\n",
               program_invocation_short_name, term.empty() ? "" : (" (TERM=" + term + ")").c_str());
  std::exit(2);
}

class TerminalPlatform : public Platform {
 public:
  explicit TerminalPlatform(const TerminalOptions& options)
      : options_(options), decoder_(options.esc_delay_ms) {
    video_.fill(Cell{' ', 0x07});
    decoder_.set_linux_console(options.linux_console);
    renderer_.set_style(TerminalStyle{.charset = options.charset.value_or(Charset::kDec),
                                      .palette = options.palette,
                                      .linux_console = options.linux_console});
    start();
  }
  ~TerminalPlatform() override { restore(); }

  void set_cursor_pos(int row1, int col1) override {
    cursor_.row1 = std::clamp(row1, 1, kRows);
    cursor_.col1 = std::clamp(col1, 1, kCols);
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
  void probe_charset();
  void ask_to_grow();
  bool pump(int timeout_ms);  // reads what is there; false when nothing came
  void take_events();
  void suspend();
  void read_size();
  bool size_ok() const { return cols_ >= kCols && rows_ >= kRows; }
  void wait_for_size();

  TerminalOptions options_;
  bool active_ = false;
  TerminalDecoder decoder_;
  TerminalRenderer renderer_;
  std::deque<BiosKey> keys_;
  CursorState cursor_;
  uint8_t border_ = 0;
  bool display_on_ = true;
  uint8_t shift_ = 0;
  bool da_seen_ = false;
  bool probe_pending_ = false;  // the UTF-8 probe is not answered yet
  int cols_ = kCols, rows_ = kRows;
};

void TerminalPlatform::start() {
  g_modes = options_.linux_console ? &kConsoleModes : &kXtermModes;
  if (g_wake[0] < 0 && pipe(g_wake) == 0) {
    for (int fd : g_wake) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  if (!take_terminal()) return;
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
  install(SIGTSTP, on_suspend, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGPIPE, SIG_IGN);
  for (size_t i = 0; i < sizeof(kCrashSignals) / sizeof(int); ++i)
    install(kCrashSignals[i], on_crash, SA_NODEFER, &g_old_crash[i]);

  std::string queries = options_.linux_console ? "" : kKittyQuery;
  probe_pending_ = !options_.charset;
  if (probe_pending_) {
    decoder_.expect_cursor_report(true);
    queries += kUtf8Probe;
  }
  queries += kAttributesQuery;
  write_all(kOut, queries.data(), queries.size());
  if (probe_pending_) probe_charset();
  decoder_.expect_cursor_report(false);

  read_size();
  if (!size_ok() && !options_.linux_console) ask_to_grow();
  renderer_.set_size(cols_, rows_);
}

// Waits for the answer to the UTF-8 probe (handled in take_events) until the
// device attributes answer shows that none is coming, or the time-out.
void TerminalPlatform::probe_charset() {
  const uint64_t deadline = monotonic_ms() + kProbeTimeoutMs;
  for (uint64_t now = monotonic_ms(); probe_pending_ && !da_seen_ && now < deadline;
       now = monotonic_ms()) {
    pump(int(deadline - now));
    take_events();
  }
  if (probe_pending_) {
    // No answer (yet): the locale's guess.
    TerminalStyle style = renderer_.style();
    style.charset = options_.locale_utf8 ? Charset::kUtf8 : Charset::kDec;
    renderer_.set_style(style);
  }
  if (da_seen_) probe_pending_ = false;
}

void TerminalPlatform::ask_to_grow() {
  const int cols = std::max(cols_, kCols), rows = std::max(rows_, kRows + 1);
  g_grow.set(window_size_request(cols, rows));
  g_shrink.set(window_size_request(cols_, rows_));
  g_size_asked = 1;
  write_all(kOut, g_grow.data, g_grow.size);
  const uint64_t deadline = monotonic_ms() + kResizeTimeoutMs;
  for (uint64_t now = monotonic_ms(); !size_ok() && now < deadline; now = monotonic_ms()) {
    pump(int(deadline - now));
    take_events();
    if (g_resized) {
      g_resized = 0;
      read_size();
    }
  }
}

void TerminalPlatform::read_size() {
  struct winsize ws {};
  if (ioctl(kOut, TIOCGWINSZ, &ws) < 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    cols_ = kCols;  // size unknown: assume the screen fits
    rows_ = kRows;
    return;
  }
  cols_ = ws.ws_col;
  rows_ = ws.ws_row;
}

// Keys typed while the screen cannot be seen are dropped rather than
// carried out blind once it can; Esc or Ctrl-C among them ends the program
// (as a terminate request, through the normal exit path).
void TerminalPlatform::wait_for_size() {
  int shown_cols = -1, shown_rows = -1;
  const size_t typed_before = keys_.size();
  while (!size_ok() && active_ && !terminate_requested()) {
    if (cols_ != shown_cols || rows_ != shown_rows) {
      // Blanks over the whole area, the message from its top line.
      const std::vector<std::string> lines = wrap(too_small_message(cols_, rows_), cols_);
      std::string out = "\x1b[?25l\x1b[0m\x1b(B";
      for (int r = 0; r < rows_; ++r) {
        out += "\x1b[" + std::to_string(r + 1) + 'H';
        std::string line = r < int(lines.size()) ? lines[size_t(r)] : std::string();
        line.resize(size_t(cols_), ' ');
        out += line;
      }
      write_all(kOut, out.data(), out.size());
      shown_cols = cols_;
      shown_rows = rows_;
    }
    pump(500);
    take_events();
    const bool esc = std::any_of(keys_.begin() + long(typed_before), keys_.end(),
                                 [](BiosKey k) { return k.ch() == 0x1B && k.scan() == 0x01; });
    keys_.resize(typed_before);
    if (esc || break_pending()) {
      clear_break();
      request_terminate(SIGTERM);
    }
    if (g_resized) {
      g_resized = 0;
      read_size();
      shown_cols = -1;  // a new size, or back from a suspend: paint it again
    }
  }
  renderer_.set_size(cols_, rows_);
}

void TerminalPlatform::flush() {
  if (!active_) return;
  if (g_resized) {
    g_resized = 0;
    read_size();
    renderer_.set_size(cols_, rows_);
  }
  if (!size_ok()) wait_for_size();
  if (!size_ok()) return;  // left while too small
  const std::string out = renderer_.render(video_, key_bar_, display_on_, cursor_);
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

// Ctrl-Z: stops the process group as the shell's job control expects.  A
// process whose parent is outside its session (started by a terminal
// emulator or tmux directly) has no shell to come back to and goes on.
void TerminalPlatform::suspend() {
  if (getsid(getppid()) != getsid(0)) return;
  kill(0, SIGTSTP);  // on_suspend stops and, once continued, takes the terminal again
}

void TerminalPlatform::take_events() {
  while (decoder_.has_event()) {
    TermEvent e = decoder_.pop();
    switch (e.kind) {
      case TermEvent::Kind::Key:
        keys_.push_back(e.key);
        break;
      case TermEvent::Kind::Break:
        // As the PC keyboard does, a Ctrl-Break drops the keys typed
        // before it: what was typed ahead of an interrupted wait is not
        // carried out after it.
        keys_.clear();
        note_break();
        break;
      case TermEvent::Kind::Suspend:
        suspend();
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
      case TermEvent::Kind::CursorReport: {
        if (!probe_pending_) break;
        probe_pending_ = false;
        const ProbeAnswer answer = read_probe_answer(e.value, e.value2);
        if (!answer.positions) {
          restore();
          refuse("");
        }
        TerminalStyle style = renderer_.style();
        style.charset = answer.charset;
        if (style != renderer_.style()) {
          renderer_.set_style(style);  // a late answer: paint again
          g_resized = 1;
        }
        break;
      }
    }
  }
}

// Takes in whatever the terminal sent meanwhile even when keys are waiting:
// a Ctrl-Break typed behind them is noted now, as the keyboard interrupt
// would, and not only once the keys before it are read.
std::optional<BiosKey> TerminalPlatform::peek_key() {
  if (active_) {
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
  return "The terminal is " + std::to_string(cols) + " x " + std::to_string(rows) +
         "; the program needs at least 80 x 25 (80 x 26 shows the key bar). Make the "
         "window larger: drag its corner, start the terminal with -geometry 80x26, or run "
         "resize -s 26 80 before starting the program. Keys typed meanwhile are ignored; Esc or "
         "Ctrl-C leaves the program.";
}

std::unique_ptr<Platform> make_terminal_platform() {
  const TerminalOptions options = terminal_options(std::getenv);
  if (options.dumb) refuse("dumb");
  return std::make_unique<TerminalPlatform>(options);
}

}  // namespace zv::platform
