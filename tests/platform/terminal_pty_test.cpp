// End to end through a pseudo-terminal: the real programs with the test as
// their terminal, answering as terminals of different kinds would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// The exit status of zelvantor ended by SIGTERM at its key wait.
constexpr int kTerminated = 255;

// Bytes above 0x7F in what a program wrote, leaving out the UTF-8 probe
// (the one multi-byte character it writes to find out).
size_t high_bytes(std::string s) {
  const std::string probe = "\x1b[2;1H\xc3\xa9\x1b[6n";
  if (const size_t at = s.find(probe); at != std::string::npos) s.erase(at, probe.size());
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return uint8_t(c) > 0x7F; }));
}

class TerminalPty : public ::testing::Test {
 protected:
  // zelvantor, or tbxutil keys, in the test's folder, with TERM and the
  // other variables given.
  PtyTerminal::Setup zelvantor(std::vector<std::string> env, TerminalModelOptions terminal = {}) {
    return PtyTerminal::in_folder({ZV_ZELVANTOR_PATH}, dir_, std::move(env), terminal);
  }
  PtyTerminal::Setup keys(std::vector<std::string> env, TerminalModelOptions terminal = {}) {
    return PtyTerminal::in_folder({ZV_TBXUTIL_PATH, "keys"}, dir_, std::move(env), terminal);
  }

  const TempFolder folder_{"zv_pty"};
  const fs::path dir_ = folder_.path();
};

// The title screen's double frame, as line drawing: rows 2 and 24 of the
// screen (the window is 78 wide at column 2).
void expect_title_frame(const TerminalModel& t, const std::string& top, const std::string& side) {
  EXPECT_EQ(t.text(1).substr(0, 1 + top.size()), " " + top) << t.screen_text();
  EXPECT_EQ(t.text(2).substr(0, 1 + side.size()), " " + side) << t.screen_text();
}

TEST_F(TerminalPty, TerminalWithoutUtf8GetsLineDrawingAndNoByteAbove7F) {
  // The locale says UTF-8; the terminal's answer to the probe says it is not.
  PtyTerminal pty(zelvantor({"TERM=xterm", "LANG=C.UTF-8"}, {.utf8 = false}));
  ASSERT_TRUE(pty.started());
  ASSERT_TRUE(pty.wait_for_text("Press ENTER to continue")) << pty.model().screen_text();
  pty.settle();
  expect_title_frame(pty.model(), "┌──────", "│      ");
  EXPECT_NE(pty.output().find("\x1b(0"), std::string::npos) << "the DEC special graphics set";
  EXPECT_EQ(high_bytes(pty.output()), 0u);
  EXPECT_TRUE(pty.model().unexpected.empty()) << pty.model().unexpected.front();

  kill(pty.pid(), SIGTERM);
  EXPECT_EQ(pty.wait_exit(), kTerminated);
  EXPECT_EQ(high_bytes(pty.output()), 0u);
  EXPECT_FALSE(pty.model().alternate);
  EXPECT_FALSE(pty.model().dec_graphics);
}

TEST_F(TerminalPty, Utf8TerminalGetsUtf8WhateverTheLocale) {
  PtyTerminal pty(zelvantor({"TERM=xterm", "LANG=C"}, {.utf8 = true}));
  ASSERT_TRUE(pty.wait_for_text("Press ENTER to continue")) << pty.model().screen_text();
  pty.settle();
  expect_title_frame(pty.model(), "╔══════", "║      ");
  EXPECT_EQ(pty.output().find("\x1b(0"), std::string::npos);
  kill(pty.pid(), SIGTERM);
  EXPECT_EQ(pty.wait_exit(), kTerminated);
}

