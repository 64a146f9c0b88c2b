#include "platform/terminal_renderer.h"

#include <algorithm>
#include <charconv>

#include "platform/cp437.h"

namespace zv::platform {

namespace {

// A run of unchanged cells up to this long may be written again instead
// of stepping over it: a cursor move costs 3 or 4 bytes, a cell at least 1.
constexpr int kMaxBridge = 3;

int ansi(int pc) {
  return (pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

void append_number(std::string& out, int n) {
  char buf[12];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// The parameters of one SGR sequence.
class SgrParams {
 public:
  void add(int n) {
    if (size_ > 0) buf_[size_++] = ';';
    size_ = size_t(std::to_chars(buf_ + size_, buf_ + sizeof buf_, n).ptr - buf_);
  }
  void add_rgb(int selector, Rgb c) {
    add(selector);
    add(2);
    add(c.r);
    add(c.g);
    add(c.b);
  }
  void append_to(std::string& out) const {
    if (size_ == 0) return;
    out += "\x1b[";
    out.append(buf_, size_);
    out += 'm';
  }

 private:
  char buf_[96];  // at most 0;1;38;2;255;255;255;48;2;255;255;255;5;7
  size_t size_ = 0;
};

// The Linux console's own cursor shapes (CSI ? n c) for the DECSCUSR
// numbers: underline 2, lower half 4, full block 6.
int console_cursor(int decscusr) {
  switch (decscusr) {
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 6;
  }
}

}  // namespace

Rgb vga_colour(int pc) {
  // The PC's text mode palette: 0xAA for the dark colours, 0x55 added for
  // the bright ones, and brown's green halved.
  const uint8_t on = (pc & 8) ? 0xFF : 0xAA;
  const uint8_t off = (pc & 8) ? 0x55 : 0x00;
  Rgb c{(pc & 4) ? on : off, (pc & 2) ? on : off, (pc & 1) ? on : off};
  if (pc == 6) c.g = 0x55;
  return c;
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

TerminalRenderer::TerminalRenderer(TerminalStyle style) {
  set_style(style);
  set_size(kCols, kRows);
}

void TerminalRenderer::set_style(TerminalStyle style) {
  style_ = style;
  for (int ch = 0; ch < 256; ++ch) {
    Glyph& g = glyphs_[ch];
    g = Glyph{};
    if (style.charset == Charset::kUtf8) {
      g.bytes = cp437_to_utf8(uint8_t(ch));
      continue;
    }
    if (ch == 0xDB) {  // full block: a blank in reverse video
      g.bytes = " ";
      g.reverse = true;
      continue;
    }
    const bool ascii = ch >= 0x20 && ch < 0x7F;
    const char dec = style.charset == Charset::kDec && !ascii ? cp437_to_dec(uint8_t(ch)) : 0;
    if (dec) {
      g.bytes = std::string(1, dec);
      g.set = Set::kDec;
      continue;
    }
    const char a = cp437_to_ascii(uint8_t(ch));
    g.bytes = std::string(1, a);
    // 0x5F-0x7E are the characters the DEC set replaces.
    if (style.charset == Charset::kDec && uint8_t(a) >= 0x5F) g.set = Set::kAscii;
  }
  invalidate();
}

void TerminalRenderer::set_size(int cols, int rows) {
  cols_ = std::max(cols, kCols);
  rows_ = std::max(rows, kRows);
  frame_.assign(size_t(cols_ * rows_), Cell{});
  shown_ = frame_;
  invalidate();
}

void TerminalRenderer::invalidate() {
  full_ = true;
  st_ = State{};
  visible_ = -1;
  cursor_style_ = -1;
}

void TerminalRenderer::compose(const VideoMemory& cells, std::string_view key_bar,
                               bool display_on) {
  if (!display_on) {
    std::fill(frame_.begin(), frame_.end(), Cell{' ', 0x00});
    return;
  }
  std::fill(frame_.begin(), frame_.end(), Cell{' ', kOutsideAttr});
  for (int r = 0; r < kRows; ++r)
    std::copy_n(cells.begin() + cell_index(r, 0), kCols, frame_.begin() + r * cols_);
  if (rows_ > kRows && !key_bar.empty()) {
    Cell* bar = &frame_[size_t(kRows * cols_)];
    for (int c = 0; c < kCols; ++c)
      bar[c] =
          Cell{c < int(key_bar.size()) ? uint8_t(key_bar[size_t(c)]) : uint8_t(' '), kKeyBarAttr};
  }
}

void TerminalRenderer::append_sgr(std::string& out, Pen& pen, const Pen& want) const {
  SgrParams p;
  if (pen.blink < 0 || pen.reverse < 0 || pen.bold < 0) {
    p.add(0);  // the colours are now the terminal's defaults: not a PC colour
    pen = Pen{.fg = -1, .bg = -1, .blink = 0, .reverse = 0, .bold = 0};
  }
  const bool vga = style_.palette == Palette::kVga && !style_.linux_console;
  if (style_.linux_console) {
    if (want.bold != pen.bold) p.add(want.bold ? 1 : 22);
    if (pen.fg < 0 || (pen.fg & 7) != (want.fg & 7)) p.add(30 + ansi(want.fg & 7));
  } else if (want.fg != pen.fg) {
    if (vga)
      p.add_rgb(38, vga_colour(want.fg));
    else
      p.add(want.fg < 8 ? 30 + ansi(want.fg) : 90 + ansi(want.fg - 8));
  }
  if (want.bg != pen.bg) {
    if (vga)
      p.add_rgb(48, vga_colour(want.bg));
    else
      p.add(40 + ansi(want.bg));
  }
  if (want.blink != pen.blink) p.add(want.blink ? 5 : 25);
  if (want.reverse != pen.reverse) p.add(want.reverse ? 7 : 27);
  pen = want;
  p.append_to(out);
}

void TerminalRenderer::put(std::string& out, State& st, Cell cell) const {
  const Glyph& g = glyphs_[cell.ch];
  const int fg = cell.attr & 0x0F;
  const Pen want{.fg = fg,
                 .bg = (cell.attr >> 4) & 0x07,
                 .blink = (cell.attr >> 7) & 1,
                 .reverse = g.reverse ? 1 : 0,
                 .bold = style_.linux_console && fg >= 8 ? 1 : 0};
  append_sgr(out, st.pen, want);
  if (g.set != Set::kAny && g.set != st.set) {
    out += g.set == Set::kDec ? "\x1b(0" : "\x1b(B";
    st.set = g.set;
  }
  out += g.bytes;
  // After the last column the cursor waits to wrap: its place is not a cell.
  if (++st.col >= cols_) st.row = -1;
}

void TerminalRenderer::move(std::string& out, int row, int col) {
  if (st_.row == row && st_.col == col) return;
  if (st_.row == row && col > st_.col) {
    const int gap = col - st_.col;
    if (gap <= kMaxBridge) {
      // The cells in between are unchanged: writing them again may be
      // shorter than the move (ESC [ C, ESC [ n C).
      const size_t step = gap == 1 ? 3 : 4;
      const size_t mark = out.size();
      const State before = st_;
      for (int c = st_.col; c < col; ++c) put(out, st_, frame_[size_t(row * cols_ + c)]);
      if (out.size() - mark < step) return;
      out.resize(mark);
      st_ = before;
    }
    out += "\x1b[";
    if (gap > 1) append_number(out, gap);
    out += 'C';
    st_.col = col;
    return;
  }
  out += "\x1b[";
  if (row > 0 || col > 0) append_number(out, row + 1);
  if (col > 0) {
    out += ';';
    append_number(out, col + 1);
  }
  out += 'H';
  st_.row = row;
  st_.col = col;
}

std::string TerminalRenderer::render(const VideoMemory& cells, std::string_view key_bar,
                                     bool display_on, const CursorState& cursor) {
  compose(cells, key_bar, display_on);
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      const size_t i = size_t(r * cols_ + c);
      if (!full_ && frame_[i] == shown_[i]) continue;
      move(out, r, c);
      put(out, st_, frame_[i]);
    }
  }
  shown_.swap(frame_);
  full_ = false;

  const bool visible = display_on && !cursor.shape.hidden();
  if (visible) {
    move(out, cursor.row1 - 1, cursor.col1 - 1);
    const int style = cursor_style_for_shape(cursor.shape);
    if (style != cursor_style_) {
      out += style_.linux_console ? "\x1b[?" + std::to_string(console_cursor(style)) + 'c'
                                  : "\x1b[" + std::to_string(style) + " q";
      cursor_style_ = style;
    }
    if (visible_ != 1) out += "\x1b[?25h";
  } else if (visible_ != 0) {
    out += "\x1b[?25l";
  }
  visible_ = visible ? 1 : 0;
  return out;
}

}  // namespace zv::platform
