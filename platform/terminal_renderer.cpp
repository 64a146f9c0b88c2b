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
      g.blank = g.bytes == " ";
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
    g.blank = a == ' ';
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
  loose_.assign(frame_.size(), false);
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

void TerminalRenderer::append_sgr(std::string& out, Pen& pen, Pen want, bool blank) const {
  SgrParams p;
  if (pen.blink < 0 || pen.reverse < 0 || pen.bold < 0) {
    p.add(0);  // the colours are now the terminal's defaults: not a PC colour
    pen = Pen{.fg = -1, .bg = -1, .blink = 0, .reverse = 0, .bold = 0};
  }
  if (blank) {
    want.fg = pen.fg;
    want.blink = pen.blink;
    want.bold = pen.bold;
  }
  const bool vga = style_.palette == Palette::kVga && !style_.linux_console;
  if (style_.linux_console) {
    if (want.bold != pen.bold) p.add(want.bold ? 1 : 22);
    if (want.fg != pen.fg && (pen.fg < 0 || (pen.fg & 7) != (want.fg & 7)))
      p.add(30 + ansi(want.fg & 7));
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

bool TerminalRenderer::put(std::string& out, State& st, Cell cell, bool exact) const {
  const Glyph& g = glyphs_[cell.ch];
  const int fg = cell.attr & 0x0F;
  const Pen want{.fg = fg,
                 .bg = (cell.attr >> 4) & 0x07,
                 .blink = (cell.attr >> 7) & 1,
                 .reverse = g.reverse ? 1 : 0,
                 .bold = style_.linux_console && fg >= 8 ? 1 : 0};
  const bool loose = g.blank && !exact;
  append_sgr(out, st.pen, want, loose);
  if (g.set != Set::kAny && g.set != st.set) {
    out += g.set == Set::kDec ? "\x1b(0" : "\x1b(B";
    st.set = g.set;
  }
  out += g.bytes;
  if (st.col == cols_) {  // the terminal wraps to the next row first
    ++st.row;
    st.col = 0;
  }
  ++st.col;  // after the last column: waiting to wrap
  return loose && !(st.pen.fg == want.fg && st.pen.blink == want.blink && st.pen.bold == want.bold);
}

// Extends a move on its row from m.st.col to col: backspaces or CUB to the
// left; to the right CUF, or the cells in between written again (they are
// up to date, or about to be written anyway) when that is shorter.
void TerminalRenderer::along(Move& m, int col) const {
  const int from = m.st.col;
  if (col < from) {
    const int n = from - col;
    if (n <= 4) {
      m.bytes.append(size_t(n), '\b');
    } else {
      m.bytes += "\x1b[";
      append_number(m.bytes, n);
      m.bytes += 'D';
    }
  } else if (col > from) {
    const int n = col - from;
    std::string step = "\x1b[";
    if (n > 1) append_number(step, n);
    step += 'C';
    std::string bridge;
    State s = m.st;
    if (n <= kMaxBridge)
      for (int c = from; c < col; ++c) put(bridge, s, frame_[size_t(m.st.row * cols_ + c)], true);
    if (n <= kMaxBridge && bridge.size() < step.size()) {
      m.bytes += bridge;
      m.st.pen = s.pen;
      m.st.set = s.set;
      m.row = m.st.row;
      m.from = from;
      m.to = col;
    } else {
      m.bytes += step;
    }
  }
  m.st.col = col;
}

TerminalRenderer::Move TerminalRenderer::plan(int row, int col, bool to_write) const {
  if (st_.row == row && st_.col == col) return Move{.bytes = "", .st = st_};
  // After a row's last column the next character goes to the next row.
  if (to_write && st_.row >= 0 && st_.col == cols_ && row == st_.row + 1 && col == 0)
    return Move{.bytes = "", .st = st_};

  Move best{.bytes = "\x1b[", .st = st_};
  if (row > 0 || col > 0) append_number(best.bytes, row + 1);
  if (col > 0) {
    best.bytes += ';';
    append_number(best.bytes, col + 1);
  }
  best.bytes += 'H';
  best.st.row = row;
  best.st.col = col;

  if (st_.row >= 0) {
    // From the cursor, or from the start of its row; up or down, then along.
    for (const bool from_start : {false, true}) {
      if (!from_start && st_.col == cols_) continue;  // backspace would stop short
      Move m{.bytes = from_start ? "\r" : "", .st = st_};
      if (from_start) m.st.col = 0;
      if (row < st_.row) {
        m.bytes += "\x1b[";
        if (st_.row - row > 1) append_number(m.bytes, st_.row - row);
        m.bytes += 'A';
      } else if (row - st_.row <= 4) {
        m.bytes.append(size_t(row - st_.row), '\n');
      } else {
        m.bytes += "\x1b[";
        append_number(m.bytes, row - st_.row);
        m.bytes += 'B';
      }
      m.st.row = row;
      along(m, col);
      if (m.bytes.size() < best.bytes.size()) best = std::move(m);
    }
  }
  return best;
}

void TerminalRenderer::apply(std::string& out, const Move& m) {
  out += m.bytes;
  st_ = m.st;
  for (int c = m.from; c < m.to; ++c) loose_[size_t(m.row * cols_ + c)] = false;
}

std::string TerminalRenderer::render(const VideoMemory& cells, std::string_view key_bar,
                                     bool display_on, const CursorState& cursor) {
  compose(cells, key_bar, display_on);
  std::string out;
  const State start = st_;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      const size_t i = size_t(r * cols_ + c);
      // (A blank whose foreground alone changes is written too: it clears
      // what glyphs of its neighbours may have drawn over its edges.)
      if (!full_ && frame_[i] == shown_[i]) continue;
      apply(out, plan(r, c, true));
      loose_[i] = put(out, st_, frame_[i], false);
    }
  }
  shown_.swap(frame_);
  full_ = false;

  const bool visible = display_on && !cursor.shape.hidden();
  if (visible) {
    const int row = cursor.row1 - 1, col = cursor.col1 - 1;
    const size_t at = size_t(row * cols_ + col);
    if (loose_[at]) {  // the cursor takes the cell's foreground
      apply(out, plan(row, col, true));
      put(out, st_, shown_[at], true);
      loose_[at] = false;
    }
    const Move back = plan(row, col, false);
    const bool same_pen = start.pen == st_.pen && start.set == st_.set;
    if (back.bytes.size() > 4 && start.row == row && start.col == col && same_pen) {
      // Back where it was: the cursor saved before the changes and restored
      // after them is shorter (ESC 7 keeps the colours and character set too).
      out.insert(0, "\0337");
      out += "\0338";
      st_ = start;
    } else {
      apply(out, back);
    }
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
