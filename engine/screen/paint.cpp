/*
 * Paints a screen's elements in three passes that must run in order. The paints come first and
 * record their colours in the attribute map, the second pass turns design colours and that map
 * into run-time colours, and the third draws texts and colours cells with the results. Elements
 * are taken in list order in each pass, and a grouped element is repeated at every copy's
 * position. The run-time colours are kept both in the element and in its entry in far memory.
 */
#include "engine/screen/paint.h"

#include <algorithm>

namespace zv {

namespace {

// The colour of an element before the forced colour and the monochrome
// mapping: its design colour, or the attribute map under its first copy
// with flag 0x0001; then its blink, intensity and reverse flags.
uint8_t design_colour(ScreenContext& s, int index, const AttributeMap& map) {
  const ScreenElement& e = s.el(index);
  uint8_t a = e.colour;
  // A first copy off the screen leaves the design colour in use. With 80 columns, row 2, column 3
  // reads map entry 82.
  if (e.flags & kElColourUnder) {
    CellPos p = element_pos(s, index, 1);
    if (p.row >= 1 && p.row <= kScreenRows && p.col >= 1 && p.col <= kScreenCols)
      a = map[size_t((p.row - 1) * kScreenCols + (p.col - 1))];
  }
  return apply_colour_flags(a, e.flags);
}

void store_byte(const EntryRef& entry, size_t offset, uint8_t value) {
  // When no pointer can be had for the byte, the write is skipped.
  if (uint8_t* p = far_pointer(far_add(entry.entry, uint32_t(offset)), 1)) *p = value;
}

// An element outside any group counts as one copy, so callers can loop from 1 to copies in either
// case.
bool repeated_copies(const ScreenContext& s, int index, int& copies) {
  int g = s.elements[size_t(index)].group;
  copies = g >= 0 ? group_copies(s.el(g)) : 1;
  return g >= 0;
}

}  // namespace

void draw_paints(ScreenContext& s, const platform::VideoMemory& snapshot, AttributeMap& map) {
  for (int i = 0; i < int(s.elements.size()); ++i) {
    const ScreenElement& e = s.el(i);
    if (e.kind() != ElementCode::Paint) continue;
    // Worked out once, before the element's own cells change the map. A paint that takes its
    // colour from below therefore sees what earlier paints left there, so list order matters.
    uint8_t colour = final_colour(design_colour(s, i, map));
    int copies = 1;
    repeated_copies(s, i, copies);
    for (int k = 1; k <= copies; ++k) {
      CellPos p = element_pos(s, i, k);
      for (int r = 0; r < e.rows; ++r) {
        int row = p.row + r;
        if (row < 1 || row > kScreenRows) continue;
        for (int c = 0; c < e.cols; ++c) {
          int col = p.col + c;
          if (col < 1 || col > kScreenCols) continue;
          // The cell starts as a blank in the attribute now on the screen, and the snapshot flag
          // replaces both character and attribute. A colour-under paint keeps that attribute and
          // leaves the map as it was.
          Cell cell{' ', platform::platform().cell(row, col).attr};
          if (e.flags & kPaintFromSnapshot)
            cell = snapshot[size_t(platform::cell_index(row - 1, col - 1))];
          if (!(e.flags & kElColourUnder)) {
            cell.attr = colour;
            map_at(map, row, col) = colour;
          }
          write_cells(row, col, std::span<const Cell>(&cell, 1));
        }
      }
    }
  }
}

void compute_runtime_colours(ScreenContext& s, const AttributeMap& map) {
  for (int i = 0; i < int(s.elements.size()); ++i) {
    PlacedElement& pe = s.elements[size_t(i)];
    ScreenElement& e = pe.element;
    if (e.kind() == ElementCode::RepeatGroup) continue;
    uint8_t run = final_colour(design_colour(s, i, map));
    e.runtime_colour = run;
    store_byte(pe.entry, kRuntimeColourOffset, run);
    if (!element_has_highlight(e.code)) continue;
    bool reverse = (e.flags & kElReverseHighlight) != 0;
    uint8_t high = final_highlight(reverse ? reverse_colour(run) : e.highlight);
    // The final mapping can turn the reversed colour back into the run-time colour, and the
    // highlight would then not show. The unmapped reversal is used in that case.
    if (reverse && high == run) high = reverse_colour(run);
    e.runtime_highlight = high;
    store_byte(pe.entry, kRuntimeHighlightOffset, high);
  }
}

void draw_const_text(ScreenContext& s, int element) {
  const ScreenElement& e = s.el(element);
  std::string text = element_const_text(s, element);
  int copies = 1;
  repeated_copies(s, element, copies);
  for (int k = 1; k <= copies; ++k) {
    CellPos p = element_pos(s, element, k);
    write_text(p.row, p.col, text, e.runtime_colour, WriteMode::kTransparent);
  }
}

void draw_elements(ScreenContext& s) {
  for (int i = 0; i < int(s.elements.size()); ++i) {
    const ScreenElement& e = s.el(i);
    int copies = 1;
    repeated_copies(s, i, copies);
    // Leaving the switch leads to the colouring of one row per copy below, while continue goes to
    // the next element. Paints and repeat groups end in the default case and draw nothing here.
    switch (e.kind()) {
      case ElementCode::Text:
      case ElementCode::MenuItem:
        if (e.has_const_text()) {
          draw_const_text(s, i);
          continue;
        }
        break;
      case ElementCode::PictureDisplay:
      case ElementCode::PictureItem:
        break;
      case ElementCode::EntryField:
      case ElementCode::MenuField:
        if (e.picture_operand == kNoOperand) continue;
        break;
      case ElementCode::TextArea:
        for (int k = 1; k <= copies; ++k) {
          CellPos p = element_pos(s, i, k);
          for (int r = 0; r < e.rows; ++r) write_attr(p.row + r, p.col, e.cols, e.runtime_colour);
        }
        continue;
      default:
        continue;
    }
    int width = element_width(s, i);
    for (int k = 1; k <= copies; ++k) {
      CellPos p = element_pos(s, i, k);
      write_attr(p.row, p.col, width, e.runtime_colour);
    }
  }
}

}  // namespace zv
