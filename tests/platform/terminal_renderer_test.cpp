#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/cp437.h"

namespace zv::platform {
namespace {

// A small terminal: cursor moves, SGR colours, DECTCEM, DECSCUSR and UTF-8
// text, into a grid of PC cells.  Anything else fails the test.
struct MiniTerminal {
  VideoMemory grid;
  int row = 0, col = 0;
  uint8_t attr = 0x07;
  bool cursor_visible = true;
  int cursor_style = 0;
  int written = 0;  // cells written

  MiniTerminal() { grid.fill(Cell{'?', 0xFF}); }

  static int pc(int ansi) { return (ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

  void sgr(const std::string& params) {
    size_t i = 0;
    while (i <= params.size()) {
      size_t j = params.find(';', i);
      if (j == std::string::npos) j = params.size();
      const int n = j > i ? std::stoi(params.substr(i, j - i)) : 0;
      if (n == 0)
        attr = 0x07;
      else if (n == 5)
        attr |= 0x80;
      else if (n >= 30 && n <= 37)
        attr = uint8_t((attr & 0xF0) | pc(n - 30));
      else if (n >= 90 && n <= 97)
        attr = uint8_t((attr & 0xF0) | 8 | pc(n - 90));
      else if (n >= 40 && n <= 47)
        attr = uint8_t((attr & 0x8F) | (pc(n - 40) << 4));
      else
        ADD_FAILURE() << "unexpected SGR " << n;
      i = j + 1;
    }
  }

  void apply(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '\x1b') {
        ASSERT_LT(i + 1, s.size());
        ASSERT_EQ(s[i + 1], '[') << "only CSI sequences expected";
        size_t j = i + 2;
        while (j < s.size() && (uint8_t(s[j]) < 0x40 || uint8_t(s[j]) > 0x7E)) ++j;
        ASSERT_LT(j, s.size());
        const std::string p = s.substr(i + 2, j - i - 2);
        const char f = s[j];
        if (f == 'H') {
          const size_t semi = p.find(';');
          row = std::stoi(p.substr(0, semi)) - 1;
          col = std::stoi(p.substr(semi + 1)) - 1;
        } else if (f == 'm') {
          sgr(p);
        } else if (f == 'l' && p == "?25") {
          cursor_visible = false;
        } else if (f == 'h' && p == "?25") {
          cursor_visible = true;
        } else if (f == 'q') {
          cursor_style = std::stoi(p);
        } else {
          ADD_FAILURE() << "unexpected sequence " << p << f;
        }
        i = j + 1;
        continue;
      }
      Utf8Step u = decode_utf8(std::string_view(s).substr(i));
      ASSERT_GT(u.length, 0u);
      auto ch = unicode_to_cp437(u.cp);
      ASSERT_TRUE(ch.has_value()) << "glyph without a character";
      ASSERT_LT(row, kRows);
      ASSERT_LT(col, kCols);
      grid[cell_index(row, col)] = Cell{*ch, attr};
      ++col;
      ++written;
      i += u.length;
    }
  }
};

VideoMemory sample() {
  VideoMemory v;
  for (int i = 0; i < kRows * kCols; ++i) v[i] = Cell{uint8_t(i % 256), uint8_t((i * 7) % 256)};
  v[0].ch = 0x20;  // character 0 shows as a blank; keep the comparison simple
  for (auto& c : v)
    if (c.ch == 0) c.ch = 0x20;
  return v;
}

TEST(TerminalRenderer, FirstFramePaintsEveryCellInItsColour) {
  TerminalRenderer r;
  MiniTerminal t;
  const VideoMemory v = sample();
  t.apply(r.render(v, true, CursorState{3, 4, {6, 7}}));
  EXPECT_EQ(t.written, kRows * kCols);
  for (int i = 0; i < kRows * kCols; ++i) {
    ASSERT_EQ(t.grid[i].ch, v[i].ch) << "cell " << i;
    ASSERT_EQ(t.grid[i].attr, v[i].attr) << "cell " << i;
  }
  EXPECT_TRUE(t.cursor_visible);
  EXPECT_EQ(t.row, 2);
  EXPECT_EQ(t.col, 3);
  EXPECT_EQ(t.cursor_style, 4);
}

TEST(TerminalRenderer, SendsOnlyChangedCells) {
  TerminalRenderer r;
  MiniTerminal t;
  VideoMemory v = sample();
  const CursorState cur{1, 1, {6, 7}};
  t.apply(r.render(v, true, cur));
  EXPECT_EQ(r.render(v, true, cur), "") << "nothing changed, nothing sent";

  v[cell_index(10, 40)] = Cell{'X', 0x1E};
  v[cell_index(10, 41)] = Cell{'Y', 0x1E};
  v[cell_index(24, 79)] = Cell{0xDB, 0x4F};
  t.written = 0;
  const std::string out = r.render(v, true, cur);
  t.apply(out);
  EXPECT_EQ(t.written, 3);
  for (int i = 0; i < kRows * kCols; ++i) ASSERT_EQ(t.grid[i], v[i]) << "cell " << i;
  // one move for the run of two, one for the last cell, one for the cursor
  EXPECT_EQ(std::count(out.begin(), out.end(), 'H'), 3);
}

TEST(TerminalRenderer, NeverUsesEraseSequences) {
  TerminalRenderer r;
  VideoMemory v;
  v.fill(Cell{' ', 0x17});
  std::string out = r.render(v, true, CursorState{});
  v.fill(Cell{' ', 0x70});
  out += r.render(v, false, CursorState{});
  out += r.render(v, true, CursorState{});
  EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*[JKX]")));
}

TEST(TerminalRenderer, DisplayOffShowsBlackBlanksAndHidesCursor) {
  TerminalRenderer r;
  MiniTerminal t;
  VideoMemory v = sample();
  t.apply(r.render(v, true, CursorState{5, 5, {6, 7}}));
  t.apply(r.render(v, false, CursorState{5, 5, {6, 7}}));
  for (const auto& c : t.grid) ASSERT_EQ(c, (Cell{' ', 0x00}));
  EXPECT_FALSE(t.cursor_visible);
  t.apply(r.render(v, true, CursorState{5, 5, {6, 7}}));
  for (int i = 0; i < kRows * kCols; ++i) ASSERT_EQ(t.grid[i], v[i]);
  EXPECT_TRUE(t.cursor_visible);
}

TEST(TerminalRenderer, HiddenCursorShapeHidesCursor) {
  TerminalRenderer r;
  MiniTerminal t;
  VideoMemory v;
  t.apply(r.render(v, true, CursorState{1, 1, {0x2F, 0}}));
  EXPECT_FALSE(t.cursor_visible);
  t.apply(r.render(v, true, CursorState{1, 1, {4, 7}}));
  EXPECT_TRUE(t.cursor_visible);
  EXPECT_EQ(t.cursor_style, 6);
}

TEST(TerminalRenderer, InvalidateRepaintsEverything) {
  TerminalRenderer r;
  VideoMemory v = sample();
  r.render(v, true, CursorState{});
  r.invalidate();
  MiniTerminal t;
  t.apply(r.render(v, true, CursorState{}));
  EXPECT_EQ(t.written, kRows * kCols);
}

TEST(TerminalRenderer, AttributesToSgr) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},   {0x17, "\x1b[0;37;44m"}, {0x1E, "\x1b[0;93;44m"},
      {0x4F, "\x1b[0;97;41m"},   {0x06, "\x1b[0;33;40m"}, {0x60, "\x1b[0;30;43m"},
      {0x8C, "\x1b[0;91;40;5m"}, {0x71, "\x1b[0;34;47m"}, {0x0B, "\x1b[0;96;40m"},
  };
  for (const auto& c : cases) EXPECT_EQ(sgr_for_attr(c.attr), c.sgr) << int(c.attr);
}

TEST(TerminalRenderer, CursorShapesToStyles) {
  struct Case {
    CursorShape shape;
    int style;
  } cases[] = {
      {{6, 7}, 4}, {{11, 13}, 4},  // normal underline
      {{4, 7}, 6}, {{5, 13}, 6},   // insert
      {{1, 7}, 2}, {{2, 11}, 2},   // overtype in a numeric field
  };
  for (const auto& c : cases)
    EXPECT_EQ(cursor_style_for_shape(c.shape), c.style)
        << int(c.shape.start) << "-" << int(c.shape.end);
}

}  // namespace
}  // namespace zv::platform
