/*
 * Checks the Program Stop box: what it shows, which keys continue or end the program, and how
 * Ctrl-Break leads to it. Most tests replace the box's key reader with a scripted one that copies
 * the box's text off the screen before answering, because the box is gone once the call returns.
 * Continuing is a normal return, ending is a ProgramExit exception with status 0. The last key
 * tests use the real keyboard path instead.
 */
#include "engine/windows/stop_prompt.h"

#include <gtest/gtest.h>

#include <deque>

#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/screen/blanker.h"
#include "engine/screen/keyboard.h"
#include "engine/windows/message_box.h"
#include "platform/platform.h"

namespace zv {
namespace {

class StopPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp_ = &platform::use_headless();
    saved_ = settings();
    // One row is recorded per key read, so the size of message_rows_ also tells how often the
    // prompt asked. Running out of keys throws a runtime_error rather than a ProgramExit, so a
    // prompt that keeps asking cannot pass for a normal end.
    set_box_key_reader([this] {
      message_rows_.push_back(hp_->text(13, 18, 46));
      prompt_rows_.push_back(hp_->text(15, 18, 46));
      if (keys_.empty()) throw std::runtime_error("prompt read more keys than scripted");
      int k = keys_.front();
      keys_.pop_front();
      return k;
    });
  }
  // The key reader, settings and pending break outlive the test object. The reader also captures
  // this, so it must be removed before the object goes.
  void TearDown() override {
    set_box_key_reader(nullptr);
    settings() = saved_;
    platform::clear_break();
  }
  platform::HeadlessPlatform* hp_ = nullptr;
  Settings saved_;
  std::deque<int> keys_;
  std::vector<std::string> message_rows_, prompt_rows_;
};

TEST_F(StopPromptTest, EnterAndCtrlEnterContinueWithTheScreenPutBack) {
  for (int key : {257, 280}) {
    hp_->cell(12, 30) = {'Q', 0x1E};
    std::string before = hp_->screen_text();
    keys_ = {key};
    program_stop("'CREATES DUPLICATE KEY'");
    EXPECT_EQ(hp_->screen_text(), before) << key;
    EXPECT_EQ(hp_->attr(12, 30), 0x1E);
  }
  // The message is centred in 46 columns: 23 characters leave 23 blanks, 11 on the left and the
  // odd one on the right.
  EXPECT_EQ(message_rows_[0], "           'CREATES DUPLICATE KEY'            ");
  EXPECT_EQ(prompt_rows_[0], " Press Esc to quit program, Enter to continue ");
}

TEST_F(StopPromptTest, BoxTitleAndShadow) {
  set_box_key_reader([this] {
    EXPECT_EQ(hp_->ch(10, 16), 0xC9);
    EXPECT_EQ(hp_->ch(10, 65), 0xBB);
    EXPECT_EQ(hp_->ch(16, 16), 0xC8);
    EXPECT_EQ(hp_->ch(16, 65), 0xBC);
    EXPECT_EQ(hp_->attr(14, 40), 0x4F);
    EXPECT_EQ(hp_->text(11, 35, 12), "Program Stop");
    // The shadow is the box moved one row down and one column right, so it covers column 66 from
    // row 11 and row 17 from column 17. The two corners it must leave alone are checked last.
    EXPECT_EQ(hp_->ch(11, 66), 0xB0);  // shadow from the second row
    EXPECT_EQ(hp_->ch(17, 66), 0xB0);  // down to the row below the box
    EXPECT_EQ(hp_->ch(17, 17), 0xB0);
    EXPECT_EQ(hp_->attr(17, 17), 0x07);
    EXPECT_NE(hp_->ch(10, 66), 0xB0);
    EXPECT_NE(hp_->ch(17, 16), 0xB0);
    return 257;
  });
  program_stop("M");
}

TEST_F(StopPromptTest, EscCtrlEscAndCtrlQEndWithStatusZero) {
  for (int key : {256, 279, 593}) {
    keys_ = {key};
    std::string before = hp_->screen_text();
    try {
      program_stop("FAILED");
      ADD_FAILURE() << "key " << key << " went on";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 0) << key;
    }
    // The screen is already put back when the exception arrives, so an ending program does not
    // leave the box behind.
    EXPECT_EQ(hp_->screen_text(), before) << key;
  }
}

