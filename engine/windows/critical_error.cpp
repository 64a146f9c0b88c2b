/*
 * Shows a device error in a box over the current screen and waits for Retry, Abort or Ignore.
 * critical_error_prompt() saves the cells under the box, has draw_critical_error_prompt() fill it,
 * gets the answer from read_choice() and puts the screen back. Retry and Ignore are returned to
 * the caller, while Abort goes to program_exit(). Saving, drawing and restoring all take the box
 * height from bottom_of(), so they cover the same cells.
 */
#include "engine/windows/critical_error.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/run_error.h"
#include "engine/screen/frame.h"
#include "engine/screen/key_bar.h"
#include "engine/screen/keyboard.h"
#include "engine/windows/help_window.h"
#include "engine/windows/message_box.h"
#include "platform/platform.h"

namespace zv {
namespace {

using platform::Cell;
using platform::Platform;

constexpr int kTop = 9, kBottom = 15, kLeft = 21, kRight = 61;

constexpr int kTextCol = 23;
constexpr int kDetailRow = 14;
constexpr size_t kMaxDetailLines = 3;
// 61 - 1 - 23 = 37 characters, columns 23 to 59, which leaves column 60 blank before the frame.
constexpr size_t kDetailWidth = size_t(kRight - 1 - kTextCol);

// Bottom frame row. No detail or one line gives 15; two lines give 16, and three or more give 17.
int bottom_of(const CriticalError& e) {
  return e.detail.empty() ? kBottom : kDetailRow + int(std::min(e.detail.size(), kMaxDetailLines));
}

// Directly after "Action:", which fills columns 23 to 29. The longest answer, "Ignore", ends at
// column 35, short of the choices from column 41.
constexpr int kAnswerCol = 30;
constexpr int kActionRow = 13;
constexpr uint8_t kF1Scan = 0x3B;

bool is_printer(const CriticalError& e) {
  // Only the first three characters are compared, so the blank padding of the name does not
  // matter.
  return e.device == CriticalDevice::kCharacter && e.name.compare(0, 3, "PRN") == 0;
}

void put_text(Platform& p, int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) {
    if (col > platform::kCols) break;
    p.cell(row, col++) = Cell{uint8_t(c), attr};
  }
}

// A choice word with its first letter in high intensity.
void put_choice(Platform& p, int col, std::string_view word, uint8_t attr) {
  put_text(p, kActionRow, col, word, attr);
  p.cell(kActionRow, col).attr = uint8_t(attr | 0x08);
}

// Writes the inside as blanks along with the frame, so nothing of the old screen shows through;
// the texts must be put in afterwards.
void draw_box(Platform& p, uint8_t attr, int bottom) {
  const int rows = bottom - kTop + 1, cols = kRight - kLeft + 1;
  for (int r = kTop; r <= bottom; ++r) {
    const std::string line =
        frame_row(FrameLine::kDouble, frame_row_at(r - kTop + 1, rows), size_t(cols), ' ');
    for (int c = kLeft; c <= kRight; ++c)
      p.cell(r, c) = Cell{uint8_t(line[size_t(c - kLeft)]), attr};
  }
}

// The engine's error beep: 150 Hz for 16 hundredths of a second.
void error_beep() {
  beep();
}

// The order must match kWords in critical_error_prompt(), which is indexed by these values.
enum class Choice { kRetry, kAbort, kIgnore };

// Waits for R, A or I (I only where offered).  A request to end the
// program (the terminal went away) is taken as Abort: nobody is left to
// answer.
Choice read_choice(Platform& p, bool ignore_offered, const std::string& help_topic) {
  static constexpr KeyBarItem kAll[] = {
      {"R", "Retry"}, {"I", "Ignore"}, {"A", "End the program"}, {"F1", "Help"}};
  static constexpr KeyBarItem kNoIgnore[] = {
      {"R", "Retry"}, {"A", "End the program"}, {"F1", "Help"}};
  std::span<const KeyBarItem> keys =
      ignore_offered ? std::span<const KeyBarItem>(kAll) : std::span<const KeyBarItem>(kNoIgnore);
  // Help is the last entry of both lists, so dropping the last one hides it when there is no
  // topic.
  if (help_topic.empty()) keys = keys.first(keys.size() - 1);
  BoxKeyBar bar(keys);
  // A break must not answer the prompt. One pending now or arriving during the wait is remembered
  // and cleared, then noted again once a choice is made, so it is still there for the caller.
  bool break_was_pending = platform::break_pending();
  platform::clear_break();
  std::optional<Choice> choice;
  while (!choice) {
    std::optional<platform::BiosKey> key = p.read_key(-1);
    if (!key) {
      if (platform::terminate_requested()) {
        choice = Choice::kAbort;
      } else if (platform::break_pending()) {
        break_was_pending = true;
        platform::clear_break();
      }
      continue;
    }
    uint8_t ch = key->ch();
    if (ch >= 'a' && ch <= 'z') ch = uint8_t(ch - 'a' + 'A');
    // F1 arrives as a scan code with character 0. Without a help topic it falls through to the
    // beep like any other unused key.
    if (key->scan() == kF1Scan && ch == 0 && !help_topic.empty()) {
      show_help(help_topic);
      // The cursor is set up again at the answer position after the help window.
      p.set_cursor_pos(kActionRow, kAnswerCol);
      p.set_cursor_shape(platform::CursorShape{6, 7});
      p.flush();
      continue;
    }
    if (ch == 'R') {
      choice = Choice::kRetry;
    } else if (ch == 'A') {
      choice = Choice::kAbort;
    } else if (ch == 'I' && ignore_offered) {
      choice = Choice::kIgnore;
    } else {
      error_beep();
    }
  }
  if (break_was_pending) platform::note_break();
  return *choice;
}

}  // namespace

