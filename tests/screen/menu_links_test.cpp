#include "engine/screen/menu_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

// Items of the main menu, in absolute window-relative coordinates (the
// offset of the window does not change any link).
std::vector<MenuItemBox> main_menu_items() {
  return {
      {6, 13, 14},   // " Record Sales "
      {7, 8, 23},    // " Maintain Contact List "
      {8, 13, 14},   // " Company File "
      {9, 12, 15},   // " Products File "
      {10, 12, 16},  // " Log Activities "
      {11, 12, 15},  // " Sales Reports "
      {12, 12, 15},  // " File Listings "
      {13, 13, 13},  // " Reset Sales "
      {14, 17, 6},   // " Quit "
  };
}

TEST(MenuLinks, MainMenuUpAndDownFollowTheOverlappingItem) {
  auto items = main_menu_items();
  auto links = compute_menu_links(items, false);
  for (int i = 0; i < int(items.size()); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    EXPECT_EQ(links[i].down, i + 1 < int(items.size()) ? i + 1 : kNoLink);
    EXPECT_EQ(links[i].up, i > 0 ? i - 1 : kNoLink);
  }
}

TEST(MenuLinks, MainMenuWithWrapGoesRound) {
  auto items = main_menu_items();
  auto links = compute_menu_links(items, true);
  EXPECT_EQ(links[8].down, 0);  // Quit -> the topmost item
  EXPECT_EQ(links[0].up, 8);    // first -> the lowest item
  EXPECT_EQ(links[3].down, 4);  // an item below still beats one above
  EXPECT_EQ(links[3].up, 2);
}

TEST(MenuLinks, MainMenuLeftAndRightUseTheScaledDistance) {
  // No two items share a row, so left and right come from the second scan.
  auto links = compute_menu_links(main_menu_items(), false);
  // From " Record Sales " (6,13): the nearest item to the left is the contact
  // item (7,8): q = (-80/25)^2 + 5^2 = 9 + 25; nothing else starts left of 13
  // closer.
  EXPECT_EQ(links[0].left, 1);
  // Right of column 13 only " Quit " (14,17) starts.
  EXPECT_EQ(links[0].right, 8);
  // " Quit " has nothing to its right: the nearest item of all, " Reset
  // Sales " (13,13), q = 9 + 16.
  EXPECT_EQ(links[8].right, 7);
}

TEST(MenuLinks, SameRowWrapsToTheFarEnd) {
  std::vector<MenuItemBox> items = {{5, 10, 6}, {5, 30, 6}};
  auto links = compute_menu_links(items, false);
  EXPECT_EQ(links[0].right, 1);
  EXPECT_EQ(links[1].right, 0);  // Right from the right one wraps to the left one
  EXPECT_EQ(links[0].left, 1);   // Left from the left one wraps to the right one
  EXPECT_EQ(links[1].left, 0);
}

TEST(MenuLinks, SameRowPicksNearestThenFarthest) {
  std::vector<MenuItemBox> items = {{3, 40, 4}, {3, 10, 4}, {3, 25, 4}, {3, 55, 4}};
  auto links = compute_menu_links(items, false);
  EXPECT_EQ(links[1].right, 2);  // 10 -> 25, not 40
  EXPECT_EQ(links[3].right, 1);  // 55 -> leftmost 10
  EXPECT_EQ(links[1].left, 3);   // 10 -> rightmost 55
  EXPECT_EQ(links[0].left, 2);   // 40 -> 25
}

TEST(MenuLinks, OverlapBeatsANearerColumn) {
  std::vector<MenuItemBox> items = {
      {5, 10, 6},  // columns 10-15
      {6, 1, 8},   // next row, columns 1-8: no overlap
      {8, 14, 4},  // three rows down, columns 14-17: overlaps
  };
  auto links = compute_menu_links(items, false);
  EXPECT_EQ(links[0].down, 2);
  EXPECT_EQ(links[2].up, 0);
  // Item 2 overlaps nothing: its up link comes from the distance scan.
  EXPECT_EQ(links[1].up, 0);
}

TEST(MenuLinks, EqualRowAndColumnDistanceTies) {
  std::vector<MenuItemBox> items = {
      {5, 10, 10},  // I, columns 10-19
      {6, 12, 5},   // below, to the right, column distance 2
      {6, 8, 5},    // below, to the left, column distance 2
      {4, 12, 5},   // above, to the right
      {4, 8, 5},    // above, to the left
  };
  auto links = compute_menu_links(items, false);
  EXPECT_EQ(links[0].down, 1);  // down prefers the one to the right
  EXPECT_EQ(links[0].up, 4);    // up prefers the one to the left
  // Same tie with the preferred items listed first: still chosen.
  std::vector<MenuItemBox> swapped = {items[0], items[2], items[1], items[4], items[3]};
  auto links2 = compute_menu_links(swapped, false);
  EXPECT_EQ(links2[0].down, 2);
  EXPECT_EQ(links2[0].up, 3);
}

TEST(MenuLinks, NearerColumnWinsOnEqualRows) {
  std::vector<MenuItemBox> items = {{5, 10, 10}, {6, 6, 10}, {6, 11, 3}};
  auto links = compute_menu_links(items, false);
  EXPECT_EQ(links[0].down, 2);
}

TEST(MenuLinks, SingleItemHasNoLinks) {
  std::vector<MenuItemBox> items = {{5, 10, 10}};
  auto links = compute_menu_links(items, true);
  EXPECT_EQ(links[0].up, kNoLink);
  EXPECT_EQ(links[0].down, kNoLink);
  EXPECT_EQ(links[0].left, kNoLink);
  EXPECT_EQ(links[0].right, kNoLink);
}

}  // namespace
}  // namespace zv
