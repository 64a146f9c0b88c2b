// The engine's own boxes (Program Halt, Program Stop, the help messages):
// a double-line frame filled with blanks in the error colour, a title
// centred on the box's second row, and a shadow of light-shade cells
// (0xB0 in attribute 0x07) one column to the right of the box, from its
// second row down to the row below it, and along the row below the box from
// its second column to its last.
//
// The boxes are drawn straight into the screen cells and the cells under
// them (shadow included) are put back when they go away.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace zv {

// The attribute of the engine's boxes: 0x4F (bright white on red).
uint8_t error_colour();
void set_error_colour(uint8_t attr);

// A rectangle of screen cells kept to be put back later; clipped to the
// screen.
struct SavedCells {
  int top = 1;
  int left = 1;
  int rows = 0;
  int cols = 0;
  std::vector<platform::Cell> cells;
};
SavedCells save_cells(int top, int left, int rows, int cols);
void restore_cells(const SavedCells& saved);

// Saves what the box and its shadow cover, draws the box and returns the
// saved cells.
SavedCells open_engine_box(int top, int left, int rows, int cols, std::string_view title);

// Writes raw code page 437 characters at row/col in `attr`, cut at column 80.
void put_text(int row, int col, std::string_view text, uint8_t attr);
// Column at which `len` characters stand centred in `width` columns from `col`.
int centred_col(int col, int width, int len);

// The key read by the engine's boxes: the engine key code of the next key
// (the normal key wait, with its Ctrl-Break poll, unless replaced).
int read_box_key();
using BoxKeyReader = std::function<int()>;
// Replaces the reader (tests, and the key wait once it is set up); an empty
// function goes back to the default.
void set_box_key_reader(BoxKeyReader reader);

}  // namespace zv
