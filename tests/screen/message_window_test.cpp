#include "engine/windows/message_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/dump_file.h"
#include "engine/core/settings.h"
#include "engine/windows/message_box.h"
#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

class MessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp_ = &platform::use_headless();
    reset_message_window();
    saved_settings_ = settings();
    settings().message_pause = true;
    set_dump_file_name((dir_ / "TAMBRIX.DMP").string());
    // Each key wait records the screen as the user sees it and answers.
    set_box_key_reader([this] {
      seen_.push_back(hp_->screen_text());
      prompt_rows_.push_back(hp_->text(kMessagePromptRow, kMessagePromptCol, 25));
      return 257;
    });
  }
  void TearDown() override {
    set_box_key_reader(nullptr);
    settings() = saved_settings_;
    set_dump_file_name(std::string(kDumpFileName));
    reset_message_window();
  }
  std::string area_row(const std::string& screen, int row) {
    // Rows of screen_text() are UTF-8; the message rows hold ASCII inside
    // the frame, so pick the row and cut the area by characters.
    std::istringstream in(screen);
    std::string line;
    for (int r = 1; r <= row; ++r) std::getline(in, line);
    return line;
  }
  std::string dump() {
    std::ifstream in(dir_ / "TAMBRIX.DMP", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  platform::HeadlessPlatform* hp_ = nullptr;
  Settings saved_settings_;
  const test::TempFolder folder_{"zv_msgwin"};
  const fs::path dir_ = folder_.path();
  std::vector<std::string> seen_;
  std::vector<std::string> prompt_rows_;
};

TEST_F(MessageWindowTest, WriteLeavesTheScreenAsItWasAndAppendsToTheDump) {
  hp_->cell(12, 40) = {'X', 0x17};
  std::string before = hp_->screen_text();
  message_window_write("LINE ONE\r\nLINE TWO\r\n");
  EXPECT_EQ(hp_->screen_text(), before);
  EXPECT_TRUE(message_window_pending());
  EXPECT_TRUE(seen_.empty());  // no key wait for two lines
  EXPECT_EQ(dump(), "LINE ONE\r\nLINE TWO\r\n");
}

TEST_F(MessageWindowTest, AcknowledgmentShowsTheKeptLinesAndThePrompt) {
  message_window_write("FIRST\r\nSECOND\r\n");
  std::string before = hp_->screen_text();
  message_window_acknowledge();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(prompt_rows_[0], "Press any key to continue");
  // Row 17 is the (empty) continuation row; the two lines sit above it.
  EXPECT_EQ(hp_->screen_text(), before);
  EXPECT_NE(area_row(seen_[0], 15).find("FIRST"), std::string::npos);
  EXPECT_NE(area_row(seen_[0], 16).find("SECOND"), std::string::npos);
  EXPECT_NE(area_row(seen_[0], 9).find("Program Halt"), std::string::npos);
  EXPECT_FALSE(message_window_pending());
  // Nothing pending: no second wait.
  message_window_acknowledge();
  EXPECT_EQ(seen_.size(), 1u);
}

TEST_F(MessageWindowTest, BoxFrameShadowAndColour) {
  message_window_write("X");
  set_box_key_reader([this] {
    EXPECT_EQ(hp_->ch(8, 10), 0xC9);
    EXPECT_EQ(hp_->ch(8, 72), 0xBB);
    EXPECT_EQ(hp_->ch(19, 10), 0xC8);
    EXPECT_EQ(hp_->ch(19, 72), 0xBC);
    EXPECT_EQ(hp_->ch(13, 10), 0xBA);
    EXPECT_EQ(hp_->attr(13, 40), 0x4F);
    EXPECT_EQ(hp_->ch(9, 73), 0xB0);   // shadow column starts at the second row
    EXPECT_EQ(hp_->ch(20, 73), 0xB0);  // down to the row below the box
    EXPECT_EQ(hp_->attr(20, 11), 0x07);
    EXPECT_NE(hp_->ch(8, 73), 0xB0);   // not beside the first row
    EXPECT_NE(hp_->ch(20, 10), 0xB0);  // nor under the first column
    EXPECT_EQ(hp_->text(9, 35, 12), "Program Halt");
    EXPECT_EQ(hp_->text(17, 12, 1), "X");
    return 257;
  });
  message_window_acknowledge();
}

TEST_F(MessageWindowTest, EighthLinePausesAndPauseOffDoesNotWait) {
  const std::string report = "A\r\nB\r\nC\r\nD\r\n";
  message_window_write(report);
  EXPECT_EQ(message_window_line_count(), 4);
  message_window_write(report);  // the eighth line end pauses
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(prompt_rows_[0], "Press any key to continue");
  EXPECT_EQ(message_window_line_count(), 0);
  // The pause acknowledged the text, but writing after it makes it pending.
  EXPECT_TRUE(message_window_pending());

  settings().message_pause = false;
  message_window_write(report);
  message_window_write(report);
  EXPECT_EQ(seen_.size(), 1u);
  EXPECT_EQ(message_window_line_count(), 0);
}

TEST_F(MessageWindowTest, LongLinesWrapAndTextsContinueOnTheLastRow) {
  message_window_write("ABC");
  EXPECT_EQ(message_window_write_col(), 15);
  message_window_write("DEF");
  EXPECT_EQ(message_window_write_col(), 18);
  message_window_write("\n" + std::string(59, 'x') + "yz\n");
  message_window_acknowledge();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_NE(area_row(seen_[0], 14).find("ABCDEF"), std::string::npos);
  std::string row15 = area_row(seen_[0], 15);
  EXPECT_NE(row15.find(std::string(59, 'x')), std::string::npos);
  EXPECT_EQ(row15.find(std::string(60, 'x')), std::string::npos);
  EXPECT_NE(area_row(seen_[0], 16).find("yz"), std::string::npos);
}

}  // namespace
}  // namespace zv
