// End-to-end: the program in a real terminal (a tmux pane) leaves it as it
// found it, also where the terminal has no alternate screen to go back from
// (GNU screen by default; tmux with alternate-screen off): nothing it drew
// stays, and the shell's next output starts at the beginning of a line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/tmux_pane.h"

namespace {

TEST(ProgramInTmux, QuitLeavesNothingOfItsScreen) {
  if (!zv::test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* settings;
    const char* top;  // the first rows afterwards
  };
  // With an alternate screen the shell's own comes back; without, what the
  // program drew is cleared and the cursor is on the top line.
  const Case cases[] = {{"", "before\nPROMPT\n"}, {"set -g alternate-screen off", "PROMPT\n"}};
  for (const auto& [settings, top] : cases) {
    SCOPED_TRACE(settings);
    const zv::test::TempFolder data{"zv_exit"};
    // 26 rows: the key bar on the last one, below the 80 x 25 screen.
    zv::test::TmuxPane t("cd " + data.path().string() + " && printf 'before\\n' && " +
                             ZV_ZELVANTOR_PATH + "; printf PROMPT; sleep 60",
                         80, 26, settings);
    ASSERT_TRUE(t.wait_for("Zelvantor")) << t.screen();
    t.send("Enter");
    ASSERT_TRUE(t.wait_for("Record Sales")) << t.screen();
    t.send("Escape");
    ASSERT_TRUE(t.wait_for("PROMPT")) << t.screen();
    const std::string screen = t.screen();
    EXPECT_EQ(screen.rfind(top, 0), 0u) << screen;
    std::istringstream rows(screen);
    for (std::string row; std::getline(rows, row);)
      EXPECT_TRUE(row.empty() || row == "before" || row == "PROMPT") << "[" << row << "]\n"
                                                                     << screen;
  }
}

}  // namespace
