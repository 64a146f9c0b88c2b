// Terminal output: the 80 x 25 cells, the key bar and the rest of the
// terminal turned into the bytes that show them.
//
// The terminal's whole area is one frame: the screen in its top left
// corner, the key bar on row 26 (80 cells in kKeyBarAttr, when the
// terminal has that row and the bar has text), every other cell a blank in
// 0x07, so the screen stands on black.  The renderer remembers the frame
// and the terminal state it left (cursor, colours, character set) and
// sends only what differs: per changed cell its character, with a colour
// change only for the parts of the colour that change (a blank shows only
// its background: its foreground and blink stay as they are, except under
// the cursor, which terminals draw in the cell's foreground), a cursor move
// only where the next changed cell is not where the cursor already is, and
// the cursor shown or hidden only when that changes.  A move is the
// shortest of: the absolute move, line feeds and backspaces or the relative
// moves, a carriage return first, a short gap of unchanged cells written
// again, and after a row's last column the terminal's own wrap to the next
// row.  Cells are always
// painted with their character and colour; the erase sequences are never used (terminals disagree
// about the colour of erased cells).
//
// Characters: code page 437 as UTF-8, or for a terminal that does not
// decode UTF-8 through the DEC special graphics set (ESC ( 0 ... ESC ( B)
// and ASCII stand-ins, or ASCII stand-ins only.  Without UTF-8 the full
// block is a blank in reverse video, which shows it exactly.
//
// Colours: PC colour index to ANSI index by swapping bits 0 and 2.  With
// the terminal's palette: foreground 0-7 as SGR 30-37 and 8-15 as 90-97
// (the Linux console: 30-37 with bold for 8-15), background 40-47.  With
// the VGA palette: the PC's own 16 colours as 24-bit colour (38;2 / 48;2).
// Attribute bit 7 is blink (5), which the Linux console shows as a bright
// background.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace zv::platform {

enum class Charset : uint8_t {
  kUtf8,   // code page 437 as UTF-8
  kDec,    // DEC special graphics for lines and shades, ASCII for the rest
  kAscii,  // ASCII stand-ins only
};

enum class Palette : uint8_t {
  kTerminal,  // the terminal's own 16 colours
  kVga,       // the PC's 16 colours as 24-bit colour
};

struct TerminalStyle {
  Charset charset = Charset::kUtf8;
  Palette palette = Palette::kTerminal;
  // The Linux text console: bright foregrounds through bold, its own
  // cursor shapes (CSI ? n c) instead of DECSCUSR.
  bool linux_console = false;
  bool operator==(const TerminalStyle&) const = default;
};

// The 24-bit colour of a PC colour index 0-15 (brown, not dark yellow, for 6).
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb vga_colour(int pc_colour);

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
  static constexpr uint8_t kKeyBarAttr = 0x70;
  static constexpr uint8_t kOutsideAttr = 0x07;

  explicit TerminalRenderer(TerminalStyle style = {});

  // The terminal's size in cells (at least 80 x 25 is assumed); a change
  // repaints everything at the next render.
  void set_size(int cols, int rows);
  void set_style(TerminalStyle style);
  const TerminalStyle& style() const { return style_; }

  // Bytes that bring the terminal from the frame last rendered to this one.
  // With the display off every cell shows as a black blank and the cursor
  // is hidden.
  std::string render(const VideoMemory& cells, std::string_view key_bar, bool display_on,
                     const CursorState& cursor);
  // The terminal's contents and state are unknown (start, resize, after
  // the size message, after a suspend): the next render paints every cell
  // and sets colours, character set and cursor afresh.
  void invalidate();

 private:
  // How one character is written: its bytes, the character set it needs
  // in G0 (any: the same in both), and whether it shows in reverse video.
  enum class Set : uint8_t { kAny, kAscii, kDec };
  struct Glyph {
    std::string bytes;
    Set set = Set::kAny;
    bool reverse = false;
    bool blank = false;  // shows only its background
  };
  // The SGR state of the terminal; -1: not known.
  struct Pen {
    int fg = -1, bg = -1;
    int blink = -1, reverse = -1, bold = -1;
    bool operator==(const Pen&) const = default;
  };
  // What the terminal holds after our last write.  The cursor's place is
  // known when row >= 0; col == cols_ when it waits to wrap after the
  // row's last column.
  struct State {
    Pen pen;
    Set set = Set::kAny;  // kAny: not known
    int row = -1, col = -1;
  };
  // A way to move the cursor: its bytes, the state after them, and the
  // cells of a row written again on the way (none when to <= from).
  struct Move {
    std::string bytes;
    State st;
    int row = -1, from = 0, to = 0;
  };

  void compose(const VideoMemory& cells, std::string_view key_bar, bool display_on);
  // Writes a cell where the cursor is; a blank that is not `exact` keeps
  // the pen's foreground and blink.  Returns whether it was written so.
  bool put(std::string& out, State& st, Cell cell, bool exact) const;
  // The shortest way from the cursor to row, col (where a character is to
  // be written, or where the cursor is to stay), and taking it.
  Move plan(int row, int col, bool to_write) const;
  void apply(std::string& out, const Move& m);
  void along(Move& m, int col) const;
  void append_sgr(std::string& out, Pen& pen, Pen want, bool blank) const;

  TerminalStyle style_;
  Glyph glyphs_[256];
  int cols_ = kCols, rows_ = kRows;
  std::vector<Cell> frame_, shown_;  // cols_ x rows_, row by row
  // Blanks shown with another foreground or blink than their attribute's.
  std::vector<bool> loose_;
  bool full_ = true;  // shown_ is not what the terminal shows
  State st_;
  int visible_ = -1;  // cursor shown: 1, hidden: 0, not known: -1
  int cursor_style_ = -1;
};

}  // namespace zv::platform
