// Painting an open screen: the attribute map, the paints of the first pass,
// the run-time colours of the second pass and the drawing of the third.
//
// While a screen is painted the engine keeps an 80 x 25 map of cell
// attributes, filled first with the window colour; paints write their
// colour into it, and elements with colour flag 0x0001 take their colour
// from it.
#pragma once

#include <array>
#include <cstdint>

#include "engine/screen/screen.h"

namespace zv {

using AttributeMap = std::array<uint8_t, kScreenRows * kScreenCols>;
inline uint8_t& map_at(AttributeMap& m, int row, int col) {
  return m[size_t((row - 1) * kScreenCols + (col - 1))];
}

// First pass: draws every paint element, copy by copy and row by row.
void draw_paints(ScreenContext& s, const platform::VideoMemory& snapshot, AttributeMap& map);
// Second pass: the run-time colour (byte 4) of every element except repeat
// groups and the highlight colour (byte 10) of menu items and fields,
// written back into the elements' entries.
void compute_runtime_colours(ScreenContext& s, const AttributeMap& map);
// Third pass: constant texts and menu items write their text; screen
// variables and fields with a picture colour their cells; text areas colour
// their rectangle.
void draw_elements(ScreenContext& s);

// Draws one element's text at every copy (constant texts and items).
void draw_const_text(ScreenContext& s, int element);

}  // namespace zv
