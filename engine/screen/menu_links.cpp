#include "engine/screen/menu_links.h"

#include <cstdint>
#include <cstdlib>

namespace zv {
namespace {

int last_col(const MenuItemBox& b) {
  return b.col + b.width - 1;
}

bool covers(const MenuItemBox& b, int col) {
  return b.col <= col && col <= last_col(b);
}

// J overlaps I horizontally: J covers I's first or last column, or J lies
// within I's columns.
bool overlaps(const MenuItemBox& i, const MenuItemBox& j) {
  return covers(j, i.col) || covers(j, last_col(i)) ||
         (j.col >= i.col && last_col(j) <= last_col(i));
}

// Screen distance with the row difference scaled to the 80:25 aspect; the
// arithmetic is 16-bit as on the original machine.
int distance(const MenuItemBox& i, const MenuItemBox& j) {
  int16_t dr = int16_t(int16_t((i.row - j.row) * 80) / 25);
  int16_t dc = int16_t(i.col - j.col);
  return int16_t(dr * dr + dc * dc);
}

// A candidate for the down link (or, mirrored, the up link) and the rule
// that decides between two candidates.
struct Vertical {
  int index = kNoLink;
  int d = 0;        // r - rj
  int coldist = 0;  // |cj - c|
  int cj = 0;
};

// Down: below (d < 0) beats above; below, the nearest; above, the topmost;
// then the nearer column; then the one to the right.
bool better_down(const Vertical& a, const Vertical& b, int c) {
  bool a_below = a.d < 0, b_below = b.d < 0;
  if (a_below != b_below) return a_below;
  if (a.d != b.d) return a.d > b.d;  // d < 0: nearer below; d > 0: higher above
  if (a.coldist != b.coldist) return a.coldist < b.coldist;
  return a.cj > c && !(b.cj > c);
}

// Up: above (d > 0) beats below; above, the nearest; below, the lowest;
// then the nearer column; then the one to the left.
bool better_up(const Vertical& a, const Vertical& b, int c) {
  bool a_above = a.d > 0, b_above = b.d > 0;
  if (a_above != b_above) return a_above;
  if (a.d != b.d) return a.d < b.d;  // d > 0: nearer above; d < 0: lower below
  if (a.coldist != b.coldist) return a.coldist < b.coldist;
  return a.cj < c && !(b.cj < c);
}

}  // namespace

std::vector<MenuLinks> compute_menu_links(std::span<const MenuItemBox> items, bool wrap) {
  const int n = int(items.size());
  std::vector<MenuLinks> links(static_cast<size_t>(n));
  for (int ii = 0; ii < n; ++ii) {
    const MenuItemBox& I = items[size_t(ii)];
    const int r = I.row, c = I.col;
    MenuLinks& L = links[size_t(ii)];

    // First scan: same row and horizontal overlap.
    int right_near = kNoLink, right_near_diff = 0, right_far = kNoLink, right_far_diff = 0;
    int left_near = kNoLink, left_near_diff = 0, left_far = kNoLink, left_far_diff = 0;
    Vertical down, up;
    for (int jj = 0; jj < n; ++jj) {
      if (jj == ii) continue;
      const MenuItemBox& J = items[size_t(jj)];
      if (J.row == r) {
        int rd = J.col - c;  // right difference
        if (rd > 0 && (right_near == kNoLink || rd < right_near_diff))
          right_near = jj, right_near_diff = rd;
        if (rd < 0 && (right_far == kNoLink || rd < right_far_diff))
          right_far = jj, right_far_diff = rd;
        int ld = c - J.col;  // left difference
        if (ld > 0 && (left_near == kNoLink || ld < left_near_diff))
          left_near = jj, left_near_diff = ld;
        if (ld < 0 && (left_far == kNoLink || ld < left_far_diff))
          left_far = jj, left_far_diff = ld;
      }
      if (overlaps(I, J)) {
        Vertical v{jj, r - J.row, std::abs(J.col - c), J.col};
        if (v.d < 0 || (wrap && v.d > 0))
          if (down.index == kNoLink || better_down(v, down, c)) down = v;
        if (v.d > 0 || (wrap && v.d < 0))
          if (up.index == kNoLink || better_up(v, up, c)) up = v;
      }
    }
    L.right = right_near != kNoLink ? right_near : right_far;
    L.left = left_near != kNoLink ? left_near : left_far;
    L.down = down.index;
    L.up = up.index;

    if (L.up != kNoLink && L.down != kNoLink && L.left != kNoLink && L.right != kNoLink) continue;

    // Second scan: the nearest item in each missing direction.
    int best_up = kNoLink, best_down = kNoLink, best_left = kNoLink, best_right = kNoLink,
        best_any = kNoLink;
    int q_up = 0, q_down = 0, q_left = 0, q_right = 0, q_any = 0;
    for (int jj = 0; jj < n; ++jj) {
      if (jj == ii) continue;
      const MenuItemBox& J = items[size_t(jj)];
      int q = distance(I, J);
      if (J.row < r && (best_up == kNoLink || q < q_up)) best_up = jj, q_up = q;
      if (J.row > r && (best_down == kNoLink || q < q_down)) best_down = jj, q_down = q;
      if (J.col < c && (best_left == kNoLink || q < q_left)) best_left = jj, q_left = q;
      if (J.col > c && (best_right == kNoLink || q < q_right)) best_right = jj, q_right = q;
      if (best_any == kNoLink || q < q_any) best_any = jj, q_any = q;
    }
    if (L.up == kNoLink) L.up = best_up;
    if (L.down == kNoLink) L.down = best_down;
    if (L.left == kNoLink) L.left = best_left != kNoLink ? best_left : best_any;
    if (L.right == kNoLink) L.right = best_right != kNoLink ? best_right : best_any;
  }
  return links;
}

}  // namespace zv
