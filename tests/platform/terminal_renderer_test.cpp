/*
 * Checks that the escape sequences returned by TerminalRenderer make a terminal show the given 80
 * x 25 video memory, key bar and cursor. A test fills a VideoMemory, passes it to render(), feeds
 * the returned string to a TerminalModel and compares the model's cells with the source; other
 * checks read the string itself to see how little was sent. The renderer remembers what it sent
 * last, so a model has to receive its outputs in order with none left out, and both need the same
 * size and style.
 */
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "platform/cp437.h"
#include "tests/support/terminal_model.h"

namespace zv::platform {
namespace {

using test::TerminalModel;

// Cursor rows and columns count from 1. Bit 0x20 in the start line turns the cursor off, so tests
// that count escapes or colours get none on the cursor's account.
constexpr CursorState kHiddenCursor{1, 1, {0x20, 0}};

// Turns a PC colour into a terminal colour index by swapping bits 0 and 2: the PC has blue in bit
// 0 and red in bit 2, terminals the reverse. Green and brightness (mask 0x0A) stay. Yellow 0x0E
// gives 0x0A + 0 + 1 = 11.
int ansi(int pc) {
  return (pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

// The model has to decode the character set the renderer writes, so both are built from one style.
// The default size has no row below the 25, hence no key bar.
TerminalModel model_for(const TerminalStyle& style, int cols = kCols, int rows = kRows) {
  return TerminalModel({.cols = cols,
                        .rows = rows,
                        .utf8 = style.charset == Charset::kUtf8,
                        .linux_console = style.linux_console});
}

// A look that shows only its background: a blank.
bool blank(const TerminalModel::Look& l) {
  // A blank in reverse video shows the foreground colour, so it does not count here and is
  // compared in full.
  return l.ch == U' ' && !l.reverse;
}

// How a PC cell must look with UTF-8 and the terminal's 16 colours (a blank:
// its background).
::testing::AssertionResult shows(const TerminalModel& t, int row, int col, Cell want) {
  const TerminalModel::Look l = t.look(row, col);
  // For a blank only the background counts, since its foreground and blink cannot be seen. Bits 4
  // to 6 hold the background: 0x97 >> 4 is 9, and 9 & 7 is 1, blue. Only the indexes 0 to 7 are
  // handed to pc().
  const bool same = blank(l) && (want.ch == ' ' || want.ch == 0)
                        ? l.bg >= 0 && l.bg < 8 && TerminalModel::pc(l.bg) == (want.attr >> 4 & 7)
                        : t.pc_attr(row, col) == want.attr;
  if (l.ch == cp437_to_unicode(want.ch) && same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << " col " << col << ": U+" << std::hex << int(l.ch) << " in "
         << t.pc_attr(row, col) << ", not U+" << int(cp437_to_unicode(want.ch)) << " in "
         << int(want.attr);
}
void expect_cell(const TerminalModel& t, int row, int col, Cell want) {
  EXPECT_TRUE(shows(t, row, col, want));
}
// The 80 x 25 screen shows v.
void expect_screen(const TerminalModel& t, const VideoMemory& v) {
  // ASSERT stops at the first wrong cell, so a broken frame reports one cell and not 2000. It
  // leaves only this helper; the calling test goes on.
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col) ASSERT_TRUE(shows(t, row, col, v[cell_index(row, col)]));
}

void expect_same_looks(const TerminalModel& a, const TerminalModel& b, const std::string& what) {
  for (int r = 0; r < a.rows(); ++r)
    for (int c = 0; c < a.cols(); ++c) {
      const auto x = a.look(r, c), y = b.look(r, c);
      // Two blanks are equal if their backgrounds are, because an incremental render may leave
      // another foreground behind than a full one. Reverse video is not compared by itself.
      const bool same = blank(x) && blank(y)
                            ? x.bg == y.bg
                            : x.ch == y.ch && x.fg == y.fg && x.bg == y.bg && x.blink == y.blink;
      ASSERT_TRUE(same) << what << ": row " << r << " col " << c;
    }
}

// Every character and many attributes.
VideoMemory sample() {
  VideoMemory v;
  // 7 and 256 share no factor, so the 2000 cells run through all 256 attributes, and neighbours
  // always differ in attribute. Cell 65 is 'A' in 65 * 7 % 256 = 199, or 0xC7.
  for (int i = 0; i < kRows * kCols; ++i) v[i] = Cell{uint8_t(i % 256), uint8_t((i * 7) % 256)};
  for (auto& c : v)
    if (c.ch == 0) c.ch = 0x20;  // 0 shows as a blank: keep the comparison simple
  return v;
}

// What out prints, its escape sequences taken out.
std::string printed(const std::string& out) {
  // Takes out CSI sequences, including those with a private marker or a space before the final
  // letter, and the two character set switches. ESC 7 and ESC 8 do not match and would stay in the
  // result.
  return std::regex_replace(out, std::regex("\x1b(\\[[0-9;?<>= ]*[@-~]|\\([0B])"), "");
}

// The SGR sequences in out.
std::vector<std::string> sgrs(const std::string& out) {
  std::vector<std::string> found;
  // The iterator keeps a pointer to the pattern, so the pattern needs a name and has to outlive
  // the loop. Having no '?' in the brackets leaves out private mode sequences.
  const std::regex re("\x1b\\[[0-9;]*m");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator();
       ++it)
    found.push_back(it->str());
  return found;
}

TEST(TerminalRenderer, FirstFramePaintsEveryCellInItsColour) {
  TerminalRenderer r;
  TerminalModel t;
  const VideoMemory v = sample();
  t.feed(r.render(v, "", true, CursorState{3, 4, {6, 7}}));
  expect_screen(t, v);
  EXPECT_TRUE(t.cursor_visible);
  // The model counts from 0 and CursorState from 1, so row 3, column 4 is expected as 2, 3.
  EXPECT_EQ(t.row(), 2);
  EXPECT_EQ(t.col(), 3);
  EXPECT_EQ(t.cursor_style, 4);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(t.unexpected.empty()) << t.unexpected.front();
}

TEST(TerminalRenderer, SendsOnlyChangedCells) {
  TerminalRenderer r;
  TerminalModel t;
  VideoMemory v = sample();
  const CursorState cur{1, 1, {6, 7}};
  t.feed(r.render(v, "", true, cur));
  EXPECT_EQ(r.render(v, "", true, cur), "") << "nothing changed, nothing sent";

  v[cell_index(10, 40)] = Cell{'X', 0x1E};
  v[cell_index(10, 41)] = Cell{'Y', 0x1E};
  // The bottom right corner is the cell where a careless write makes a terminal scroll.
  v[cell_index(24, 79)] = Cell{0xDB, 0x4F};
  const std::string out = r.render(v, "", true, cur);
  t.feed(out);
  expect_screen(t, v);
  EXPECT_EQ(printed(out), "XY\u2588");
  // one move for the run of two, one for the last cell, one for the cursor
  EXPECT_EQ(std::count(out.begin(), out.end(), 'H'), 3);
}

// Random frames one after another, in every style: what the terminal shows
// after each incremental render is what a full repaint of that frame shows
// (and, with UTF-8 and the terminal's colours, exactly the cells).  This
// is where the remembered colours, character set and cursor are tested.
TEST(TerminalRenderer, IncrementalFramesShowWhatAFullRepaintShows) {
  const TerminalStyle styles[] = {
      {.charset = Charset::kUtf8, .palette = Palette::kTerminal, .linux_console = false},
      {.charset = Charset::kUtf8, .palette = Palette::kVga, .linux_console = false},
      {.charset = Charset::kDec, .palette = Palette::kTerminal, .linux_console = false},
      {.charset = Charset::kAscii, .palette = Palette::kVga, .linux_console = false},
      {.charset = Charset::kUtf8, .palette = Palette::kTerminal, .linux_console = true},
      {.charset = Charset::kDec, .palette = Palette::kTerminal, .linux_console = true},
  };
  // Characters that exercise the character sets: lines, shades, blocks,
  // letters the DEC set replaces, digits and capitals it keeps.
  const std::string chars =
      "\xC4\xCD\xB3\xBA\xC9\xBF\xC5\xB0\xB1\xDB\xDC\xDF abcqxz_~ABC09\x82\x04";
  // The loop below picks stray attributes with a literal rng() % 10, so this list must keep at
  // least ten entries.
  const uint8_t attrs[] = {0x07, 0x17, 0x1E, 0x70, 0x4F, 0x60, 0x8E, 0x9F, 0x30, 0x0B};
  for (const TerminalStyle& style : styles) {
    const std::string what = "charset " + std::to_string(int(style.charset)) + " palette " +
                             std::to_string(int(style.palette)) + " console " +
                             std::to_string(style.linux_console);
    // The fixed seed, set anew for each style, gives every style the same frames and makes a
    // failure repeatable from its step number.
    std::mt19937 rng(7);
    TerminalRenderer r(style);
    // Two columns and one row more than the PC screen, so the margin and the key bar take part as
    // well.
    r.set_size(82, 26);
    TerminalModel t = model_for(style, 82, 26);
    VideoMemory v;
    v.fill(Cell{' ', 0x07});
    std::string bar = "F1 Help";
    CursorState cursor;
    for (int step = 0; step < 40; ++step) {
      // A few runs of changed cells, some one cell apart.
      for (int run = int(rng() % 6); run >= 0; --run) {
        const int start = int(rng() % (kRows * kCols));
        const int len = 1 + int(rng() % 12);
        const uint8_t attr = attrs[rng() % std::size(attrs)];
        // Steps of one or two cells leave single unchanged cells inside a run. The end is clipped
        // to the screen: start 1995 with length 12 stops at 1999.
        for (int i = start; i < std::min(start + len, kRows * kCols); i += 1 + int(rng() % 2))
          v[i] = Cell{uint8_t(chars[rng() % chars.size()]), rng() % 4 ? attr : attrs[rng() % 10]};
      }
      // The bar changes at steps 0, 7, 14 and so on: even ones set a text carrying the step
      // number, odd ones empty it. Step 14 shows "Enter choose  Esc back 14", step 21 nothing.
      if (step % 7 == 0) bar = step % 2 ? "" : "Enter choose  Esc back " + std::to_string(step);
      // The display is off at steps 10, 21 and 32 only, so each time the next step has to bring
      // the whole picture back.
      const bool display = step % 11 != 10;
      // The cursor stays put on most steps, as in a list.
      if (step % 3 == 0)
        cursor = CursorState{1 + int(rng() % kRows), 1 + int(rng() % kCols),
                             rng() % 3 ? CursorShape{6, 7} : CursorShape{0x20, 0}};
      t.feed(r.render(v, bar, display, cursor));

      // A new renderer and a new terminal have no history. Whatever differs from t therefore comes
      // from state the long-lived renderer remembered wrongly.
      TerminalRenderer fresh(style);
      fresh.set_size(82, 26);
      TerminalModel full = model_for(style, 82, 26);
      full.feed(fresh.render(v, bar, display, cursor));
      expect_same_looks(t, full, what + " step " + std::to_string(step));
      ASSERT_EQ(t.cursor_visible, full.cursor_visible) << what;
      // A hidden cursor may rest anywhere, so its position is checked only while it shows.
      if (t.cursor_visible) {
        ASSERT_EQ(t.row(), cursor.row1 - 1) << what;
        ASSERT_EQ(t.col(), cursor.col1 - 1) << what;
        // Terminals draw the cursor in its cell's foreground: never a loose one.
        const Cell under = v[cell_index(t.row(), t.col())];
        // pc_attr speaks of the 16 colours, which rules out the VGA palette. A full block may be
        // sent as a reversed blank, whose attribute is not that of the cell.
        if (style.palette == Palette::kTerminal && under.ch != 0xDB) {
          ASSERT_EQ(t.pc_attr(t.row(), t.col()), under.attr) << what << " step " << step;
        }
      }
      // expect_screen wants Unicode characters and the 16 colours, which the default style gives.
      // With the display off the terminal shows blanks and not v.
      if (style == TerminalStyle{} && display) expect_screen(t, v);
      ASSERT_TRUE(t.unexpected.empty()) << what << ": " << t.unexpected.front();
      ASSERT_EQ(t.scrolled, 0) << what;
    }
  }
}

// The expected codes follow from swapping red and blue. 0x17 to 0x1E changes only the foreground,
// to yellow: terminal colour 11, sent as 90 + 3 = 93. 0x17 to 0x47 changes only the background, to
// red: 40 + 1 = 41. Bit 7 is blink, 5 for on and 25 for off.
TEST(TerminalRenderer, ColourChangesSendOnlyWhatChanges) {
  struct Case {
    uint8_t from, to;
    const char* sgr;
  } cases[] = {
      {0x17, 0x1E, "\x1b[93m"},     // foreground only
      {0x17, 0x47, "\x1b[41m"},     // background only
      {0x17, 0x97, "\x1b[5m"},      // blink on
      {0x97, 0x17, "\x1b[25m"},     // blink off
      {0x17, 0x70, "\x1b[30;47m"},  // both colours
      {0x1E, 0x1E, nullptr},        // nothing
  };
  for (const auto& c : cases) {
    TerminalRenderer r;
    VideoMemory v;
    // With the whole screen in one attribute, the first frame ends with that attribute in force,
    // whichever cell was written last.
    v.fill(Cell{'-', c.from});
    r.render(v, "", true, kHiddenCursor);
    v[cell_index(5, 5)] = Cell{'x', c.to};
    const auto found = sgrs(r.render(v, "", true, kHiddenCursor));
    if (c.sgr) {
      // This has to be an ASSERT: found[0] below must not be read from an empty list.
      ASSERT_EQ(found.size(), 1u) << int(c.from) << " -> " << int(c.to);
      EXPECT_EQ(found[0], c.sgr) << int(c.from) << " -> " << int(c.to);
    } else {
      EXPECT_TRUE(found.empty()) << int(c.from) << " -> " << int(c.to);
    }
  }
}

// An escape to step over one cell costs more bytes than the cell. Between columns 10 and 12 the
// '-' is therefore written again, while the six cells between 10 and 17 are stepped over with a
// second escape.
TEST(TerminalRenderer, ShortGapsAreWrittenThroughInsteadOfStepped) {
  struct Case {
    std::vector<int> changed;  // columns of row 5
    const char* printed;
    int escapes;
  } cases[] = {
      {{10, 12, 14}, "x-x-x", 1},  // one move there, the gaps written again
      {{10, 17}, "xx", 2},         // a move over the longer gap
      {{10, 11, 12}, "xxx", 1},
  };
  for (const auto& c : cases) {
    TerminalRenderer r;
    TerminalModel t;
    VideoMemory v;
    // One attribute everywhere and a hidden cursor keep colour and cursor sequences out, so the
    // escapes counted below are moves.
    v.fill(Cell{'-', 0x17});
    t.feed(r.render(v, "", true, kHiddenCursor));
    for (int col : c.changed) v[cell_index(4, col)].ch = 'x';
    const std::string out = r.render(v, "", true, kHiddenCursor);
    t.feed(out);
    for (int col = 0; col < kCols; ++col) expect_cell(t, 4, col, v[cell_index(4, col)]);
    EXPECT_EQ(printed(out), c.printed);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x1b'), c.escapes) << c.printed;
  }
}

// A list scrolls under a cursor that stays: the cursor is saved before the
// changes and restored after them, and what follows builds on the colours
// restored with it.
TEST(TerminalRenderer, CursorThatStaysIsSavedAndRestored) {
  TerminalRenderer r;
  TerminalModel t;
  VideoMemory v;
  v.fill(Cell{'-', 0x17});
  const CursorState cursor{5, 10, {6, 7}};
  t.feed(r.render(v, "", true, cursor));
  for (int col = 40; col < 46; ++col) v[cell_index(19, col)] = Cell{'x', 0x17};
  const std::string out = r.render(v, "", true, cursor);
  t.feed(out);
  // The literals are split because "\x1b7" would be read as one longer hex escape.
  EXPECT_EQ(out.substr(0, 2),
            "\x1b"
            "7");
  EXPECT_EQ(out.substr(out.size() - 2),
            "\x1b"
            "8");
  EXPECT_EQ(t.row(), 4);
  EXPECT_EQ(t.col(), 9);
  // ESC 8 brings back the colours in force at ESC 7 as well as the position. Changing the cursor's
  // own cell and its neighbour to different colours right afterwards would show a renderer that
  // still believed in the colours used in between.
  v[cell_index(4, 9)] = Cell{'y', 0x4E};
  v[cell_index(4, 10)] = Cell{'z', 0x17};
  t.feed(r.render(v, "", true, cursor));
  expect_screen(t, v);
  EXPECT_EQ(t.row(), 4);
  EXPECT_EQ(t.col(), 9);
}

// Terminals differ in the colour they give erased cells, so blanks have to be written as
// characters. The three frames clear the places where erasing would be tempting: the margin, the
// key bar and a whole blank screen.
TEST(TerminalRenderer, NeverUsesEraseSequences) {
  TerminalRenderer r;
  r.set_size(100, 30);
  VideoMemory v;
  v.fill(Cell{' ', 0x17});
  std::string out = r.render(v, "Esc back", true, CursorState{});
  v.fill(Cell{' ', 0x70});
  out += r.render(v, "", false, CursorState{});
  out += r.render(v, "", true, CursorState{});
  EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*[JKX]")));
}

TEST(TerminalRenderer, DisplayOffShowsBlackBlanksAndHidesCursor) {
  TerminalRenderer r;
  TerminalModel t;
  VideoMemory v = sample();
  t.feed(r.render(v, "", true, CursorState{5, 5, {6, 7}}));
  t.feed(r.render(v, "", false, CursorState{5, 5, {6, 7}}));
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col) expect_cell(t, row, col, Cell{' ', 0x00});
  EXPECT_FALSE(t.cursor_visible);
  // v is the same in all three frames, so only the display flag can cause the repaint. The cells
  // last sent have to count as blanks, or nothing would seem changed here.
  t.feed(r.render(v, "", true, CursorState{5, 5, {6, 7}}));
  expect_screen(t, v);
  EXPECT_TRUE(t.cursor_visible);
}

TEST(TerminalRenderer, CursorVisibilityIsSentOnlyWhenItChanges) {
  TerminalRenderer r;
  TerminalModel t;
  VideoMemory v;
  v.fill(Cell{' ', 0x17});
  const std::regex visibility("\x1b\\[\\?25[hl]");
  // 0x2F contains bit 0x20, so this shape is hidden although its other bits are set.
  t.feed(r.render(v, "", true, CursorState{1, 1, {0x2F, 0}}));
  EXPECT_FALSE(t.cursor_visible);
  v[0] = Cell{'a', 0x17};
  std::string out = r.render(v, "", true, CursorState{1, 1, {0x2F, 0}});
  EXPECT_FALSE(std::regex_search(out, visibility)) << "still hidden while painting";
  t.feed(out);
  t.feed(r.render(v, "", true, CursorState{3, 7, {4, 7}}));
  EXPECT_TRUE(t.cursor_visible);
  EXPECT_EQ(t.cursor_style, 6);
  v[1] = Cell{'b', 0x17};
  // A cell changes and the cursor moves while it shows. Hiding it for the painting would make it
  // flicker.
  out = r.render(v, "", true, CursorState{3, 8, {4, 7}});
  EXPECT_FALSE(std::regex_search(out, visibility)) << "still shown while painting";
  t.feed(out);
  EXPECT_TRUE(t.cursor_visible);
  EXPECT_EQ(t.row(), 2);
  EXPECT_EQ(t.col(), 7);
}

// After the last change the cursor goes where it is sent, also from the
// end of a row, where the terminal waits to wrap.
TEST(TerminalRenderer, CursorEndsWhereItIsSent) {
  // The changed cell counts from 0, the cursor from 1. A write at {3, 79} leaves the terminal
  // waiting to wrap, tried with the cursor at the next row's start, at its end and on the written
  // cell itself. After {10, 5} the terminal already stands at row 11, column 7, the first target
  // there.
  struct Case {
    int row, col;  // the changed cell, 0-based
    CursorState cursor;
  } cases[] = {
      {3, 79, {5, 1, {6, 7}}},  {3, 79, {5, 80, {6, 7}}}, {3, 79, {4, 80, {6, 7}}},
      {24, 79, {1, 1, {6, 7}}}, {10, 5, {11, 7, {6, 7}}}, {10, 5, {11, 6, {6, 7}}},
      {10, 5, {12, 1, {6, 7}}},
  };
  for (const auto& c : cases) {
    TerminalRenderer r;
    TerminalModel t;
    VideoMemory v;
    v.fill(Cell{'-', 0x17});
    t.feed(r.render(v, "", true, CursorState{1, 1, {6, 7}}));
    v[cell_index(c.row, c.col)] = Cell{'x', 0x1E};
    t.feed(r.render(v, "", true, c.cursor));
    expect_screen(t, v);
    EXPECT_EQ(t.row(), c.cursor.row1 - 1) << c.row << "," << c.col;
    EXPECT_EQ(t.col(), c.cursor.col1 - 1) << c.row << "," << c.col;
    EXPECT_TRUE(t.unexpected.empty()) << t.unexpected.front();
  }
}

TEST(TerminalRenderer, InvalidateRepaintsEverything) {
  TerminalRenderer r;
  VideoMemory v = sample();
  r.render(v, "", true, CursorState{});
  r.invalidate();
  // This terminal never saw the first frame. Without invalidate() the second render would return
  // an empty string and leave it unpainted.
  TerminalModel t;
  t.feed(r.render(v, "", true, CursorState{}));
  expect_screen(t, v);
}

TEST(TerminalRenderer, ScreenStandsOnBlackWithTheKeyBarBelowIt) {
  TerminalRenderer r;
  r.set_size(100, 30);
  TerminalModel t({.cols = 100, .rows = 30});
  VideoMemory v;
  v.fill(Cell{0xB1, 0x17});
  t.feed(r.render(v, "Esc back", true, kHiddenCursor));
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 100; ++col) {
      // Three areas: the PC screen at the top left, the key bar in the row below it, 80 columns
      // wide, and the outside for the rest. The bar is padded with blanks in its own attribute
      // from column 8 on.
      Cell want{' ', TerminalRenderer::kOutsideAttr};
      if (row < kRows && col < kCols) want = v[cell_index(row, col)];
      if (row == kRows && col < kCols)
        want = Cell{uint8_t(col < 8 ? "Esc back"[col] : ' '), TerminalRenderer::kKeyBarAttr};
      expect_cell(t, row, col, want);
    }

