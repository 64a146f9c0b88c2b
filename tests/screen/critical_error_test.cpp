/*
 * Checks the prompt shown for critical device errors in three stages: the two message lines as
 * plain strings, the drawn box cell by cell, and the full exchange with queued keys. The fixture
 * fills a headless screen with a known pattern and keeps a copy. Tests that run the whole prompt
 * feed it keys and then compare the screen with that copy where restoring matters. Retry and
 * Ignore come back as return values, while Abort and an exhausted key queue leave by a ProgramExit
 * with status 2.
 */
#include "engine/windows/critical_error.h"

#include <gtest/gtest.h>

#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "platform/platform.h"

namespace zv {
namespace {

using platform::HeadlessPlatform;

// Starts from a disk write error and overrides direction and drive, so a table row names only what
// differs from a write to C:.
CriticalError disk(int type, bool writing = true, char drive = 'C') {
  CriticalError e = disk_write_error(type);
  e.writing = writing;
  e.drive = drive;
  return e;
}
// Keeps the printer error's other fields and swaps the name. The name alone changes the wording:
// kCritNotReady gives "Printer off-line" for the printer but "Device not ready" for AUX.
CriticalError device(const char* name, int type) {
  CriticalError e = printer_error(type);
  e.name = name;
  return e;
}

TEST(CriticalErrorText, LinesByDeviceAndErrorType) {
  // Still carries drive C and the write flag, yet its device line must mention neither, because
  // the device kind takes precedence.
  CriticalError fat = disk(kCritGeneralFailure);
  fat.device = CriticalDevice::kAllocationTable;
  struct Case {
    CriticalError e;
    const char* first;
    const char* second;
  } cases[] = {
      {printer_error(kCritNotReady), "Error on Printer ", "Printer off-line"},
      {printer_error(kCritOutOfPaper), "Error on Printer ", "Printer out of paper"},
      {printer_error(kCritGeneralFailure), "Error on Printer ", "Printer off-line"},
      {printer_error(kCritCrcError), "Error on Printer ", "CRC data error"},
      {device("AUX", kCritNotReady), "Error on AUX     ", "Device not ready"},
      {device("COM1    ", kCritGeneralFailure), "Error on COM1    ", "General failure"},
      {disk(kCritWriteProtected), "Error on disk C: during write", "Write to write-protected disk"},
      {disk(kCritSectorNotFound, false, 'A'), "Error on disk A: during read", "Sector not found"},
      {disk(kCritNotReady), "Error on disk C: during write", "Device not ready"},
      {disk(kCritGeneralFailure), "Error on disk C: during write", "General failure"},
      {fat, "Memory image corrupt", "General failure"},
  };
  // Device names fill eight columns: "AUX" gains five spaces, and "COM1    ", already eight long,
  // gains none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + std::string(" / ") + c.second);
    EXPECT_EQ(critical_error_device_line(c.e), c.first);
    EXPECT_EQ(critical_error_type_line(c.e), c.second);
  }
}

class CriticalPromptTest : public ::testing::Test {
 protected:
  // The pattern changes from cell to cell, so a restore that is shifted or incomplete shows up as
  // a mismatch.
  void SetUp() override {
    hp_ = &platform::use_headless();
    settings() = Settings{};
    // Something under the box that must come back afterwards.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        hp_->cell(r, c) = platform::Cell{uint8_t('a' + (r + c) % 26), 0x17};
    // Must follow the fill, since this copy is what the restore checks compare against.
    before_ = hp_->video();
    // Row 3, column 4 lies outside the box, and the prompt has to put the cursor back there.
    hp_->set_cursor_pos(3, 4);
  }
  HeadlessPlatform* hp_ = nullptr;
  platform::VideoMemory before_;
};

TEST_F(CriticalPromptTest, BoxAndTextsForThePrinter) {
  draw_critical_error_prompt(printer_error(kCritNotReady));
  HeadlessPlatform& hp = *hp_;
  // The box covers rows 9 to 15 and columns 21 to 61, 41 columns in all (21 + 41 - 1 = 61).
  EXPECT_EQ(hp.text(9, 21, 41), "╔═══════════════════════════════════════╗");
  EXPECT_EQ(hp.text(10, 21, 41), "║                                       ║");
  EXPECT_EQ(hp.text(15, 21, 41), "╚═══════════════════════════════════════╝");
  EXPECT_EQ(hp.text(11, 23, 17), "Error on Printer ");
  EXPECT_EQ(hp.text(12, 23, 16), "Printer off-line");
  EXPECT_EQ(hp.text(13, 21, 41), "║ Action:           Retry Abort Ignore  ║");
  for (int r = 9; r <= 15; ++r)
    for (int c = 21; c <= 61; ++c) {
      // Columns 41, 47 and 53 hold the first letters of Retry, Abort and Ignore; each of the first
      // two words takes five cells plus a space.
      bool initial = r == 13 && (c == 41 || c == 47 || c == 53);
      EXPECT_EQ(hp.attr(r, c), initial ? 0x4F | 0x08 : 0x4F) << r << "," << c;
    }
  // Row 7, column 20 is above and left of the frame, so drawing must leave it alone.
  EXPECT_EQ(hp.video()[platform::cell_index(7, 20)], before_[platform::cell_index(7, 20)]);
}

TEST_F(CriticalPromptTest, DiskAndAllocationTableOfferNoIgnore) {
  draw_critical_error_prompt(disk(kCritGeneralFailure));
  EXPECT_EQ(hp_->text(11, 23, 29), "Error on disk C: during write");
  // Reads columns 41 to 60, which include the place at 53 where Ignore would stand, so a leftover
  // word would be caught.
  EXPECT_EQ(hp_->text(13, 41, 20), "Retry Abort         ");

  CriticalError fat = disk(kCritGeneralFailure);
  fat.device = CriticalDevice::kAllocationTable;
  draw_critical_error_prompt(fat);
  // Row 10, blank for the printer, carries an extra heading for the allocation table.
  EXPECT_EQ(hp_->text(10, 23, 21), "File allocation table");
  EXPECT_EQ(hp_->text(11, 23, 20), "Memory image corrupt");
  EXPECT_EQ(hp_->text(13, 41, 20), "Retry Abort         ");
}

TEST_F(CriticalPromptTest, AnswersRestoreTheScreen) {
  // For rows with aborts set, answer is only a filler, as no value comes back to compare.
  struct Case {
    std::vector<std::string_view> keys;
    CriticalError e;
    bool aborts;
    CriticalAnswer answer;
    size_t beeps;
  } cases[] = {
      {{"r"}, printer_error(), false, CriticalAnswer::kRetry, 0},
      {{"R"}, disk(kCritGeneralFailure), false, CriticalAnswer::kRetry, 0},
      {{"x", "Enter", "i"}, printer_error(), false, CriticalAnswer::kIgnore, 2},
      // Ignore is not offered for a disk: I beeps like any other key.
      {{"i", "a"}, disk(kCritGeneralFailure), true, CriticalAnswer::kRetry, 1},
      {{"A"}, printer_error(), true, CriticalAnswer::kRetry, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    hp_->clear_tones();
    // Gives each case a fresh screen, so a failed restore in one does not spoil the next.
    hp_->video() = before_;
    for (auto k : c.keys) hp_->push_key(k);
    if (c.aborts) {
      try {
        critical_error_prompt(c.e);
        // ADD_FAILURE rather than FAIL, so the screen and cursor checks below still run.
        ADD_FAILURE() << "Abort returned";
      } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 2);
      }
    } else {
      EXPECT_EQ(critical_error_prompt(c.e), c.answer);
    }
    // Every queued key must be used: with x, Enter, i the first two beep and the third answers,
    // giving two tones and an empty queue.
    EXPECT_EQ(hp_->keys_left(), 0u);
    EXPECT_TRUE(hp_->video() == before_);
    EXPECT_FALSE(hp_->cursor_visible());
    EXPECT_EQ(hp_->cursor_row(), 3);
    EXPECT_EQ(hp_->cursor_col(), 4);
    ASSERT_EQ(hp_->tones().size(), c.beeps);
    for (const auto& t : hp_->tones()) EXPECT_EQ(t, (HeadlessPlatform::Tone{150, 160}));
  }
}

TEST_F(CriticalPromptTest, ShownWithTheDisplayOffAndBreakKeptForLater) {
  hp_->set_display_enabled(false);
  platform::note_break();
  // Ctrl-Break neither answers nor cancels the prompt; the r behind it does the answering, and the
  // break noted earlier is still pending afterwards.
  hp_->push_keys({"Ctrl-Break", "r"});
  EXPECT_EQ(critical_error_prompt(printer_error()), CriticalAnswer::kRetry);
  EXPECT_TRUE(platform::break_pending());
  // The pending break lives outside the fixture and would otherwise carry over into later tests.
  platform::clear_break();
}

TEST_F(CriticalPromptTest, NobodyLeftToAnswerAborts) {
  // The script is used up: the platform asks the program to end.
  try {
    critical_error_prompt(printer_error());
    FAIL() << "returned without an answer";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 2);
  }
  EXPECT_TRUE(hp_->video() == before_);
  // Withdraws the request to end that the empty key queue caused, so that later tests do not
  // inherit it.
  platform::clear_terminate();
}

}  // namespace
}  // namespace zv
