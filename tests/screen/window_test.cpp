#include "engine/screen/window.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct PlaceCase {
  const char* name;
  int height, width;
  std::optional<int> row, col;
  CursorArea anchor;
  int top, left;
};

TEST(PlaceWindow, NextToTheCursorArea) {
  const PlaceCase cases[] = {
      // Below the anchor row when 25 - r >= h.
      {"fits below", 10, 20, {}, {}, {5, 10, 1, 8}, 6, 18},
      {"exactly fits below", 10, 20, {}, {}, {15, 10, 1, 8}, 16, 18},
      // Does not fit below, fits above (r - 1 >= h): just above.
      {"above", 10, 20, {}, {}, {20, 10, 1, 8}, 10, 18},
      // Fits neither way: centred vertically.
      {"centred rows", 20, 20, {}, {}, {10, 10, 1, 8}, 3, 18},
      // Does not fit right of the field: ends at the anchor column.
      {"left of anchor", 5, 30, {}, {}, {3, 60, 1, 10}, 4, 31},
      // Fits neither right nor left: centred horizontally.
      {"centred cols", 5, 60, {}, {}, {3, 30, 1, 10}, 4, 11},
      // A given row is that row when the window fits below it.
      {"given row", 10, 20, 4, {}, {20, 10, 1, 8}, 4, 18},
      {"given row too low", 10, 20, 20, {}, {1, 1, 1, 0}, 9, 1},
      // A given column drops the anchor width.
      {"given col", 5, 20, {}, 30, {3, 10, 1, 8}, 4, 30},
      {"given col too far right", 5, 20, {}, 70, {3, 10, 1, 8}, 4, 51},
      // Boundaries of the rules.
      {"anchor on the last row goes above", 10, 20, {}, {}, {25, 1, 1, 0}, 15, 1},
      {"anchor row 0 (nothing entered yet)", 10, 20, {}, {}, {0, 1, 1, 0}, 1, 1},
      {"room above exactly the height", 10, 20, {}, {}, {17, 1, 1, 0}, 7, 1},
      {"just room above a tall window", 13, 20, {}, {}, {14, 1, 1, 0}, 1, 1},
      {"one row short either way: centred", 13, 20, {}, {}, {13, 1, 1, 0}, 7, 1},
      {"anchor column past 80 is clamped", 5, 20, {}, {}, {3, 90, 1, 0}, 4, 61},
      {"anchor column equal to the width ends at column 1", 5, 30, {}, {}, {3, 30, 1, 60}, 4, 1},
      {"exactly fits right of the anchor", 5, 30, {}, {}, {3, 41, 1, 10}, 4, 51},
  };
  for (const auto& c : cases) {
    WindowPos p = place_window(c.height, c.width, c.row, c.col, c.anchor);
    EXPECT_EQ(p.top, c.top) << c.name;
    EXPECT_EQ(p.left, c.left) << c.name;
    EXPECT_GE(p.top, 1) << c.name;
    EXPECT_LE(p.top + c.height - 1, 25) << c.name;
    EXPECT_LE(p.left + c.width - 1, 80) << c.name;
  }
}

TEST(ColourRules, FlagsReverseAndCentre) {
  EXPECT_EQ(reverse_colour(0x17), 0x71);
  EXPECT_EQ(reverse_colour(0x9E), 0xE9);  // blink and intensity stay
  EXPECT_EQ(apply_colour_flags(0x17, 0x0002), 0x97);
  EXPECT_EQ(apply_colour_flags(0x17, 0x0008), 0x1F);
  EXPECT_EQ(apply_colour_flags(0x17, 0x000C), 0x79);  // intensity kept in place
  EXPECT_EQ(center_text("  ab ", 6), "  ab  ");
  EXPECT_EQ(center_text("abcdef", 4), "abcd");
  EXPECT_EQ(center_text("   ", 3), "   ");
}

}  // namespace
}  // namespace zv
