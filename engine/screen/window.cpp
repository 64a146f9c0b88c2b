/*
 * Turns requests in 1-based rows and columns into cell changes, cutting them at the screen edges
 * first, so that the platform is asked only for cells on the screen. Two pieces of state link the
 * calls: the cursor area, which blanking and scrolling overwrite, and the colour state, which
 * set_colour_values fills. The forced colour reaches output through final_colour and
 * final_highlight, which callers apply to an attribute before writing it, and through blanking,
 * which looks it up directly.
 */
#include "engine/screen/window.h"

#include <algorithm>

#include "engine/screen/colour_map.h"
#include "engine/screen/video.h"

namespace zv {

namespace {

CursorArea g_cursor_area;
ColourState g_colour;

platform::Platform& pf() {
  return platform::platform();
}

platform::CursorShape cursor_shape_for(CursorKind kind) {
  bool mono = mono_mapping_on();
  switch (kind) {
    case CursorKind::kNormal:
      return cursor_shape(VideoCursor::kNormal, mono);
    case CursorKind::kOvertypeNumeric:
      return cursor_shape(VideoCursor::kOvertypeNumeric, mono);
    case CursorKind::kInsert:
      return cursor_shape(VideoCursor::kInsert, mono);
    case CursorKind::kHidden:
      break;
  }
  return cursor_shape(VideoCursor::kHidden, mono);
}

bool on_screen(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

// Attribute as it is written into video memory.
uint8_t write_colour(uint8_t a) {
  return map_colour(a);
}

}  // namespace

CursorArea& cursor_area() {
  return g_cursor_area;
}

void set_cursor_area(int row, int col, int rows, int width) {
  g_cursor_area = CursorArea{row, col, rows, width};
}

WindowPos place_window(int height, int width, std::optional<int> row, std::optional<int> col,
                       const CursorArea& anchor) {
  height = std::clamp(height, 1, kScreenRows);
  width = std::clamp(width, 1, kScreenCols);
  WindowPos pos;
  // r is the last row the window must stay below. A given row is lowered by one so that the window
  // starts on that row itself: row 5 gives r = 4 and top = 5.
  int r = row ? std::clamp(*row, 1, kScreenRows) - 1 : std::clamp(anchor.row, 0, kScreenRows);
  if (kScreenRows - r >= height) {
    pos.top = r + 1;
  } else if (r - 1 < height) {
    // Above needs r - height to be at least 1. With r = 10 and height 20 neither side has room, so
    // top is 3 and the window covers rows 3 to 22.
    pos.top = (kScreenRows - height) / 2 + 1;
  } else {
    // The window ends on row r - 1: r = 24 and height 3 give rows 21 to 23.
    pos.top = r - height;
  }
  int c = std::clamp(anchor.col, 1, kScreenCols);
  int w = std::max(anchor.width, 0);
  if (col) {
    c = std::clamp(*col, 1, kScreenCols);
    // A given column has no field to step over, so the window starts on the column itself.
    w = 0;
  }
  if (kScreenCols + 1 - c - w < width) {
    // Columns c + w to 80 are too few. With c = 70, w = 5 and width 20 the window takes columns 51
    // to 70; with c = 40 and width 60 it cannot end at c, so it is centred from column 11.
    pos.left = c < width ? (kScreenCols - width) / 2 + 1 : c - width + 1;
  } else {
    pos.left = c + w;
  }
  return pos;
}

uint8_t apply_colour_flags(uint8_t a, uint16_t flags) {
  if (flags & 0x0002) a |= 0x80;
  if (flags & 0x0008) a |= 0x08;
  // Reversal comes last and leaves the blink and intensity bits in place: 0x07 with all three
  // flags goes through 0x87 and 0x8F to 0xF8.
  if (flags & 0x0004) a = reverse_colour(a);
  return a;
}

ColourState& colour_state() {
  return g_colour;
}

uint8_t final_colour(uint8_t a) {
  // Forcing replaces the colour before the monochrome mapping, so a forced colour is mapped too.
  if (g_colour.forced) a = g_colour.forced_colour;
  return mono_mapping_on() ? mono_colour(a) : a;
}

uint8_t final_highlight(uint8_t a) {
  if (g_colour.forced) a = reverse_colour(g_colour.forced_colour);
  return mono_mapping_on() ? mono_colour(a) : a;
}

void set_colour_values(std::optional<int> fg, std::optional<int> bg, std::optional<int> border) {
  // Only the flags are cleared; the border colour already on the screen stays until something sets
  // it again.
  if (!fg && !bg && !border) {
    g_colour.forced = false;
    g_colour.border_forced = false;
    return;
  }
  if (border) {
    pf().set_border(uint8_t(*border & 0x0F));
    g_colour.border_forced = true;
  }
  // With a border operand alone, the forced text colour stays as it was. When one of the two
  // colours is given, the other falls back to 7 or 0 and not to its earlier forced value.
  if (fg || bg) {
    int f = fg.value_or(7);
    int b = bg.value_or(0);
    g_colour.forced = true;
    // Bit 4 of the foreground becomes the blink bit: foreground 30 on background 1 gives 0x0E,
    // 0x80 and 0x10, together 0x9E.
    g_colour.forced_colour = uint8_t((f & 0x0F) | ((f << 3) & 0x80) | ((b & 7) << 4));
  }
}

void set_screen_border(uint8_t index) {
  // Index 0xFF leaves the border alone.
  if (index == 0xFF || g_colour.border_forced) return;
  set_border_colour(index);
}

void write_text(int row, int col, std::string_view text, uint8_t attr, WriteMode mode) {
  if (row < 1 || row > kScreenRows) return;
  uint8_t a = write_colour(attr);
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + int(i);
    if (c > kScreenCols) break;
    // Characters left of column 1 are skipped, not shifted: with col = -1 the third character
    // lands in column 1.
    if (c < 1) continue;
    Cell& cell = pf().cell(row, c);
    uint8_t ch = uint8_t(text[i]);
    switch (mode) {
      case WriteMode::kText:
        cell = Cell{ch, a};
        break;
      case WriteMode::kAttrOnly:
        // Here the text only supplies the number of cells.
        cell.attr = a;
        break;
      case WriteMode::kTransparent:
        if (ch != 0) cell = Cell{ch, a};
        break;
    }
  }
}

void write_attr(int row, int col, int count, uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  uint8_t a = write_colour(attr);
  // The end is counted from the unclipped col, so col = -1 with count 5 changes columns 1 to 3.
  for (int c = std::max(col, 1); c < col + count && c <= kScreenCols; ++c)
    pf().cell(row, c).attr = a;
}

void fill_chars(int row, int col, int count, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  uint8_t a = write_colour(attr);
  for (int c = std::max(col, 1); c < col + count && c <= kScreenCols; ++c)
    pf().cell(row, c) = Cell{ch, a};
}

void write_cells(int row, int col, std::span<const Cell> cells) {
  if (row < 1 || row > kScreenRows) return;
  for (size_t i = 0; i < cells.size(); ++i) {
    int c = col + int(i);
    if (c > kScreenCols) break;
    if (c < 1) continue;
    pf().cell(row, c) = Cell{cells[i].ch, write_colour(cells[i].attr)};
  }
}

std::string read_text(int row, int col, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    int c = col + i;
    // Places off the screen become blanks, so the result has exactly count characters and keeps
    // its column positions.
    s.push_back(on_screen(row, c) ? char(pf().cell(row, c).ch) : ' ');
  }
  return s;
}

