/*
 * Runs a highlight bar over the copies of a point field until a key chooses one or leaves the
 * field. The handler saves the cells under the bar, colours them, waits for a key, puts the cells
 * back and hands the key to point_step, which finds the target by arithmetic alone and knows
 * nothing of blank copies. The handler adds that part, stepping on until it meets a copy with
 * text. The group's index is read once on entry and written only when the field is left forwards.
 */
#include "engine/fields/point_field.h"

#include <algorithm>
#include <vector>

#include "engine/fields/editor.h"
#include "engine/fields/menu_field.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/window.h"

namespace zv {
namespace {

bool is_choose_key(int key) {
  switch (key) {
    case kKeyEnter:
    case kKeyBackspace:
    case kKeyPgUp:
    case kKeyPgDn:
    case kKeyIns:
    case kKeyDel:
    case kKeyCtrlPgUp:
    case kKeyCtrlPgDn:
      return true;
    default:
      // A typed character chooses the highlighted copy just as Enter does; it does not search for
      // a copy that starts with it.
      return key >= 32 && key <= 255;
  }
}

struct Bar {
  int row = 1, col = 1, rows = 1, width = 1;
};

Bar bar_at(const ScreenContext& s, int element, int copy) {
  const ScreenElement& e = s.el(element);
  CellPos p = element_pos(s, element, copy);
  // An element with zero rows still gets a bar one line high.
  return {p.row, p.col, e.rows > 0 ? int(e.rows) : 1, int(e.cols)};
}

bool bar_blank(const Bar& b) {
  for (int r = 0; r < b.rows; ++r)
    if (read_text(b.row + r, b.col, b.width).find_first_not_of(' ') != std::string::npos)
      return false;
  return true;
}

}  // namespace

// Needs d and a of at least 1 and n within 1..d*a, which the handler sees to. The examples below
// take d = 3 and a = 2: copies 1 to 3 in the first column, 4 to 6 in the second.
PointStep point_step(int key, int n, int d, int a, bool wrap) {
  const int total = d * a;
  if (key == kKeyEsc) return {PointStep::kBack};
  if (is_choose_key(key)) return {PointStep::kChoose, n};
  switch (key) {
    case kKeyDown:
      // The foot of a column is a multiple of d: from 3, Down leaves the field or, with wrap, goes
      // to 3 - 3 + 1 = 1.
      if (n % d != 0) return {PointStep::kMove, n + 1};
      return wrap ? PointStep{PointStep::kMove, n - d + 1} : PointStep{PointStep::kLeave};
    case kKeyUp:
      // The top of a column has n % d == 1, but with d = 1 the remainder is always 0, hence the
      // separate test. With wrap, Up from 4 goes to 4 + 3 - 1 = 6.
      if (d > 1 && n % d != 1) return {PointStep::kMove, n - 1};
      return wrap ? PointStep{PointStep::kMove, n + d - 1} : PointStep{PointStep::kLeave};
    case kKeyRight:
      // Sideways moves stay in the row and go round whatever wrap says: from 5, 5 + 3 is past 6,
      // so Right goes to 5 - 3 * 1 = 2.
      return {PointStep::kMove, n + d <= total ? n + d : n - d * (a - 1)};
    case kKeyLeft:
      return {PointStep::kMove, n - d >= 1 ? n - d : n + d * (a - 1)};
    case kKeyTab:
      if (n < total) return {PointStep::kMove, n + 1};
      return wrap ? PointStep{PointStep::kMove, 1} : PointStep{PointStep::kLeave};
    case kKeyShiftTab:
      if (n > 1) return {PointStep::kMove, n - 1};
      return wrap ? PointStep{PointStep::kMove, total} : PointStep{PointStep::kBack};
    case kKeyHome:
      return {PointStep::kMove, 1};
    case kKeyEnd:
      return {PointStep::kMove, total};
    default:
      return {PointStep::kBeep};
  }
}

FieldMove point_field_handler(FieldVisit& v) {
  ScreenContext& s = v.screen;
  const int element = v.field.element;
  const ScreenElement& el = s.el(element);
  const int group = s.elements[size_t(element)].group;
  const bool wrap = (el.flags & kMenuWrap) != 0;
  int d = 1, a = 1;
  if (group >= 0) {
    d = std::max(1, int(s.el(group).down));
    a = std::max(1, int(s.el(group).across));
  }
  const int total = d * a;
  auto store_index = [&](int n) {
    if (group >= 0) write_group_index(s, group, n);
  };
  auto blank = [&](int n) { return bar_blank(bar_at(s, element, n)); };

  int n = group >= 0 ? int(read_group_index(s, group)) : 1;
  // An index outside the group, such as 0, starts the bar on copy 1.
  if (n < 1 || n > total) n = 1;
  // Cleared before anything else, so that the exits that choose nothing leave 0.
  set_menu_choice(0);

  if (blank(n)) {
    int first = 0;
    for (int k = 1; k <= total && first == 0; ++k)
      if (!blank(k)) first = k;
    if (first == 0) return FieldMove::kForward;
    n = first;
  }

  for (;;) {
    Bar b = bar_at(s, element, n);
    set_cursor_area(b.row, b.col, b.rows, b.width);
    // Must be read before the highlight is written, as these cells are what puts the screen back
    // after the key.
    std::vector<std::vector<Cell>> under;
    for (int r = 0; r < b.rows; ++r) under.push_back(read_cells(b.row + r, b.col, b.width));
    uint8_t hl = colour_state().forced ? final_highlight(colour_state().forced_colour)
                                       : el.runtime_highlight;
    for (int r = 0; r < b.rows; ++r) write_attr(b.row + r, b.col, b.width, hl);
    int key = field_key();
    for (int r = 0; r < b.rows; ++r) write_cells(b.row + r, b.col, under[size_t(r)]);
    bool alerted = alerted_flag();

    // Apply the key; a move onto a blank copy goes on (Up and Left whose
    // move stays on the same copy as Shift-Tab, Down and Right as Tab, Home
    // as Tab, End as Shift-Tab, the others repeated).  Running off the top
    // or bottom from a blank copy leaves the field as from the last copy
    // highlighted: the index stays on that copy.
    int at = n;
    int k = key;
    bool moved_on = false;
    // The guard bounds the walk over blank copies; if it ran out on one, the test after the loop
    // would keep the bar on n.
    for (int guard = 0; guard <= 2 * total + 4; ++guard) {
      PointStep st = point_step(k, at, d, a, wrap);
      if (moved_on && st.kind == PointStep::kMove && st.to == at) {
        if (k == kKeyUp || k == kKeyLeft) {
          k = kKeyShiftTab;
          continue;
        }
        if (k == kKeyDown || k == kKeyRight) {
          k = kKeyTab;
          continue;
        }
      }
      if (st.kind == PointStep::kMove) {
        at = st.to;
        if (k == kKeyHome) k = kKeyTab;
        if (k == kKeyEnd) k = kKeyShiftTab;
        if (!blank(at)) break;
        moved_on = true;
        continue;
      }
      if (st.kind == PointStep::kChoose) {
        store_index(n);
        // An alerted key still stores the index and moves forward, but menu_choice stays 0.
        if (!alerted) set_menu_choice(n);
        return FieldMove::kForward;
      }
      // Going back does not write the index, so it keeps its value from entry.
      if (st.kind == PointStep::kBack) return FieldMove::kBack;
      if (st.kind == PointStep::kLeave) {
        store_index(n);
        return FieldMove::kForward;
      }
      beep();
      at = n;
      break;
    }
    if (!blank(at)) n = at;
  }
}

}  // namespace zv
