// Windows on the 80 x 25 text screen: placement next to the cursor area,
// the colour rules shared by every screen, and the cell writes that all
// screen output goes through.  Also the screen statements that work on
// absolute rectangles (`blank_area`, `scroll_area`, `set_colour`,
// `set_cursor`, `center_text`) with their operands already read; the
// statements themselves, taking operands, are in screen_statements.h.
//
// Rows and columns are 1-based everywhere (row 1, column 1 is the top left).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace zv {

using platform::Cell;

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// The row, column, height and width of the field, item or bar that last had
// the cursor (or of the last blanked or scrolled rectangle).  New windows,
// help windows and message boxes are placed next to it.
struct CursorArea {
  int row = 1;
  int col = 1;
  int rows = 1;
  int width = 0;
};
CursorArea& cursor_area();
void set_cursor_area(int row, int col, int rows, int width);

// Top row and left column of a window of height x width.  `row` and `col`
// are the values of the screen header's row and column operands when they
// are given; otherwise the window is placed next to the anchor (the cursor
// area): below it when it fits, above it when it fits there, centred
// otherwise; to its right when it fits, else ending at its column, or
// centred when it fits neither way.
struct WindowPos {
  int top = 1;
  int left = 1;
};
WindowPos place_window(int height, int width, std::optional<int> row, std::optional<int> col,
                       const CursorArea& anchor);

// --- colours ----------------------------------------------------------------
// Swaps the foreground (bits 0-2) and background (bits 4-6) fields, keeping
// intensity (bit 3) and blink (bit 7).
constexpr uint8_t reverse_colour(uint8_t a) {
  return uint8_t((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
}
// Colour flags of a screen header or element: 0x0002 blink, 0x0008
// intensity, then 0x0004 reverse.
uint8_t apply_colour_flags(uint8_t a, uint16_t flags);

// Colour state of the screen manager.
struct ColourState {
  uint8_t current = 0x07;  // colour of the innermost open screen (or default)
  bool forced = false;     // set_colour forces a colour
  uint8_t forced_colour = 0x07;
  bool border_forced = false;
};
ColourState& colour_state();
inline constexpr uint8_t kDefaultColour = 0x07;

// A colour after the forced colour (when set_colour forces one) and the
// monochrome mapping.
uint8_t final_colour(uint8_t a);
// A highlight colour: the forced colour reversed when one is forced; then
// the monochrome mapping.
uint8_t final_highlight(uint8_t a);

// `set_colour` (operands foreground, background, border; each optional).
// With no operand at all both forcings end.
void set_colour_values(std::optional<int> fg, std::optional<int> bg, std::optional<int> border);

// Sets the border colour to colour-map entry `index` unless the border is
// forced or the monochrome mapping is on.
void set_screen_border(uint8_t index);

// --- cell writes ----------------------------------------------------------------
// Every attribute written passes through the colour map.  Texts longer than
// the room to the right edge are cut at column 80; positions off the screen
// write nothing.
enum class WriteMode {
  kText,         // characters and attribute
  kAttrOnly,     // the attribute only, characters kept
  kTransparent,  // characters and attribute; a 0 character keeps the cell
};
void write_text(int row, int col, std::string_view text, uint8_t attr,
                WriteMode mode = WriteMode::kText);
void write_attr(int row, int col, int count, uint8_t attr);
void fill_chars(int row, int col, int count, uint8_t ch, uint8_t attr);
// Ready cells (paints, restores), cut at column 80.
void write_cells(int row, int col, std::span<const Cell> cells);
std::string read_text(int row, int col, int count);
std::vector<Cell> read_cells(int row, int col, int count);
uint8_t read_attr(int row, int col);

// --- statements on absolute rectangles ------------------------------------------
// An omitted row or column is 1; an omitted or 0 height or width reaches
// the edge of the screen.  The rectangle is clipped to the screen and
// becomes the cursor area.
void blank_rect(std::optional<int> row, std::optional<int> col, std::optional<int> rows,
                std::optional<int> cols);
// Positive lines move the contents up, negative down; 0, omitted or beyond
// 25 either way scroll one line up.
void scroll_rect(std::optional<int> row, std::optional<int> col, std::optional<int> rows,
                 std::optional<int> cols, std::optional<int> lines);
// Places the cursor with the normal shape; without both operands hides it.
void place_cursor(std::optional<int> row, std::optional<int> col);
// The string without its leading and trailing blanks, centred in `length`
// characters (at most 255).
std::string center_text(std::string_view text, int length);

// Cursor shapes.
enum class CursorKind { kNormal, kOvertypeNumeric, kInsert, kHidden };
void show_cursor(int row, int col, CursorKind kind);
void hide_cursor();

}  // namespace zv