std::vector<Cell> read_cells(int row, int col, int count) {
  std::vector<Cell> v;
  for (int i = 0; i < count; ++i) {
    int c = col + i;
    v.push_back(on_screen(row, c) ? pf().cell(row, c) : Cell{});
  }
  return v;
}

uint8_t read_attr(int row, int col) {
  return on_screen(row, col) ? pf().cell(row, col).attr : kDefaultColour;
}

namespace {

struct Rect {
  int row, col, rows, cols;
};

Rect clip_rect(std::optional<int> row, std::optional<int> col, std::optional<int> rows,
               std::optional<int> cols) {
  Rect r;
  r.row = std::clamp(row.value_or(1), 1, kScreenRows);
  r.col = std::clamp(col.value_or(1), 1, kScreenCols);
  int h = rows.value_or(0);
  int w = cols.value_or(0);
  // The room is measured from the clamped start: row 20 leaves 6 rows, so a height of 10, 0 or
  // below becomes 6.
  int max_h = kScreenRows - r.row + 1;
  int max_w = kScreenCols - r.col + 1;
  r.rows = (h <= 0 || h > max_h) ? max_h : h;
  r.cols = (w <= 0 || w > max_w) ? max_w : w;
  return r;
}

// Does no clipping of its own, so it relies on a rectangle from clip_rect. Old attributes survive
// unless a colour is forced.
void blank_row(int row, int col, int cols) {
  for (int c = col; c < col + cols; ++c) {
    Cell& cell = pf().cell(row, c);
    cell.ch = ' ';
    if (g_colour.forced) cell.attr = write_colour(g_colour.forced_colour);
  }
}

}  // namespace

