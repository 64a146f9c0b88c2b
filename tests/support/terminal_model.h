// A small terminal for tests and the output benchmark: it takes the bytes a
// program writes and keeps what a terminal would show, cell by cell, with
// the colours as set (palette index or 24-bit), blink, reverse and bold,
// and the modes that were asked for.  It decodes UTF-8 or, as a terminal
// that does not, takes every byte as one character (and a byte 0x80-0x9F
// as a C1 control).  It knows the DEC special graphics set, the cursor
// moves, SGR, the cursor's visibility and shape, the alternate screen, the
// key modes and xterm's window size request, and answers the cursor
// position and device attributes queries.  Everything else it notes in
// `unexpected`, so a test sees output no terminal was meant to get.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace zv::test {

struct TerminalModelOptions {
  int cols = 80;
  int rows = 25;
  bool utf8 = true;
  bool linux_console = false;  // bold brightens; CSI ? n c sets the cursor
};

class TerminalModel {
 public:
  static constexpr int kDefault = -1;     // the terminal's default colour
  static constexpr int kRgb = 0x1000000;  // kRgb | 0xRRGGBB: a 24-bit colour
  static int rgb(int r, int g, int b) { return kRgb | (r << 16) | (g << 8) | b; }

  using Options = TerminalModelOptions;
  struct Cell {
    char32_t ch = ' ';
    int fg = kDefault, bg = kDefault;
    bool bold = false, blink = false, reverse = false;
    bool operator==(const Cell&) const = default;
  };
  // What a cell looks like: reverse and the console's bold applied.
  struct Look {
    char32_t ch;
    int fg, bg;
    bool blink, reverse;
  };

  explicit TerminalModel(Options o = {}) : o_(o) { resize(o.cols, o.rows); }