  const std::string out = r.render(v, "Esc Back", true, kHiddenCursor);
  EXPECT_EQ(printed(out), "B") << "only the changed letter";
  t.feed(out);
  EXPECT_EQ(t.text(kRows).substr(0, 8), "Esc Back");

  // Without a text the bar's row goes back to black over the full 100 columns, so no coloured
  // strip stays behind.
  t.feed(r.render(v, "", true, kHiddenCursor));
  for (int col = 0; col < 100; ++col) expect_cell(t, kRows, col, Cell{' ', 0x07});
}

TEST(TerminalRenderer, KeyBarNeedsA26thRow) {
  TerminalRenderer r;
  VideoMemory v;
  v.fill(Cell{' ', 0x17});
  const std::string without = r.render(v, "", true, CursorState{});
  // Makes the second render a full repaint like the first, so that the two strings can be compared
  // byte for byte.
  r.invalidate();
  EXPECT_EQ(r.render(v, "Esc back", true, CursorState{}), without);
}

// The colours are written as exact RGB values, so the terminal's own palette has no say. PC colour
// 6 is the odd one: brown has its green halved to 85, where the regular pattern would give a dark
// yellow of 170, 170, 0.
TEST(TerminalRenderer, VgaPaletteWritesThePcColours) {
  struct Case {
    uint8_t attr;
    int fg, bg;
  } cases[] = {
      {0x60, TerminalModel::rgb(0, 0, 0), TerminalModel::rgb(170, 85, 0)},  // shadow: brown
      {0x17, TerminalModel::rgb(170, 170, 170), TerminalModel::rgb(0, 0, 170)},
      {0x1E, TerminalModel::rgb(255, 255, 85), TerminalModel::rgb(0, 0, 170)},
      {0x38, TerminalModel::rgb(85, 85, 85), TerminalModel::rgb(0, 170, 170)},
      {0x4F, TerminalModel::rgb(255, 255, 255), TerminalModel::rgb(170, 0, 0)},
  };
  for (const auto& c : cases) {
    TerminalRenderer r(
        {.charset = Charset::kUtf8, .palette = Palette::kVga, .linux_console = false});
    TerminalModel t;
    VideoMemory v;
    v.fill(Cell{'x', c.attr});
    t.feed(r.render(v, "", true, kHiddenCursor));
    const auto l = t.look(12, 40);
    EXPECT_EQ(l.fg, c.fg) << std::hex << int(c.attr);
    EXPECT_EQ(l.bg, c.bg) << std::hex << int(c.attr);
  }
}

TEST(TerminalRenderer, LinuxConsoleGetsBoldForBrightAndItsCursorShapes) {
  TerminalRenderer r(
      {.charset = Charset::kUtf8, .palette = Palette::kTerminal, .linux_console = true});
  TerminalModel t({.cols = kCols, .rows = kRows, .utf8 = true, .linux_console = true});
  VideoMemory v;
  const uint8_t attrs[] = {0x1E, 0x17, 0x9F, 0x08, 0x70, 0xC7};
  for (int i = 0; i < kRows * kCols; ++i) v[i] = Cell{'a', attrs[i % std::size(attrs)]};
  std::string out = r.render(v, "", true, CursorState{2, 2, {6, 7}});
  t.feed(out);
  for (int i = 0; i < kRows * kCols; ++i)
    ASSERT_EQ(t.pc_attr(i / kCols, i % kCols), v[i].attr) << i;
  // Matches 90 to 97 only as a whole parameter: it finds "[93m" but passes over "[1;33m".
  const std::regex bright("[[;]9[0-7][;m]");
  for (const std::string& sgr : sgrs(out))
    EXPECT_FALSE(std::regex_search(sgr, bright)) << "the console has no " << sgr;
  // Every cell holds 'a', so a space followed by q could only come from a cursor sequence.
  EXPECT_EQ(out.find(" q"), std::string::npos) << "the console prints DECSCUSR's q";
  // The console numbers its cursor sizes in its own way: 2 is an underline and 6 a block, whereas
  // in DECSCUSR 4 is the underline and 2 the block.
  EXPECT_EQ(t.cursor_style, 2);  // underline
  t.feed(r.render(v, "", true, CursorState{2, 2, {1, 7}}));
  EXPECT_EQ(t.cursor_style, 6);  // block
}

// The frames of a window in each character set: what shows, and that a
// terminal without UTF-8 gets no byte above 0x7F.
TEST(TerminalRenderer, CharacterSetsWithoutUtf8) {
  // The DEC set has only single lines and one shade, so double frames turn single and both shades
  // look alike. ASCII uses '+' for every corner and '#' for both shades.
  struct Case {
    Charset charset;
    const char* rows[4];
  } cases[] = {
      {Charset::kDec, {"┌──┐┌──┐", "│ab││xq│", "└──┘└──┘", "▒▒  ° π_"}},
      {Charset::kAscii, {"+--++==+", "|ab||xq|", "+--++==+", "##  o p_"}},
      {Charset::kUtf8, {"┌──┐╔══╗", "│ab│║xq║", "└──┘╚══╝", "░▒ █° π_"}},
  };
  // A single and a double frame around letters the DEC set would replace,
  // shades, a full block, degree, pi, underscore.
  const std::string frame[4] = {
      "\xDA\xC4\xC4\xBF\xC9\xCD\xCD\xBB",
      "\xB3"
      "ab"
      "\xB3\xBA"
      "xq"
      "\xBA",
      "\xC0\xC4\xC4\xD9\xC8\xCD\xCD\xBC",
      "\xB0\xB1 \xDB\xF8 \xE3_",
  };
  for (const auto& c : cases) {
    const TerminalStyle style{
        .charset = c.charset, .palette = Palette::kTerminal, .linux_console = false};
    TerminalRenderer r(style);
    TerminalModel t = model_for(style);
    VideoMemory v;
    v.fill(Cell{' ', 0x1E});
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 8; ++col)
        v[cell_index(row, col)].ch = uint8_t(frame[row][size_t(col)]);
    const std::string out = r.render(v, "", true, kHiddenCursor);
    t.feed(out);
    // The expected text is UTF-8, so the prefix is cut by its length in bytes, not in columns.
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(t.text(row).substr(0, std::string(c.rows[row]).size()), c.rows[row])
          << "charset " << int(c.charset) << " row " << row;
    if (c.charset != Charset::kUtf8) {
      // The cast matters where char is signed: a byte such as 0xC4 would be negative there and
      // never exceed 0x7F.
      EXPECT_EQ(std::count_if(out.begin(), out.end(), [](char b) { return uint8_t(b) > 0x7F; }), 0);
      // The full block: a blank in reverse video, so it shows in its colour.
      const auto block = t.look(3, 3);
      EXPECT_EQ(block.bg, ansi(0x0E)) << "charset " << int(c.charset);
      EXPECT_EQ(block.ch, U' ');
    }
    EXPECT_TRUE(t.unexpected.empty());
  }
}

// The styles are DECSCUSR numbers: 2 a steady block, 4 a steady underline, 6 a steady bar. In
// these cases the start line tells them apart: 1 and 2 give the block, 4 and 5 the bar, 6 and 11
// the underline.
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