// Over a slow link the answer comes after the start gave up waiting: the
// screen is drawn again as the answer says.
TEST_F(TerminalPty, LateProbeAnswerStillCounts) {
  PtyTerminal pty(zelvantor({"TERM=xterm", "LANG=C"}, {.utf8 = true}));
  pty.model().answer_queries = false;
  ASSERT_TRUE(pty.wait_for_text("Press ENTER to continue")) << pty.model().screen_text();
  pty.settle();
  expect_title_frame(pty.model(), "┌──────", "│      ");
  pty.send("\x1b[2;2R\x1b[?62;22c");
  EXPECT_TRUE(pty.wait_for_text(" ╔══════")) << pty.model().screen_text();
  kill(pty.pid(), SIGTERM);
  EXPECT_EQ(pty.wait_exit(), kTerminated);
}

TEST_F(TerminalPty, CharsetSettingSkipsTheProbe) {
  TerminalModelOptions utf8_terminal{.utf8 = true};
  PtyTerminal pty(keys({"TERM=xterm", "ZV_CHARSET=ascii"}, utf8_terminal));
  ASSERT_TRUE(pty.wait_for_text("tbxutil keys")) << pty.model().screen_text();
  EXPECT_EQ(pty.output().find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(high_bytes(pty.output()), 0u);
  pty.send("\x03");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST_F(TerminalPty, SmallTerminalIsAskedToGrowAndGetsItsSizeBack) {
  auto s = zelvantor({"TERM=xterm", "LANG=C.UTF-8"}, {.cols = 70, .rows = 20});
  s.grant_size_requests = true;
  PtyTerminal pty(s);
  ASSERT_TRUE(pty.wait_for_text("Press ENTER to continue")) << pty.model().screen_text();
  ASSERT_FALSE(pty.model().size_requests.empty());
  EXPECT_EQ(pty.model().size_requests[0], (std::pair{26, 80}));
  EXPECT_EQ(pty.model().rows(), 26);
  kill(pty.pid(), SIGTERM);
  EXPECT_EQ(pty.wait_exit(), kTerminated);
  EXPECT_EQ(pty.model().size_requests.back(), (std::pair{20, 70})) << "the old size back";
}

TEST_F(TerminalPty, TerminalThatStaysSmallSaysHowToGetThere) {
  PtyTerminal pty(zelvantor({"TERM=xterm", "LANG=C.UTF-8"}, {.cols = 60, .rows = 24}));
  ASSERT_TRUE(pty.wait_for_text("resize -s 26 80")) << pty.model().screen_text();
  const std::string screen = pty.model().screen_text();
  EXPECT_NE(screen.find("The terminal is 60 x 24"), std::string::npos) << screen;
  EXPECT_NE(screen.find("at least 80 x 25"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Esc or Ctrl-C leaves"), std::string::npos) << screen;
  // Keys typed blind (Enter past the title, the company list, a name and
  // Ctrl-Enter) are dropped: made large enough, it shows the title screen.
  pty.send("\r\x1b[B\x1b[B\rXYZ\n");
  pty.settle();
  pty.set_size(80, 25);
  kill(pty.pid(), SIGWINCH);
  EXPECT_TRUE(pty.wait_for_text("Press ENTER to continue")) << pty.model().screen_text();
  pty.settle();
  EXPECT_NE(pty.model().screen_text().find("Press ENTER to continue"), std::string::npos)
      << pty.model().screen_text();
  kill(pty.pid(), SIGTERM);
  EXPECT_EQ(pty.wait_exit(), kTerminated);
}

// Esc or Ctrl-C on the too-small message leaves the program, the terminal
// restored.
TEST_F(TerminalPty, EscOrCtrlCLeavesWhileTheTerminalIsTooSmall) {
  for (const char* key : {"\x1b", "\x03"}) {
    SCOPED_TRACE(key[0] == 3 ? "Ctrl-C" : "Esc");
    PtyTerminal pty(zelvantor({"TERM=xterm", "LANG=C.UTF-8"}, {.cols = 60, .rows = 24}));
    ASSERT_TRUE(pty.wait_for_text("resize -s 26 80")) << pty.model().screen_text();
    pty.send(key);
    EXPECT_EQ(pty.wait_exit(), kTerminated);
    EXPECT_FALSE(pty.model().alternate);
  }
}

TEST_F(TerminalPty, DumbTerminalIsRefusedInOneLine) {
  PtyTerminal pty(zelvantor({"TERM=dumb"}));
  EXPECT_EQ(pty.wait_exit(), 2);
  pty.settle(50);
  const std::string out = pty.output();
  EXPECT_NE(out.find("cannot position the cursor"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "the terminal was not touched";
  EXPECT_TRUE(fs::is_empty(dir_)) << "no file made";
}

TEST_F(TerminalPty, TerminalThatDoesNotMoveTheCursorIsRefused) {
  // A terminal that ignores cursor moves: its cursor stays on the first row.
  PtyTerminal pty(zelvantor({"TERM=vt100"}, {.cols = 80, .rows = 1}));
  EXPECT_EQ(pty.wait_exit(), 2);
  pty.settle(50);
  EXPECT_NE(pty.output().find("cannot position the cursor"), std::string::npos) << pty.output();
  EXPECT_TRUE(fs::is_empty(dir_)) << "no file made";
}

TEST_F(TerminalPty, LinuxConsoleKeysColoursAndModes) {
  PtyTerminal pty(keys({"TERM=linux"}, {.utf8 = true, .linux_console = true}));
  ASSERT_TRUE(pty.wait_for_text("tbxutil keys")) << pty.model().screen_text();
  TerminalModel& t = pty.model();
  EXPECT_EQ(t.modify_other_keys, 0) << "the console takes CSI > 4;2 m for colours";
  EXPECT_TRUE(t.keypad);
  EXPECT_EQ(t.pc_attr(0, 1), 0x1F) << "bright white on blue, through bold";
  struct Case {
    const char* bytes;
    const char* shows;
  } cases[] = {
      {"\x1b[[A", "(BIOS 3B00"},   // F1
      {"\x1b[25~", "(BIOS 5600"},  // Shift-F3
      {"\x1bOl", "(BIOS 4E2B"},    // keypad plus
      {"\x1bOS", "(BIOS 4A2D"},    // keypad minus
      {"\x1b[G", "(BIOS 4C00"},    // keypad 5
      {"\x1b[A", "(BIOS 48E0"},    // Up
  };
  for (const auto& c : cases) {
    pty.send(c.bytes);
    EXPECT_TRUE(pty.wait_for_text(c.shows)) << c.shows << "\n" << t.screen_text();
  }
  EXPECT_TRUE(t.unexpected.empty()) << t.unexpected.front();
  pty.send("\x03");
  EXPECT_EQ(pty.wait_exit(), 0);
  EXPECT_FALSE(t.keypad);
}

TEST_F(TerminalPty, CtrlZSuspendsAndFgRepaints) {
  PtyTerminal pty(keys({"TERM=xterm"}));
  ASSERT_TRUE(pty.wait_for_text("tbxutil keys")) << pty.model().screen_text();
  pty.send("a");
  ASSERT_TRUE(pty.wait_for_text("(BIOS 1E61"));
  TerminalModel& t = pty.model();
  pty.send("\x1a");
  ASSERT_TRUE(pty.wait_stopped()) << "Ctrl-Z stops the program";
  pty.settle(50);
  EXPECT_FALSE(t.alternate) << "the terminal is given back";
  EXPECT_FALSE(t.keypad);
  EXPECT_EQ(t.modify_other_keys, 0);

  t.resize(t.cols(), t.rows());  // what the shell shows meanwhile
  pty.continue_program();
  ASSERT_TRUE(pty.wait_for_text("(BIOS 1E61")) << "fg repaints\n" << t.screen_text();
  EXPECT_TRUE(t.alternate);
  EXPECT_EQ(t.modify_other_keys, 2);
  pty.send("b");
  EXPECT_TRUE(pty.wait_for_text("(BIOS 3062")) << "and goes on reading keys";
  pty.send("\x03");
  EXPECT_EQ(pty.wait_exit(), 0);
}

}  // namespace
}  // namespace zv::test
