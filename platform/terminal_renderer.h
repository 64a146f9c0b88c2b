// Terminal output: the 80 x 25 cells turned into the bytes that show them.
//
// The renderer remembers the frame the terminal shows and sends only the
// cells that differ, each run with one cursor move and one colour change
// at most.  Cells are always painted with their character and colour; the
// erase sequences are never used (terminals disagree about the colour of
// erased cells).  Characters are code page 437 shown as UTF-8; attributes
// become SGR colours: PC colour index to ANSI index by swapping bits 0 and
// 2, foreground 0-7 as 30-37 and 8-15 as 90-97, background 40-47, bit 7
// as blink (5).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace zv::platform {

// The SGR sequence for a PC attribute ("ESC [0;...m").
std::string sgr_for_attr(uint8_t attr);

// DECSCUSR shape number for a scan-line cursor shape: underline, bar or
// block by the part of the cell the scan lines cover.
int cursor_style_for_shape(CursorShape shape);

struct CursorState {
  int row1 = 1;
  int col1 = 1;
  CursorShape shape{};
  bool operator==(const CursorState&) const = default;
};

class TerminalRenderer {
 public:
  // Bytes that bring the terminal from the frame last rendered to this one.
  // With the display off every cell shows as a black blank and the cursor
  // is hidden.
  std::string render(const VideoMemory& cells, bool display_on, const CursorState& cursor);
  // The terminal's contents are unknown (start, resize, after the size
  // message): the next render paints every cell and sets the cursor.
  void invalidate() { shown_.reset(); }

 private:
  std::optional<VideoMemory> shown_;
  std::optional<CursorState> cursor_;
  std::optional<bool> visible_;
  int style_ = -1;
};

}  // namespace zv::platform
