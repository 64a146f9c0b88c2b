// End-to-end: `tbxutil keys` in a real terminal (a tmux pane with extended
// keys on), keys sent by tmux, codes read back from the pane.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux_pane.h"

namespace {

using zv::test::have_tmux;
using zv::test::shell_output;

// A pane of 80 x 25 running tbxutil keys.
class TmuxKeys : public zv::test::TmuxPane {
 public:
  TmuxKeys() : TmuxPane("exec " + std::string(ZV_TBXUTIL_PATH) + " keys") {}
};

TEST(KeysInTmux, ModifiedKeysReachTheEngineAsTheirCodes) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxKeys t;
  ASSERT_TRUE(t.wait_for("tbxutil keys")) << t.screen();
  // The text is searched on the whole screen, where earlier lines may still stand, so each case
  // needs a text that no earlier key has shown.
  struct Case {
    const char* key;
    const char* shows;
  } cases[] = {
      {"C-Enter", "280 Ctrl-Enter"},
      {"C-Escape", "279 Ctrl-Esc"},
      {"S-F1", "3585 Shift-F1"},
      {"C-PPage", "284 Ctrl-PgUp"},
  };
  for (const auto& c : cases) {
    t.send(c.key);
    EXPECT_TRUE(t.wait_for(c.shows)) << c.key << "\n" << t.screen();
  }
  t.send("C-c");
  EXPECT_TRUE(t.wait_for_end()) << "Ctrl-C should end tbxutil keys\n" << t.screen();
}

TEST(KeysInTmux, TwoEscapesEnd) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxKeys t;
  ASSERT_TRUE(t.wait_for("tbxutil keys")) << t.screen();
  t.send("Escape");
  // Waiting for the first Esc to be shown proves that it was handled before running() is asked;
  // without it the check could pass too early.
  ASSERT_TRUE(t.wait_for("256 Esc")) << t.screen();
  EXPECT_TRUE(t.running()) << "one Esc does not end it";
  t.send("Escape");
  EXPECT_TRUE(t.wait_for_end()) << t.screen();
}

// The codes stay on the terminal when it ends, with or without an
// alternate screen, and nothing else of its screen does.
TEST(KeysInTmux, LeavesItsLogOnTheTerminal) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  for (const char* settings : {"", "set -g alternate-screen off"}) {
    SCOPED_TRACE(settings);
    // The shell goes on after it (a pane that ends scrolls its last screen).
    zv::test::TmuxPane t(std::string(ZV_TBXUTIL_PATH) + " keys; printf END; sleep 60", 80, 25,
                         settings);
    ASSERT_TRUE(t.wait_for("tbxutil keys")) << t.screen();
    t.send("C-Enter");
    ASSERT_TRUE(t.wait_for("280 Ctrl-Enter")) << t.screen();
    t.send("é");
    ASSERT_TRUE(t.wait_for("130 ")) << t.screen();
    t.send("Escape");
    ASSERT_TRUE(t.wait_for("256 Esc")) << t.screen();
    t.send("Escape");
    ASSERT_TRUE(t.wait_for("END")) << t.screen();
    const std::string screen = t.screen();
    EXPECT_EQ(screen.rfind("280 Ctrl-Enter  ", 0), 0u) << screen;
    EXPECT_NE(screen.find("\n130 é    "), std::string::npos) << "UTF-8 in the log\n" << screen;
    EXPECT_NE(screen.find("\n256 Esc  "), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nEND"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("press keys"), std::string::npos) << "the title is gone\n" << screen;
  }
}

TEST(KeysInTmux, SigtermEndsAndLeavesTheTerminalAsItWas) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxKeys t;
  ASSERT_TRUE(t.wait_for("tbxutil keys")) << t.screen();
  ASSERT_EQ(t.format("#{alternate_on} #{keypad_flag}"), "1 1") << "modes asked for at start";
  const std::string pid = t.format("#{pane_pid}");
  ASSERT_FALSE(pid.empty());
  shell_output("kill -TERM " + pid);
  ASSERT_TRUE(t.wait_for_end()) << t.screen();
  // (A dead pane always reports its cursor hidden, so only these two.)
  EXPECT_EQ(t.format("#{alternate_on} #{keypad_flag}"), "0 0")
      << "alternate screen left, keypad mode off";
}

}  // namespace
