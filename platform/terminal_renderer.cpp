#include "platform/terminal_renderer.h"

#include "platform/cp437.h"

namespace zv::platform {

namespace {
int ansi(int pc) {
  return (pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

void append_move(std::string& out, int row1, int col1) {
  out += "\x1b[" + std::to_string(row1) + ';' + std::to_string(col1) + 'H';
}
}  // namespace

std::string sgr_for_attr(uint8_t attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0;";
  s += std::to_string(fg < 8 ? 30 + ansi(fg) : 90 + ansi(fg - 8));
  s += ';';
  s += std::to_string(40 + ansi(bg));
  if (attr & 0x80) s += ";5";
  s += 'm';
  return s;
}

int cursor_style_for_shape(CursorShape shape) {
  const int start = shape.start & 0x1F;
  const int end = shape.end & 0x1F;
  const int lines = end >= start ? end - start + 1 : 1;
  const int height = end + 1 > 8 ? end + 1 : 8;
  // 6-7 of 8 (or 11-13 of 14): underline; 4-7 (5-13): bar, the insert
  // cursor; 1-7 (2-11): block.
  if (lines * 100 < height * 35) return 4;  // steady underline
  if (lines * 100 < height * 75) return 6;  // steady bar
  return 2;                                 // steady block
}

std::string TerminalRenderer::render(const VideoMemory& cells, bool display_on,
                                     const CursorState& cursor) {
  std::string out;
  VideoMemory frame = cells;
  if (!display_on) frame.fill(Cell{' ', 0x00});
  const bool full = !shown_;
  int cur_row = -1, cur_col = -1;  // where the terminal's cursor is after our writes
  int cur_attr = -1;
  bool wrote = false;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const Cell cell = frame[cell_index(r, c)];
      if (!full && (*shown_)[cell_index(r, c)] == cell) continue;
      if (!wrote) {
        if (visible_.value_or(true)) out += "\x1b[?25l";  // no flicker while painting
        wrote = true;
      }
      if (cur_row != r || cur_col != c) append_move(out, r + 1, c + 1);
      if (cur_attr != cell.attr) {
        out += sgr_for_attr(cell.attr);
        cur_attr = cell.attr;
      }
      out += cp437_to_utf8(cell.ch);
      cur_row = r;
      cur_col = c + 1;
      // Never write the bottom right cell's successor: stay in the grid.
      if (cur_col >= kCols) cur_row = -1;
    }
  }
  shown_ = frame;
  const bool visible = display_on && !cursor.shape.hidden();
  if (wrote) visible_ = false;
  if (visible) {
    if (wrote || !cursor_ || cursor_->row1 != cursor.row1 || cursor_->col1 != cursor.col1)
      append_move(out, cursor.row1, cursor.col1);
    const int style = cursor_style_for_shape(cursor.shape);
    if (style != style_) {
      out += "\x1b[" + std::to_string(style) + " q";
      style_ = style;
    }
    if (visible_ != true) out += "\x1b[?25h";
  } else if (visible_ != false) {
    out += "\x1b[?25l";
  }
  visible_ = visible;
  cursor_ = cursor;
  if (wrote) out += "\x1b[0m";
  return out;
}

}  // namespace zv::platform
