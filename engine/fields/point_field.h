// Point fields: a highlight bar moved over the copies of a repeat group
// (the rows of a table).  Copies are numbered 1..D*A down the first column,
// then down the next; the group's index variable is the copy the bar is on.
// Copies whose bar area is all blank are never highlighted.
//
// What the program learns: `menu_choice` is the copy chosen (0 when the user
// ran off the top or the bottom with Up or Down, or off the end with Tab);
// the index variable is the highlighted copy whenever the field is left
// forwards.
#pragma once

#include "engine/fields/accept.h"

namespace zv {

// The handler ACCEPT calls for a point field.
FieldMove point_field_handler(FieldVisit& v);

// The copy a key leads to from copy n of a group of d copies down and a
// across (pure; for the handler and its tests).
struct PointStep {
  enum Kind { kMove, kChoose, kBack, kLeave, kBeep } kind = kBeep;
  int to = 0;  // kMove: the copy moved to
};
PointStep point_step(int key, int n, int down, int across, bool wrap);

}  // namespace zv