void blank_rect(std::optional<int> row, std::optional<int> col, std::optional<int> rows,
                std::optional<int> cols) {
  Rect r = clip_rect(row, col, rows, cols);
  for (int y = r.row; y < r.row + r.rows; ++y) blank_row(y, r.col, r.cols);
  set_cursor_area(r.row, r.col, r.rows, r.cols);
}

void scroll_rect(std::optional<int> row, std::optional<int> col, std::optional<int> rows,
                 std::optional<int> cols, std::optional<int> lines) {
  Rect r = clip_rect(row, col, rows, cols);
  int n = lines.value_or(0);
  if (n == 0 || n > kScreenRows || n < -kScreenRows) n = 1;
  // Scrolling by the full height or more moves nothing and just blanks the rectangle.
  int count = std::min(std::abs(n), r.rows);
  if (n > 0) {
    // Copying runs from the top so that each source row is read before it is overwritten. For rows
    // 5 to 10 and 2 lines, rows 7 to 10 move to 5 to 8, then 9 and 10 are blanked.
    for (int y = r.row; y < r.row + r.rows - count; ++y)
      for (int c = r.col; c < r.col + r.cols; ++c) pf().cell(y, c) = pf().cell(y + count, c);
    for (int y = r.row + r.rows - count; y < r.row + r.rows; ++y) blank_row(y, r.col, r.cols);
  } else {
    // Moving down needs the opposite order, from the bottom row up, for the same reason.
    for (int y = r.row + r.rows - 1; y >= r.row + count; --y)
      for (int c = r.col; c < r.col + r.cols; ++c) pf().cell(y, c) = pf().cell(y - count, c);
    for (int y = r.row; y < r.row + count; ++y) blank_row(y, r.col, r.cols);
  }
  set_cursor_area(r.row, r.col, r.rows, r.cols);
}

void place_cursor(std::optional<int> row, std::optional<int> col) {
  if (!row || !col) {
    hide_cursor();
    return;
  }
  show_cursor(std::clamp(*row, 1, kScreenRows), std::clamp(*col, 1, kScreenCols),
              CursorKind::kNormal);
}

std::string center_text(std::string_view text, int length) {
  length = std::clamp(length, 0, 255);
  size_t b = text.find_first_not_of(' ');
  // Text that is empty or all blanks has nothing to centre and gives blanks only.
  if (b == std::string_view::npos) return std::string(size_t(length), ' ');
  size_t e = text.find_last_not_of(' ');
  std::string_view t = text.substr(b, e - b + 1);
  if (int(t.size()) >= length) return std::string(t.substr(0, size_t(length)));
  // An odd blank goes to the right: "ab" in 5 characters gets one blank before it and two after.
  size_t left = (size_t(length) - t.size()) / 2;
  std::string out(left, ' ');
  out += t;
  out.resize(size_t(length), ' ');
  return out;
}

void show_cursor(int row, int col, CursorKind kind) {
  pf().set_cursor_pos(std::clamp(row, 1, kScreenRows), std::clamp(col, 1, kScreenCols));
  pf().set_cursor_shape(cursor_shape_for(kind));
}

void hide_cursor() {
  // The position is left as it was; only the shape changes.
  pf().set_cursor_shape(cursor_shape_for(CursorKind::kHidden));
}

}  // namespace zv