TEST_F(StopPromptTest, OtherKeysBeepAndAreIgnored) {
  keys_ = {'x', 262, 257};
  program_stop("M");
  EXPECT_EQ(message_rows_.size(), 3u);
  std::vector<platform::HeadlessPlatform::Tone> two_beeps = {{150, 160}, {150, 160}};
  EXPECT_EQ(hp_->tones(), two_beeps);
}

TEST_F(StopPromptTest, MessageText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {std::string(60, 'A'), std::string(46, 'A')},
      {"   LEADING", "LEADING"},
      {"TRAILING \t\r\n\b ", "TRAILING"},
      {std::string("NUL\0INSIDE", 10), "NUL INSIDE"},
      {std::string(40, ' ') + "ABCDEFGHIJ", "ABCDEF"},  // cut first, then moved left
      {"    ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(stop_message_text(c.in), c.out) << c.in;

  keys_ = {257};
  program_stop(std::string(60, 'Z'));
  EXPECT_EQ(message_rows_[0], std::string(46, 'Z'));
}

TEST_F(StopPromptTest, StatementFormQuotesItsOperand) {
  keys_ = {257, 257, 257};
  program_stop_statement(std::nullopt);
  program_stop_statement(std::string_view("CREATES DUPLICATE KEY"));
  program_stop_statement(std::string_view(std::string(300, 'L')));
  EXPECT_EQ(message_rows_[0], "               NO REASON GIVEN                ");
  EXPECT_EQ(message_rows_[1], "           'CREATES DUPLICATE KEY'            ");
  // An operand too long for the box appears without even its opening quote.
  EXPECT_EQ(message_rows_[2], std::string(46, 'L'));
}

// With the prompt off, program_stop returns as if Enter had been pressed, and the poll still uses
// up the pending break so that it cannot surface later.
TEST_F(StopPromptTest, StopPromptOffShowsNothing) {
  settings().stop_prompt_off = true;
  std::string before = hp_->screen_text();
  program_stop("ANY");
  platform::note_break();
  poll_ctrl_break();
  EXPECT_TRUE(message_rows_.empty());
  EXPECT_EQ(hp_->screen_text(), before);
  EXPECT_FALSE(platform::break_pending());
}

TEST_F(StopPromptTest, CtrlBreakAsksAndABreakDuringThePromptEnds) {
  blank_display();
  platform::note_break();
  keys_ = {257};
  poll_ctrl_break();
  ASSERT_EQ(message_rows_.size(), 1u);
  EXPECT_EQ(message_rows_[0], "                  Ctrl-Break                  ");
  // The display was blanked beforehand; the prompt has to light it again or the user would not see
  // the question.
  EXPECT_TRUE(hp_->display_enabled());
  EXPECT_FALSE(platform::break_pending());

  // A second break while the prompt waits ends the program with status 0.
  set_box_key_reader([] {
    platform::note_break();
    // This poll runs while program_stop is still waiting and throws, so the return below it is not
    // reached. The active flag must be cleared while the exception unwinds, as checked at the end.
    poll_ctrl_break();
    return 257;
  });
  try {
    program_stop("WAITING");
    ADD_FAILURE() << "a break during the prompt went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_FALSE(program_stop_active());
}

// Ctrl-Break typed while the program waits for a key, through the real key
// wait: the prompt comes up, Enter goes on to the next key, Esc ends.
TEST_F(StopPromptTest, CtrlBreakAtTheKeyWait) {
  set_box_key_reader(nullptr);
  reset_keyboard();
  set_default_break_poll(poll_ctrl_break);  // as the start-up wiring does
  // One queue feeds both waits: the prompt takes Enter, and wait_key then returns the A.
  hp_->push_keys({"Ctrl-Break", "Enter", "A"});
  std::string before = hp_->screen_text();
  EXPECT_EQ(wait_key(), 'A');
  EXPECT_EQ(hp_->screen_text(), before);

  hp_->push_keys({"Ctrl-Break", "x", "Esc"});
  try {
    wait_key();
    ADD_FAILURE() << "Esc at the prompt went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }

  settings().stop_prompt_off = true;
  hp_->push_keys({"Ctrl-Break", "B"});
  EXPECT_EQ(wait_key(), 'B');
  reset_keyboard();
  // TearDown does not reset the default poll, so the test removes it itself.
  set_default_break_poll(nullptr);
}

TEST_F(StopPromptTest, PollWithoutBreakDoesNothing) {
  poll_ctrl_break();
  EXPECT_TRUE(message_rows_.empty());
}

}  // namespace
}  // namespace zv
