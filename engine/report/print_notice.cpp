/*
 * Draws a framed one-line box over the screen, and can also hold it there for a while and take it
 * away again. Drawing alone leaves the box standing, so a caller that wants the screen back saves
 * the cells first and restores them; the timed form does both itself. Both forms get the box's
 * size and position from the same calculation, so the cells saved are just those drawn on.
 */
#include "engine/report/print_notice.h"

#include <algorithm>

#include "engine/windows/message_box.h"
#include "platform/platform.h"

namespace zv {
namespace {

constexpr int kPollMs = 50;
// With two frame characters and two blanks the widest box is 74 + 4 = 78 columns; longer text is
// cut.
constexpr size_t kMaxText = 74;

// Single-line frame, code page 437.
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr uint8_t kHorizontal = 0xC4, kVertical = 0xB3;

struct Placement {
  int left;
  int cols;
};

Placement place(const std::string& text) {
  const int cols = int(std::min(text.size(), kMaxText)) + 4;
  return {centred_col(1, platform::kCols, cols), cols};
}

}  // namespace

SavedCells save_print_notice_area() {
  return save_cells(kPrintNoticeRow - 1, 1, 3, platform::kCols);
}

void draw_print_notice(const std::string& text) {
  const Placement at = place(text);
  const std::string shown = text.substr(0, kMaxText);
  std::string edge(size_t(at.cols - 2), char(kHorizontal));
  put_text(kPrintNoticeRow - 1, at.left, std::string(1, char(kTopLeft)) + edge + char(kTopRight),
           kPrintNoticeColour);
  put_text(kPrintNoticeRow, at.left,
           std::string(1, char(kVertical)) + " " + shown + " " + char(kVertical),
           kPrintNoticeColour);
  put_text(kPrintNoticeRow + 1, at.left,
           std::string(1, char(kBottomLeft)) + edge + char(kBottomRight), kPrintNoticeColour);
}

void show_print_notice(const std::string& text) {
  if (text.empty()) return;
  platform::Platform& p = platform::platform();
  const Placement at = place(text);
  SavedCells saved = save_cells(kPrintNoticeRow - 1, at.left, 3, at.cols);
  const bool display_was_on = p.display_enabled();
  p.set_display_enabled(true);
  draw_print_notice(text);
  p.flush();
  // Pausing in 50 ms steps, the loop notices a key or a request to end about one step later at
  // most.
  const uint64_t until = p.now_ms() + kPrintNoticeMs;
  while (!p.peek_key() && !platform::terminate_requested() && p.now_ms() < until) p.pause(kPollMs);
  restore_cells(saved);
  p.set_display_enabled(display_was_on);
  p.flush();
}

}  // namespace zv
