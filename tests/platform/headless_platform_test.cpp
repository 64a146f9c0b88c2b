/*
 * Drives the scripted platform and checks that it answers as a PC BIOS keyboard, screen and
 * speaker would. Keys pushed as names or text come back from peek_key and read_key as BIOS words,
 * with the scan code in the high byte and the character in the low one. Timed reads, tones and
 * pauses move a virtual clock that the tests read through now_ms. Each test starts with
 * use_headless, since the termination flag lives outside the object and has to begin at zero.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/platform.h"

namespace zv::platform {
namespace {

TEST(HeadlessPlatform, KeysByNameInOrder) {
  HeadlessPlatform& hp = use_headless();
  hp.push_keys({"Ctrl-Enter", "A", "Esc", "Shift-F1", "KP-Enter"});
  ASSERT_EQ(hp.keys_left(), 5u);
  // Peeking must not consume the key: the read below gets the same 0x1C0A.
  EXPECT_EQ(hp.peek_key()->value, 0x1C0A);
  EXPECT_EQ(hp.read_key(-1)->value, 0x1C0A);
  EXPECT_EQ(hp.shift_state() & kShiftCtrl, kShiftCtrl);
  EXPECT_EQ(hp.read_key(-1)->value, 0x1E41);
  EXPECT_EQ(hp.read_key(-1)->value, 0x011B);
  EXPECT_EQ(hp.read_key(-1)->value, 0x5400);
  EXPECT_EQ(hp.read_key(-1)->value, 0xE00D);
  EXPECT_EQ(terminate_requested(), 0);
}

TEST(HeadlessPlatform, UnknownNameIsRejected) {
  HeadlessPlatform& hp = use_headless();
  EXPECT_THROW(hp.push_key("Hyper-Q"), std::invalid_argument);
  EXPECT_THROW(hp.push_key("F13"), std::invalid_argument);
}

TEST(HeadlessPlatform, EndOfScriptRequestsTerminationOnlyForBlockingReads) {
  HeadlessPlatform& hp = use_headless();
  hp.push_text("é1");
  EXPECT_EQ(hp.read_key(-1)->value, 0x0082);
  EXPECT_EQ(hp.read_key(-1)->value, 0x0231);
  EXPECT_FALSE(hp.read_key(0));
  EXPECT_EQ(terminate_requested(), 0) << "a look that does not wait ends nothing";
  EXPECT_FALSE(hp.read_key(-1));
  EXPECT_NE(terminate_requested(), 0);
  // Asking for the platform again clears the request that the blocking read left behind.
  use_headless();
  EXPECT_EQ(terminate_requested(), 0);
}

TEST(HeadlessPlatform, WaitsPassOnTheVirtualClock) {
  HeadlessPlatform& hp = use_headless();
  hp.push_keys({"Wait:500", "x"});
  EXPECT_EQ(hp.now_ms(), 0u);
  EXPECT_FALSE(hp.peek_key());
  EXPECT_FALSE(hp.read_key(200)) << "the key comes only after the wait";
  EXPECT_EQ(hp.now_ms(), 200u);
  // The timeout alone would run to 200 + 1000 = 1200, but the read returns empty at 500, where the
  // scripted wait ends. The next read then gets the key without moving the clock.
  EXPECT_FALSE(hp.read_key(1000));
  EXPECT_EQ(hp.now_ms(), 500u);
  EXPECT_EQ(hp.read_key(1000)->value, 0x2D78);
  EXPECT_EQ(hp.now_ms(), 500u);
}

TEST(HeadlessPlatform, CtrlBreakNotesBreakAndLeavesTheMark) {
  HeadlessPlatform& hp = use_headless();
  hp.push_keys({"Ctrl-Break", "Enter"});
  auto k = hp.peek_key();
  EXPECT_TRUE(break_pending());
  // The mark is a key that is present and has the value 0, so presence is tested apart from the
  // value.
  ASSERT_TRUE(k);
  EXPECT_EQ(k->value, 0x0000);
  hp.read_key(-1);
  EXPECT_EQ(hp.read_key(-1)->value, 0x1C0D);
  clear_break();
}

TEST(HeadlessPlatform, ScreenReadBack) {
  HeadlessPlatform& hp = use_headless();
  EXPECT_EQ(hp.row_text(1), std::string(80, ' '));
  hp.cell(2, 1) = Cell{0xC9, 0x1E};
  hp.cell(2, 2) = Cell{0xCD, 0x1E};
  hp.cell(2, 3) = Cell{'A', 0x70};
  EXPECT_EQ(hp.text(2, 1, 3), "╔═A");
  EXPECT_EQ(hp.attr(2, 3), 0x70);
  EXPECT_EQ(hp.ch(2, 1), 0xC9);
  EXPECT_EQ(hp.text(2, 79, 5), "  ") << "cut at column 80";
  hp.set_cursor_pos(30, 0);
  EXPECT_EQ(hp.cursor_row(), 25);
  EXPECT_EQ(hp.cursor_col(), 1);
  hp.set_cursor_shape(CursorShape{0x2F, 0});
  EXPECT_FALSE(hp.cursor_visible());
}

TEST(HeadlessPlatform, TonesAndPausesAreRecordedAndTakeTime) {
  HeadlessPlatform& hp = use_headless();
  hp.tone(150, 160);
  hp.pause(50);
  ASSERT_EQ(hp.tones().size(), 2u);
  // A pause is logged as a tone of frequency 0; the clock moves by both durations, 160 + 50 = 210.
  EXPECT_EQ(hp.tones()[0], (HeadlessPlatform::Tone{150, 160}));
  EXPECT_EQ(hp.tones()[1], (HeadlessPlatform::Tone{0, 50}));
  EXPECT_EQ(hp.now_ms(), 210u);
}

}  // namespace
}  // namespace zv::platform