CriticalError printer_error(int error_type) {
  CriticalError e;
  // A character device is what makes the prompt offer Ignore.
  e.device = CriticalDevice::kCharacter;
  e.name = "PRN     ";
  e.error_type = error_type;
  return e;
}

CriticalError disk_write_error(int error_type) {
  CriticalError e;
  // As a disk error it offers only Retry and Abort, and its device line reads "Error on disk C:
  // during write".
  e.device = CriticalDevice::kDisk;
  e.drive = 'C';
  e.writing = true;
  e.error_type = error_type;
  return e;
}

std::string critical_error_device_line(const CriticalError& e) {
  switch (e.device) {
    case CriticalDevice::kDisk:
      return std::string("Error on disk ") + e.drive + ":" + " during " +
             (e.writing ? "write" : "read");
    case CriticalDevice::kAllocationTable:
      return "Memory image corrupt";
    case CriticalDevice::kCharacter:
      break;
  }
  if (is_printer(e)) return "Error on Printer ";
  // Names are cut or blank-padded to exactly 8 characters: "COM1" becomes "COM1" and four blanks.
  std::string name = e.name.substr(0, 8);
  name.resize(8, ' ');
  return "Error on " + name;
}

std::string critical_error_type_line(const CriticalError& e) {
  bool printer = is_printer(e);
  switch (e.error_type) {
    case kCritWriteProtected:
      return "Write to write-protected disk";
    case kCritNotReady:
      return printer ? "Printer off-line" : "Device not ready";
    case kCritCrcError:
      return "CRC data error";
    case kCritSectorNotFound:
      return "Sector not found";
    case kCritOutOfPaper:
      return "Printer out of paper";
    default:
      // For a printer, unlisted error types read the same as not ready.
      return printer ? "Printer off-line" : "General failure";
  }
}

// Draws the box and its texts only; saving the cells beneath, placing the cursor and flushing are
// left to the caller. Detail beyond three lines or 37 characters a line is dropped.
void draw_critical_error_prompt(const CriticalError& e) {
  Platform& p = platform::platform();
  const uint8_t attr = error_colour();
  draw_box(p, attr, bottom_of(e));
  for (size_t i = 0; i < e.detail.size() && i < kMaxDetailLines; ++i)
    put_text(p, kDetailRow + int(i), kTextCol, e.detail[i].substr(0, kDetailWidth), attr);
  if (e.device == CriticalDevice::kAllocationTable)
    put_text(p, 10, kTextCol, "File allocation table", attr);
  put_text(p, 11, kTextCol, critical_error_device_line(e), attr);
  put_text(p, 12, kTextCol, critical_error_type_line(e), attr);
  put_text(p, kActionRow, kTextCol, "Action:", attr);
  put_choice(p, 41, "Retry", attr);
  put_choice(p, 47, "Abort", attr);
  if (e.device == CriticalDevice::kCharacter) put_choice(p, 53, "Ignore", attr);
}

CriticalAnswer critical_error_prompt(const CriticalError& e) {
  Platform& p = platform::platform();
  const uint8_t attr = error_colour();

  const int bottom = bottom_of(e);
  // Sized for the tallest box: 9 rows of 41 columns, 369 cells. A shorter box uses only the front
  // part.
  std::array<Cell, (kDetailRow + kMaxDetailLines - kTop + 1) * (kRight - kLeft + 1)> saved;
  size_t i = 0;
  for (int r = kTop; r <= bottom; ++r)
    for (int c = kLeft; c <= kRight; ++c) saved[i++] = p.cell(r, c);
  const bool display_was_on = p.display_enabled();
  const int cursor_row = p.cursor_row(), cursor_col = p.cursor_col();

  // The display may be switched off at this point, and the prompt has to be visible; the earlier
  // state is put back below.
  p.set_display_enabled(true);
  draw_critical_error_prompt(e);
  const bool ignore_offered = e.device == CriticalDevice::kCharacter;

  p.set_cursor_pos(kActionRow, kAnswerCol);
  p.set_cursor_shape(platform::CursorShape{6, 7});
  p.flush();

  Choice choice = read_choice(p, ignore_offered, e.help_topic);

  static constexpr std::string_view kWords[] = {"Retry", "Abort", "Ignore"};
  put_text(p, kActionRow, kAnswerCol, kWords[int(choice)], attr);
  p.set_cursor_shape(platform::CursorShape{0x20, 0});
  p.flush();

  // Restored in the same row and column order as saved, and before the choice is acted on, so
  // Abort also leaves the earlier screen in place.
  i = 0;
  for (int r = kTop; r <= bottom; ++r)
    for (int c = kLeft; c <= kRight; ++c) p.cell(r, c) = saved[i++];
  p.set_cursor_pos(cursor_row, cursor_col);
  p.set_display_enabled(display_was_on);
  p.flush();

  switch (choice) {
    case Choice::kRetry:
      return CriticalAnswer::kRetry;
    case Choice::kIgnore:
      return CriticalAnswer::kIgnore;
    case Choice::kAbort:
      break;
  }
  program_exit(2);
}

}  // namespace zv
