/*
 * Draws framed, shadowed boxes straight into the platform's screen cells and keeps what lay
 * beneath them. A caller gets the covered cells from open_engine_box, writes its text over the
 * box, reads a key through a replaceable reader and hands the cells to restore_cells. Boxes that
 * overlap must go away in the reverse order of opening, since a later box has saved cells of the
 * earlier one.
 */
#include "engine/windows/message_box.h"

#include <algorithm>
#include <string>

#include "engine/screen/frame.h"
#include "engine/screen/keyboard.h"

namespace zv {
namespace {

uint8_t g_error_colour = 0x4F;

BoxKeyReader& reader() {
  static BoxKeyReader r;
  return r;
}

constexpr uint8_t kShade = 0xB0;
constexpr uint8_t kShadowAttr = 0x07;

platform::Cell* cell_at(int row, int col) {
  if (row < 1 || row > platform::kRows || col < 1 || col > platform::kCols) return nullptr;
  return &platform::platform().cell(row, col);
}

}  // namespace

uint8_t error_colour() {
  return g_error_colour;
}
void set_error_colour(uint8_t attr) {
  g_error_colour = attr;
}

// Both ends are clipped before the size is worked out, so cell_at cannot return null in the loop:
// with 80 columns, left 75 and cols 10 keep 6 columns. A rectangle wholly off the screen gives no
// cells.
SavedCells save_cells(int top, int left, int rows, int cols) {
  SavedCells s;
  int bottom = std::min(top + rows - 1, platform::kRows);
  int right = std::min(left + cols - 1, platform::kCols);
  s.top = std::max(top, 1);
  s.left = std::max(left, 1);
  s.rows = std::max(0, bottom - s.top + 1);
  s.cols = std::max(0, right - s.left + 1);
  s.cells.reserve(size_t(s.rows * s.cols));
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.cols; ++c) s.cells.push_back(*cell_at(s.top + r, s.left + c));
  return s;
}

void restore_cells(const SavedCells& s) {
  size_t i = 0;
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.cols; ++c, ++i)
      if (auto* cell = cell_at(s.top + r, s.left + c); cell && i < s.cells.size())
        *cell = s.cells[i];
}

void put_text(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    if (auto* cell = cell_at(row, col + int(i))) *cell = {uint8_t(text[i]), attr};
}

// An odd spare column falls to the right: 12 characters in 63 columns from column 10 start at 35,
// with 25 blanks before and 26 after. A text wider than the width starts at col.
int centred_col(int col, int width, int len) {
  return col + std::max(0, width - len) / 2;
}

SavedCells open_engine_box(int top, int left, int rows, int cols, std::string_view title) {
  // One row and one column more than the box, for its shadow.
  SavedCells saved = save_cells(top, left, rows + 1, cols + 1);
  const uint8_t a = error_colour();
  const int bottom = top + rows - 1, right = left + cols - 1;
  for (int r = top; r <= bottom; ++r) {
    const std::string line =
        frame_row(FrameLine::kDouble, frame_row_at(r - top + 1, rows), size_t(cols), ' ');
    for (int c = left; c <= right; ++c)
      if (auto* cell = cell_at(r, c)) *cell = {uint8_t(line[size_t(c - left)]), a};
  }
  // Shadow: the column right of the box from its second row to the row
  // below it, and the row below the box from its second column to its last.
  for (int r = top + 1; r <= bottom + 1; ++r)
    if (auto* cell = cell_at(r, right + 1)) *cell = {kShade, kShadowAttr};
  for (int c = left + 1; c <= right; ++c)
    if (auto* cell = cell_at(bottom + 1, c)) *cell = {kShade, kShadowAttr};
  if (!title.empty()) put_text(top + 1, centred_col(left, cols, int(title.size())), title, a);
  return saved;
}

void set_box_key_reader(BoxKeyReader r) {
  reader() = std::move(r);
}

int read_box_key() {
  if (reader()) return reader()();
  return wait_key();
}

}  // namespace zv
