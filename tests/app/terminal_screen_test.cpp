// The real program on a pseudo-terminal, its terminal backend in use: what
// the user's terminal receives, not only what the cells hold.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

// The period reset works behind its progress message without waiting for
// a key: the message reaches the terminal before the work, not never.
TEST(TerminalScreenTest, TheResetProgressMessageReachesTheTerminal) {
  const TempFolder folder("zv_pty");
  PtyTerminal run(
      PtyTerminal::in_folder({ZV_ZELVANTOR_PATH}, folder.path(), {"TERM=xterm", "LANG=C.UTF-8"}));
  ASSERT_TRUE(run.started());
  const std::string& shown = run.model().printed;
  ASSERT_TRUE(run.wait_for_text("Press ENTER to continue...", 30000)) << shown;
  const std::string down = "\x1b[B";
  std::string keys = "\r";  // the title
  for (int i = 0; i < 7; ++i) keys += down;
  keys += "\r\r";       // Reset Sales, Period Sales
  keys += "y\r";        // the reset
  keys += down + "\r";  // then the year-to-date confirmation, shown once the reset is done
  run.send(keys);
  ASSERT_TRUE(run.wait_for_text("RESET PRODUCT YEAR TO DATE", 30000)) << shown;
  const size_t progress = shown.find("RESETING PERIOD TO DATE RECORDS...");
  EXPECT_NE(progress, std::string::npos) << shown;
  EXPECT_LT(progress, shown.find("RESET PRODUCT YEAR TO DATE"));
}

}  // namespace
}  // namespace zv::test
