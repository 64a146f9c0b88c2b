// The real program on a pseudo-terminal, its terminal backend in use: what
// the user's terminal receives, not only what the cells hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// zelvantor in `dir` on an 80 x 25 pseudo-terminal.
class TerminalRun {
 public:
  explicit TerminalRun(const fs::path& dir) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &ws);
    pid_ = fork();
    if (pid_ != 0) return;
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    if (fd < 0) _exit(120);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    close(master_);
    if (chdir(dir.c_str()) != 0) _exit(121);
    setenv("ZV_PLATFORM", "terminal", 1);
    setenv("TERM", "xterm", 1);
    unsetenv("ZV_PRINTER");
    execl(ZV_ZELVANTOR_PATH, ZV_ZELVANTOR_PATH, static_cast<char*>(nullptr));
    _exit(122);
  }
  ~TerminalRun() {
    if (master_ >= 0) close(master_);  // a hang-up: the program ends
    if (pid_ > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      int status = 0;
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        poll(nullptr, 0, 10);
      }
    }
  }
  bool started() const { return master_ >= 0 && pid_ > 0; }

  void send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) ADD_FAILURE();
  }
  // Reads what the program writes until the text of the screen (escape
  // sequences left out) shows `text`; false after 30 s without it.
  bool read_until(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      take(std::string_view(buf, size_t(n)));
    }
    return true;
  }
  // Everything shown so far, escape sequences left out.
  const std::string& shown() const { return shown_; }

 private:
  // Drops the control sequences (ESC [ ... final byte, ESC and one more
  // byte), which may come split over reads.
  void take(std::string_view bytes) {
    for (char c : bytes) {
      if (escape_ == 0 && c == '\x1b') {
        escape_ = 1;
      } else if (escape_ == 1) {
        escape_ = c == '[' ? 2 : 0;
      } else if (escape_ == 2) {
        if (c >= 0x40 && c <= 0x7E) escape_ = 0;
      } else {
        shown_.push_back(c);
      }
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int escape_ = 0;
  std::string shown_;
};

class TerminalScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zv_pty_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

// The period reset works behind its progress message without waiting for
// a key: the message reaches the terminal before the work, not never.
TEST_F(TerminalScreenTest, TheResetProgressMessageReachesTheTerminal) {
  TerminalRun run(dir_);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.read_until("Press ENTER to continue...")) << run.shown();
  const std::string down = "\x1b[B";
  std::string keys = "\r";  // the title
  for (int i = 0; i < 7; ++i) keys += down;
  keys += "\r\r";       // Reset Sales, Period Sales
  keys += "y\r";        // the reset
  keys += down + "\r";  // then the year-to-date confirmation, shown once the reset is done
  run.send(keys);
  ASSERT_TRUE(run.read_until("RESET PRODUCT YEAR TO DATE")) << run.shown();
  const std::string& shown = run.shown();
  const size_t progress = shown.find("RESETING PERIOD TO DATE RECORDS...");
  EXPECT_NE(progress, std::string::npos) << shown;
  EXPECT_LT(progress, shown.find("RESET PRODUCT YEAR TO DATE"));
}

}  // namespace