  // The PC colour index of an ANSI palette index (the same swap both ways).
  static int pc(int ansi) { return (ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

  void resize(int cols, int rows) {
    o_.cols = cols;
    o_.rows = rows;
    grid_.assign(size_t(cols * rows), Cell{});
    row_ = std::min(row_, rows - 1);
    col_ = std::min(col_, cols - 1);
    wrap_pending_ = false;
  }
  int cols() const { return o_.cols; }
  int rows() const { return o_.rows; }

  void feed(std::string_view bytes) {
    for (char c : bytes) byte(uint8_t(c));
  }

  // --- what it shows -----------------------------------------------------------
  const Cell& cell(int row, int col) const { return grid_[size_t(row * o_.cols + col)]; }
  Look look(int row, int col) const {
    const Cell& c = cell(row, col);
    int fg = c.fg;
    if (o_.linux_console && c.bold && fg >= 0 && fg < 8) fg += 8;
    Look l{c.ch, fg, c.bg, c.blink, c.reverse};
    if (c.reverse) std::swap(l.fg, l.bg);
    return l;
  }
  // The PC attribute a cell shows in the terminal's 16 colours; -1 when its
  // colours are not two palette colours (default or 24-bit).
  int pc_attr(int row, int col) const {
    const Look l = look(row, col);
    if (l.fg < 0 || l.fg > 15 || l.bg < 0 || l.bg > 7) return -1;
    return pc(l.fg) | pc(l.bg) << 4 | (l.blink ? 0x80 : 0);
  }
  // Row `row` (0-based) as UTF-8.
  std::string text(int row) const {
    std::string s;
    for (int c = 0; c < o_.cols; ++c) platform::append_utf8(s, cell(row, c).ch);
    return s;
  }
  std::string screen_text() const {
    std::string s;
    for (int r = 0; r < o_.rows; ++r) s += text(r) + '\n';
    return s;
  }
  // The bytes of the whole grid as UTF-8 text.
  size_t utf8_size() const {
    size_t n = 0;
    for (int r = 0; r < o_.rows; ++r) n += text(r).size();
    return n;
  }

  int row() const { return row_; }  // cursor, 0-based
  int col() const { return col_; }
  bool cursor_visible = true;
  int cursor_style = 0;  // DECSCUSR number, or the console's CSI ? n c number
  bool alternate = false;
  bool keypad = false;
  int modify_other_keys = 0;
  int kitty_pushes = 0;
  bool dec_graphics = false;                       // G0 is the DEC special graphics set
  int scrolled = 0;                                // lines scrolled off by writing past the bottom
  std::vector<std::pair<int, int>> size_requests;  // rows, cols
  std::vector<std::string> unexpected;
  // Every character printed so far, in the order it came, as UTF-8: the
  // texts a screen showed on the way, also those painted over since.
  std::string printed;

  // Answers to queries, in the order asked; taken by whoever plays the
  // terminal's input side.
  std::string take_answers() { return std::exchange(answers_, {}); }
  bool answer_queries = true;

 private:
  void byte(uint8_t b) {
    if (!seq_.empty()) return sequence_byte(b);
    if (b == 0x1B) {
      seq_ = "\x1b";
      return;
    }
    if (b < 0x20 || b == 0x7F) return control(b);
    if (!o_.utf8) {
      if (b >= 0x80 && b < 0xA0) return note("C1 control " + std::to_string(b));
      return print(b);
    }
    if (utf8_need_ > 0) {
      if ((b & 0xC0) != 0x80) {
        note("broken UTF-8");
        utf8_need_ = 0;
      } else {
        utf8_cp_ = utf8_cp_ << 6 | (b & 0x3F);
        if (--utf8_need_ == 0) print(utf8_cp_);
        return;
      }
    }
    if (b < 0x80) return print(b);
    if ((b & 0xE0) == 0xC0) {
      utf8_cp_ = b & 0x1F;
      utf8_need_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      utf8_cp_ = b & 0x0F;
      utf8_need_ = 2;
    } else if ((b & 0xF8) == 0xF0) {
      utf8_cp_ = b & 0x07;
      utf8_need_ = 3;
    } else {
      note("broken UTF-8");
    }
  }

  void control(uint8_t b) {
    switch (b) {
      case '\r':
        col_ = 0;
        wrap_pending_ = false;
        return;
      case '\n':
        if (wrap_pending_) note("line feed after the last column");  // terminals differ
        line_feed();
        return;
      case '\b':
        if (wrap_pending_) note("backspace after the last column");
        if (col_ > 0) --col_;
        wrap_pending_ = false;
        return;
      case '\a':
        return;
      default:
        note("control " + std::to_string(b));
    }
  }

  void line_feed() {
    wrap_pending_ = false;
    if (row_ + 1 < o_.rows) {
      ++row_;
      return;
    }
    ++scrolled;
    grid_.erase(grid_.begin(), grid_.begin() + o_.cols);
    grid_.resize(size_t(o_.cols * o_.rows), Cell{});
  }

  static char32_t dec_glyph(char32_t c) {
    // 0x5F-0x7E of the DEC special graphics set.
    static constexpr char32_t kDec[] = {
        0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
        0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
        0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
    };
    return c >= 0x5F && c <= 0x7E ? kDec[c - 0x5F] : c;
  }

  void print(char32_t cp) {
    if (dec_graphics) cp = dec_glyph(cp);
    if (wrap_pending_) {
      col_ = 0;
      line_feed();
    }
    Cell& c = grid_[size_t(row_ * o_.cols + col_)];
    c = pen_;
    c.ch = cp;
    platform::append_utf8(printed, cp);
    if (col_ + 1 < o_.cols)
      ++col_;
    else
      wrap_pending_ = true;
  }

  void sequence_byte(uint8_t b) {
    seq_ += char(b);
    if (seq_.size() == 2) {
      switch (b) {
        case '[':
        case '(':
        case ')':
          return;
        case '7':  // save the cursor with its colours and character set
          saved_ = Saved{row_, col_, wrap_pending_, dec_graphics, pen_};
          break;
        case '8':
          row_ = saved_.row;
          col_ = saved_.col;
          wrap_pending_ = saved_.wrap_pending;
          dec_graphics = saved_.dec_graphics;
          pen_ = saved_.pen;
          break;
        case '=':
          keypad = true;
          break;
        case '>':
          keypad = false;
          break;
        default:
          note(seq_);
      }
      seq_.clear();
      return;
    }
    if (seq_[1] == '(' || seq_[1] == ')') {
      if (seq_[1] == '(') dec_graphics = b == '0';
      if (b != '0' && b != 'B') note(seq_);
      seq_.clear();
      return;
    }
    if (b >= 0x40 && b <= 0x7E) {
      csi(std::string_view(seq_).substr(2, seq_.size() - 3), char(b));
      seq_.clear();
    } else if (seq_.size() > 64) {
      note("overlong " + seq_);
      seq_.clear();
    }
  }

  // The numbers of a parameter string; -1 for one left out.
  struct Numbers {
    int v[24];
    size_t size = 0;
    int operator[](size_t i) const { return v[i]; }
  };
  static Numbers numbers(std::string_view p) {
    Numbers out;
    int cur = -1;
    for (char c : p) {
      if (c == ';') {
        if (out.size < std::size(out.v)) out.v[out.size++] = cur;
        cur = -1;
      } else if (c >= '0' && c <= '9') {
        cur = (cur < 0 ? 0 : cur * 10) + (c - '0');
      }
    }
    if (out.size < std::size(out.v)) out.v[out.size++] = cur;
    return out;
  }
  static int at(const Numbers& n, size_t i, int dflt) {
    return i < n.size && n[i] >= 0 ? n[i] : dflt;
  }

  void csi(std::string_view body, char final) {
    const char priv = !body.empty() && body[0] >= '<' && body[0] <= '?' ? body[0] : 0;
    const std::string_view params = priv ? body.substr(1) : body;
    const Numbers n = numbers(params);
    auto whole = [&] { return "CSI " + std::string(body) + final; };
    if (!params.empty() && params.back() == ' ') {
      if (final == 'q' && !priv) {
        cursor_style = at(n, 0, 0);
        return;
      }
      return note(whole());
    }
    if (priv == '?') {
      if (final == 'h' || final == 'l') {
        const bool on = final == 'h';
        if (params == "25")
          cursor_visible = on;
        else if (params == "1049") {
          if (on) grid_.assign(grid_.size(), Cell{});
          alternate = on;
        } else if (params != "1036" && params != "7")
          note(whole());
      } else if (final == 'c' && o_.linux_console) {
        cursor_style = at(n, 0, 0);
      } else if (final != 'u') {  // the kitty keyboard query: not answered
        note(whole());
      }
      return;
    }
    if (priv == '>') {
      if (final == 'm' && at(n, 0, 0) == 4)
        modify_other_keys = at(n, 1, 0);
      else if (final == 'u')
        ++kitty_pushes;
      else
        note(whole());
      return;
    }
    if (priv == '<' && final == 'u') {
      --kitty_pushes;
      return;
    }
    if (priv) return note(whole());
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::clamp(at(n, 0, 1), 1, o_.rows) - 1;
        col_ = std::clamp(at(n, 1, 1), 1, o_.cols) - 1;
        wrap_pending_ = false;
        return;
      case 'C':
        col_ = std::min(col_ + at(n, 0, 1), o_.cols - 1);
        wrap_pending_ = false;
        return;
      case 'D':
        col_ = std::max(col_ - at(n, 0, 1), 0);
        wrap_pending_ = false;
        return;
      case 'A':
        row_ = std::max(row_ - at(n, 0, 1), 0);
        wrap_pending_ = false;
        return;
      case 'B':
        row_ = std::min(row_ + at(n, 0, 1), o_.rows - 1);
        wrap_pending_ = false;
        return;
      case 'm':
        return sgr(n);
      case 'n':
        if (at(n, 0, 0) == 6 && answer_queries)
          answers_ += "\x1b[" + std::to_string(row_ + 1) + ';' + std::to_string(col_ + 1) + 'R';
        return;
      case 'c':
        if (answer_queries) answers_ += "\x1b[?62;22c";
        return;
      case 't':
        if (at(n, 0, 0) == 8) {
          size_requests.emplace_back(at(n, 1, 0), at(n, 2, 0));
          return;
        }
        return note(whole());
      case 'J':
        if (at(n, 0, 0) == 2 && o_.linux_console) {  // the console's screen cleared at the end
          grid_.assign(grid_.size(), Cell{});
          return;
        }
        return note(whole());
      default:
        note(whole());
    }
  }

  void sgr(const Numbers& n) {
    for (size_t i = 0; i < n.size; ++i) {
      const int p = n[i] < 0 ? 0 : n[i];
      if (p == 0) {
        pen_ = Cell{};
      } else if (p == 1) {
        pen_.bold = true;
      } else if (p == 22) {
        pen_.bold = false;
      } else if (p == 5) {
        pen_.blink = true;
      } else if (p == 25) {
        pen_.blink = false;
      } else if (p == 7) {
        pen_.reverse = true;
      } else if (p == 27) {
        pen_.reverse = false;
      } else if (p >= 30 && p <= 37) {
        pen_.fg = p - 30;
      } else if (p >= 90 && p <= 97 && !o_.linux_console) {
        pen_.fg = p - 90 + 8;
      } else if (p >= 40 && p <= 47) {
        pen_.bg = p - 40;
      } else if ((p == 38 || p == 48) && at(n, i + 1, 0) == 2 && i + 4 < n.size) {
        (p == 38 ? pen_.fg : pen_.bg) = rgb(n[i + 2], n[i + 3], n[i + 4]);
        i += 4;
      } else {
        note("SGR " + std::to_string(p));
      }
    }
  }

  void note(const std::string& what) { unexpected.push_back(what); }

  struct Saved {
    int row = 0, col = 0;
    bool wrap_pending = false, dec_graphics = false;
    Cell pen;
  };

  Options o_;
  std::vector<Cell> grid_;
  Cell pen_;
  Saved saved_;
  int row_ = 0, col_ = 0;
  bool wrap_pending_ = false;
  std::string seq_;
  char32_t utf8_cp_ = 0;
  int utf8_need_ = 0;
  std::string answers_;
};

}  // namespace zv::test
