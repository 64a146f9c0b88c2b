// Neighbour links of menu items (and of the links of a help window): for
// each item, the item that Up, Down, Left and Right move to.
//
// Links are computed once, when the last item of a menu is registered.  A
// first scan looks for items on the same row (left and right, wrapping to
// the far end of the row) and for items that overlap horizontally (up and
// down, preferring the nearest row, then the nearest column); links still
// missing are filled by a second scan on the screen distance, with the row
// difference scaled to the 80:25 aspect of the screen.
#pragma once

#include <span>
#include <vector>

namespace zv {

// An item's place on the screen: absolute row and column (1-based) and width.
struct MenuItemBox {
  int row = 0;
  int col = 0;
  int width = 0;
};

inline constexpr int kNoLink = -1;

// Links as indices into the item list; kNoLink for none.
struct MenuLinks {
  int up = kNoLink;
  int down = kNoLink;
  int left = kNoLink;
  int right = kNoLink;
};

// `wrap` is the menu's wrap flag: Up and Down may then continue at the other
// end of the column.
std::vector<MenuLinks> compute_menu_links(std::span<const MenuItemBox> items, bool wrap);

}  // namespace zv
