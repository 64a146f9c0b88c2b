/*
 * Keeps the stack of open screens and carries a screen from its header entry to a painted window
 * and back off the display. Opening settles place and colour, saves the cells beneath a window,
 * pushes the context, decodes its elements, builds the field and menu records, and then runs the
 * three painting passes. Closing pops the context, puts the saved cells back and reinstates the
 * colour and border of the screen below. Hooks and position functions look elements up in the
 * innermost screen and turn window-relative places into absolute ones, using the repeat index to
 * choose the copy.
 */
#include "engine/screen/screen.h"

#include <algorithm>
#include <new>

#include "engine/core/hooks.h"
#include "engine/core/run_error.h"
#include "engine/core/value.h"
#include "engine/screen/field_value.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/paint.h"

namespace zv {

namespace {

// Outermost first, innermost at the back. The stack owns the contexts through pointers, so a
// ScreenContext reference stays valid while the vector grows or loses other entries; it dies when
// its own screen is closed.
std::vector<std::unique_ptr<ScreenContext>> g_stack;

platform::Platform& pf() {
  return platform::platform();
}

bool is_item_code(uint8_t code) {
  return code == uint8_t(ElementCode::MenuItem) || code == uint8_t(ElementCode::PictureItem);
}

// Decodes the elements that follow the header.  Decoding stops at the first
// entry that is not a screen element (a damaged count).
void decode_elements(ScreenContext& s) {
  ByteView table = far_view(s.module.decl_table);
  size_t off = s.header_entry.offset() + kScreenHeaderSize;
  for (uint16_t i = 0; i < s.header.element_count; ++i) {
    auto e = decode_element(table, off);
    if (!e) break;
    PlacedElement pe;
    pe.entry = entry_at(far_add(s.module.decl_table, uint32_t(off)), s.module);
    pe.element = *e;
    s.elements.push_back(pe);
    // An entry's length depends on its code and flags, so each offset can only be found by walking
    // the entries before it.
    off += element_size(e->code, e->flags);
  }
  // Repeat groups are named by their table offset.
  for (auto& pe : s.elements) {
    if (pe.element.kind() == ElementCode::RepeatGroup || pe.element.repeat_group == kNoOperand)
      continue;
    // The whole list is searched, so a group may stand before or after its members. Without a
    // match, group stays -1 and the element counts as a single copy.
    for (int g = 0; g < int(s.elements.size()); ++g) {
      const PlacedElement& ge = s.elements[size_t(g)];
      if (ge.element.kind() == ElementCode::RepeatGroup &&
          ge.entry.offset() == pe.element.repeat_group) {
        pe.group = g;
        break;
      }
    }
  }
}

// Adds one item per copy, in copy order. The positions are absolute, so the window must already be
// placed when this runs.
void register_item(ScreenContext& s, FieldRecord& menu, int index) {
  int copies = 1;
  int g = s.elements[size_t(index)].group;
  if (g >= 0) copies = group_copies(s.el(g));
  for (int k = 1; k <= copies; ++k) {
    MenuItem item;
    item.element = index;
    item.copy = k;
    CellPos p = element_pos(s, index, k);
    item.row = p.row;
    item.col = p.col;
    item.width = element_width(s, index);
    menu.items.push_back(item);
  }
}

// The boxes are built in the order of menu.items, so the indices that come back can be used
// directly as indices into that list. All items must be registered first, because each link is
// chosen among the complete set.
void link_items(FieldRecord& menu, bool wrap) {
  std::vector<MenuItemBox> boxes;
  for (const auto& it : menu.items) boxes.push_back({it.row, it.col, it.width});
  auto links = compute_menu_links(boxes, wrap);
  for (size_t i = 0; i < menu.items.size() && i < links.size(); ++i) menu.items[i].links = links[i];
}

// First pass, field side: a record per field, and the items of each menu.
void register_fields(ScreenContext& s) {
  for (int i = 0; i < int(s.elements.size()); ++i) {
    const ScreenElement& e = s.el(i);
    if (!is_field_code(e.code)) continue;
    FieldRecord f;
    f.number = int(s.fields.size()) + 1;
    f.operand = operand_of(s.elements[size_t(i)].entry.entry);
    f.element = i;
    int copies =
        s.elements[size_t(i)].group >= 0 ? group_copies(s.el(s.elements[size_t(i)].group)) : 1;
    f.values.assign(size_t(copies), std::string());
    f.has_value.assign(size_t(copies), 0);
    if (e.kind() == ElementCode::MenuField) {
      int left = e.item_count;
      int j = i + 1;
      for (; left > 0 && j < int(s.elements.size()); ++j) {
        uint8_t c = s.el(j).code;
        // A repeat group entry uses up one of the menu's item_count although it yields no item:
        // with a count of 3, a group followed by two items completes the list.
        if (c == uint8_t(ElementCode::RepeatGroup)) {
          --left;
          continue;
        }
        // Any other element ends the list early, even when the count promises more items.
        if (!is_item_code(c)) break;
        register_item(s, f, j);
        --left;
      }
      link_items(f, (e.flags & kMenuWrap) != 0);
    }
    s.fields.push_back(std::move(f));
  }
}

int place_operand(const ModulePair& m, uint16_t op) {
  return int(read_number(m, op));
}

void restore_background(const ScreenContext& s) {
  if (!s.has_saved) return;
  for (int r = 0; r < s.height; ++r) {
    // Saved cells lie row by row: in a window 10 wide, row offset 2 starts at cell 20.
    auto first = s.saved.begin() + ptrdiff_t(r * s.width);
    std::vector<Cell> row(first, first + s.width);
    for (int c = 0; c < s.width; ++c) {
      int col = s.left + c;
      if (s.top + r <= kScreenRows && col <= kScreenCols)
        pf().cell(s.top + r, col) = row[size_t(c)];
    }
  }
}

// The far edges are exclusive: top 5 with height 3 covers rows 5 to 7.
bool covers(const ScreenContext& s, int row, int col) {
  return row >= s.top && row < s.top + s.height && col >= s.left && col < s.left + s.width;
}

// Takes the screen at `index` (not the innermost) out of the stack.  Each
// cell it saved goes back where it now belongs: into the saved background
// of the lowest window above that covers the cell (that window then puts
// it back when it closes), or onto the screen where no window covers it.
void remove_covered_screen(size_t index) {
  std::unique_ptr<ScreenContext> s = std::move(g_stack[index]);
  // After the erase, `index` names the screen that was directly above the removed one, so the
  // search below starts there and runs upwards.
  g_stack.erase(g_stack.begin() + ptrdiff_t(index));
  if (!s->has_saved) return;
  for (int r = 0; r < s->height; ++r) {
    int row = s->top + r;
    for (int c = 0; c < s->width; ++c) {
      int col = s->left + c;
      if (row > kScreenRows || col > kScreenCols) continue;
      const Cell& cell = s->saved[size_t(r * s->width + c)];
      bool hidden = false;
      for (size_t j = index; j < g_stack.size() && !hidden; ++j) {
        ScreenContext& above = *g_stack[j];
        if (!covers(above, row, col)) continue;
        // The first covering window settles the matter even if it saved no background. The cell is
        // then dropped, since writing it to the display would draw over that window.
        hidden = true;
        if (above.has_saved)
          above.saved[size_t((row - above.top) * above.width + (col - above.left))] = cell;
      }
      if (!hidden) pf().cell(row, col) = cell;
    }
  }
}

// The innermost screen's element for an entry, or -1.
int element_index(const ScreenContext& s, FarAddress entry) {
  for (int i = 0; i < int(s.elements.size()); ++i)
    if (s.elements[size_t(i)].entry.entry == entry) return i;
  return -1;
}

}  // namespace

ScreenContext* top_screen() {
  return g_stack.empty() ? nullptr : g_stack.back().get();
}
size_t open_screen_count() {
  return g_stack.size();
}
ScreenContext* screen_at(size_t index) {
  return index < g_stack.size() ? g_stack[index].get() : nullptr;
}

// A zero count in either direction is taken as 1: down 3 and across 0 give 3 copies, down 3 and
// across 2 give 6.
int group_copies(const ScreenElement& group) {
  int n = int(std::max<uint8_t>(group.down, 1)) * int(std::max<uint8_t>(group.across, 1));
  return std::max(n, 1);
}

// Accepts group -1 for an element that is not repeated. The 0 it returns then, or when the group
// has no index variable, is outside the copy range, so current_copy turns it into copy 1.
int32_t read_group_index(const ScreenContext& s, int group) {
  if (group < 0) return 0;
  uint16_t op = s.el(group).index_operand;
  if (op == kNoOperand) return 0;
  return read_number(s.module, op);
}

void write_group_index(const ScreenContext& s, int group, int32_t value) {
  if (group < 0) return;
  uint16_t op = s.el(group).index_operand;
  if (op == kNoOperand) return;
  write_number(s.module, op, value);
}

int current_copy(const ScreenContext& s, int element) {
  int g = s.elements[size_t(element)].group;
  if (g < 0) return 1;
  int32_t k = read_group_index(s, g);
  if (k < 1 || k > group_copies(s.el(g))) return 1;
  return int(k);
}

CellPos element_pos(const ScreenContext& s, int element, int copy) {
  const PlacedElement& pe = s.elements[size_t(element)];
  int row = pe.element.row, col = pe.element.col;
  if (pe.group >= 0) {
    const ScreenElement& g = s.el(pe.group);
    // Copies are numbered down first, then across. With down 3, copy 5 gives k = 4, so it is moved
    // by one row_step (4 % 3) and one col_step (4 / 3). A copy number out of range is clamped to
    // the first or last copy.
    int down = std::max<int>(g.down, 1);
    int k = std::clamp(copy, 1, group_copies(g)) - 1;
    row += g.row_step * (k % down);
    col += g.col_step * (k / down);
  }
  // Both the window origin and the element's place count from 1, hence the -1: row 1 in a window
  // with top 5 is screen row 5.
  return CellPos{s.top + row - 1, s.left + col - 1};
}

std::string element_const_text(const ScreenContext& s, int element) {
  const ScreenElement& e = s.el(element);
  if (!e.has_const_text()) return {};
  ByteView data = far_view(s.module.data_area);
  // The text is taken by offset and length from the data area; if no such range can be had, the
  // element has empty text and therefore width 0.
  auto v = data.sub(e.text_offset, e.text_length);
  if (!v) return {};
  std::string_view stored(reinterpret_cast<const char*>(v->data()), v->size());
  return (e.flags & kElPacked) ? unpack_text(stored) : std::string(stored);
}

int element_width(const ScreenContext& s, int element) {
  const ScreenElement& e = s.el(element);
  switch (e.kind()) {
    case ElementCode::Text:
    case ElementCode::MenuItem:
      // Measured on the unpacked text, since a packed text's stored length can differ from the
      // cells it fills.
      if (e.has_const_text()) return int(element_const_text(s, element).size());
      return e.text_length;
    case ElementCode::PictureDisplay:
    case ElementCode::PictureItem: {
      auto pic = operand_picture(s.module, e.picture_operand);
      return pic ? pic->width : 0;
    }
    case ElementCode::EntryField:
    case ElementCode::MenuField: {
      auto pic = operand_picture(s.module, e.picture_operand);
      if (!pic) return 0;
      if (pic->kind == PictureKind::kString) {
        // A string picture 20 wide over a variable of length 12 gives 12. Numeric variables, and
        // those without a known length, leave the picture's width as it is.
        auto var = variable_info(s.module, e.var_operand);
        if (var && var->length > 0 && !var->numeric())
          return std::min<int>(pic->width, var->length);
      }
      return pic->width;
    }
    case ElementCode::PauseField: {
      auto var = variable_info(s.module, e.var_operand);
      return var ? var->length : 0;
    }
    case ElementCode::PointField:
    case ElementCode::TextArea:
    case ElementCode::Paint:
      return e.cols;
    default:
      return 0;
  }
}

int element_rows(const ScreenContext& s, int element) {
  const ScreenElement& e = s.el(element);
  switch (e.kind()) {
    case ElementCode::EntryField:
    case ElementCode::MenuField:
      return e.picture_operand == kNoOperand ? 0 : 1;
    case ElementCode::PointField:
    case ElementCode::TextArea:
    case ElementCode::Paint:
      return e.rows;
    default:
      return 1;
  }
}

void open_screen(Operand header) {
  open_screen_entry(resolve_operand(header));
}

void open_screen_entry(const EntryRef& h) {
  install_screen_hooks();
  auto hdr = decode_screen_header(h.bytes, 0);
  // Checked before anything is closed or drawn, so an invalid header leaves the open screens as
  // they were.
  if (!hdr) raise_error(kInternalInvalidOperand);

  // 1-2. The anchor; a whole screen closes every open screen first.  Then
  //    the snapshot of the whole screen (paints with flag 0x0010 and kept
  //    backgrounds read it; it costs little, so it is always taken): for a
  //    whole screen it is taken once the windows are gone, so that a shadow
  //    never shows the cells of a window that has just been closed.
  bool whole = hdr->height == 0;
  CursorArea anchor = cursor_area();
  if (whole) {
    close_all_screens();
    anchor = CursorArea{1, 1, 1, 0};
  }
  platform::VideoMemory snapshot = pf().video();

  // 3. The context.
  std::unique_ptr<ScreenContext> owned;
  try {
    owned = std::make_unique<ScreenContext>();
  } catch (const std::bad_alloc&) {
    raise_error(kInsufficientMemory);
  }
  ScreenContext& s = *owned;
  s.header_entry = h;
  s.header = *hdr;
  s.module = h.module;
  s.help = hdr->help_operand;
  s.whole_screen = whole;
  s.border = hdr->border;

  // 4. Placement.
  if (whole) {
    s.top = 1;
    s.left = 1;
    s.height = kScreenRows;
    s.width = kScreenCols;
  } else {
    // Sizes are cut to the display before place_window sees them. A width of 0 means the full 80
    // columns, whereas a height of 0 has already been taken as a whole screen.
    s.height = std::min<int>(hdr->height, kScreenRows);
    s.width = hdr->width == 0 ? kScreenCols : std::min<int>(hdr->width, kScreenCols);
    std::optional<int> row, col;
    if (hdr->row_operand != kNoOperand) row = place_operand(s.module, hdr->row_operand);
    if (hdr->col_operand != kNoOperand) col = place_operand(s.module, hdr->col_operand);
    WindowPos p = place_window(s.height, s.width, row, col, anchor);
    s.top = p.top;
    s.left = p.left;
  }

  // 5. Window colour.
  uint8_t base = (hdr->flags & kScrCurrentColour) ? colour_state().current : hdr->colour;
  s.colour = final_colour(apply_colour_flags(base, hdr->flags));
  // The window's colour becomes the current one, so a screen opened later with kScrCurrentColour
  // builds on it. close_screen sets it back to the colour of the screen below.
  colour_state().current = s.colour;

  // 6. Border.
  set_screen_border(hdr->border);

  // 7. The background, and clearing the window.
  if (!whole) {
    // Without memory for it the window opens all the same and restores
    // nothing when it closes.
    try {
      // The background must be read before the fill further down, or the window would save its own
      // blanks. A window of 10 rows by 40 columns stores 400 cells, in the row order that
      // restore_background and remove_covered_screen index by.
      s.saved.reserve(size_t(s.height * s.width));
      for (int r = 0; r < s.height; ++r) {
        auto cells = read_cells(s.top + r, s.left, s.width);
        s.saved.insert(s.saved.end(), cells.begin(), cells.end());
      }
      // Set only once every row is stored, because the restoring code indexes the full height
      // times width without checking the size.
      s.has_saved = true;
    } catch (const std::bad_alloc&) {
      s.saved.clear();
      s.has_saved = false;
    }
  }
  bool keep = (hdr->flags & kScrKeepUnder) != 0;
  if (!keep)
    for (int r = 0; r < s.height; ++r) fill_chars(s.top + r, s.left, s.width, ' ', s.colour);

  // 8. The attribute map.
  AttributeMap map;
  map.fill(s.colour);
  if (keep && (hdr->flags & kScrCurrentColour)) {
    // Here the cells keep their own attributes, and elements that take their colour from the map
    // get the one that was on the display at their place.
    for (size_t i = 0; i < map.size(); ++i) map[i] = snapshot[i].attr;
  } else if (keep) {
    // The characters underneath stay and only their attributes change to the window colour, which
    // matches the uniform map.
    for (int r = 0; r < s.height; ++r) write_attr(s.top + r, s.left, s.width, s.colour);
  }

  // Ownership passes to the stack, but the context itself does not move, so `s` remains valid.
  // From here on top_screen returns this screen.
  g_stack.push_back(std::move(owned));

  // 9-11. The three passes.
  decode_elements(s);
  // The order of these calls matters. Fields refer to decoded elements by index, draw_paints
  // writes the colours into the map that compute_runtime_colours then reads, and draw_elements
  // comes last so that text lands on top of the paints.
  register_fields(s);
  draw_paints(s, snapshot, map);
  compute_runtime_colours(s, map);
  draw_elements(s);

  // 12. Field 1 is current; no key yet.
  s.current = s.fields.empty() ? 0 : 1;
  s.last_completed = 0;
  set_last_key(0);
}

void close_screen() {
  if (g_stack.empty()) return;
  std::unique_ptr<ScreenContext> s = std::move(g_stack.back());
  // Popped before restoring, so that top_screen already names the screen below when colour and
  // border are set back.
  g_stack.pop_back();
  restore_background(*s);
  if (ScreenContext* below = top_screen()) {
    colour_state().current = below->colour;
    set_screen_border(below->border);
  } else {
    colour_state().current = kDefaultColour;
    // A whole screen saved no background, so when it was the last one open the display is cleared
    // instead.
    if (s->whole_screen)
      for (int r = 1; r <= kScreenRows; ++r) fill_chars(r, 1, kScreenCols, ' ', kDefaultColour);
  }
}

void close_procedure_screens(FarAddress decl_table) {
  // Innermost first: screens of the calling procedures stay.
  for (size_t i = g_stack.size(); i-- > 0;) {
    // Going down by index is safe while erasing, since a removal only shifts entries already
    // visited. With screens of tables A, B, A from the outside in, the inner A is closed normally,
    // B stays, and the outer A is then taken out from under B.
    if (g_stack[i]->module.decl_table != decl_table) continue;
    if (i + 1 == g_stack.size()) {
      close_screen();
    } else {
      // A screen of this procedure below a screen of another one: take it
      // out of the stack without disturbing the screens above it.
      remove_covered_screen(i);
    }
  }
}

void close_all_screens() {
  while (!g_stack.empty()) close_screen();
}

void install_screen_hooks() {
  // The hooks capture nothing and look up the innermost screen at each call, so one registration
  // serves every screen opened later and repeating it changes nothing.
  Hooks& h = hooks();
  h.screen_place = [](const EntryRef& element) -> std::optional<ScreenPlace> {
    ScreenContext* s = top_screen();
    if (!s) return std::nullopt;
    int i = element_index(*s, element.entry);
    if (i < 0) return std::nullopt;
    CellPos p = element_pos(*s, i, current_copy(*s, i));
    // A repeated copy can fall outside the display, for example on row 26; it then has no place,
    // and the casts below only see values within the screen.
    if (p.row < 1 || p.row > kScreenRows || p.col < 1 || p.col > kScreenCols) return std::nullopt;
    return ScreenPlace{uint8_t(p.row), uint8_t(p.col), s->el(i).runtime_colour};
  };
  h.read_screen_field = [](const ValueDescriptor& d) {
    return read_text(d.row, d.column, d.length);
  };
  h.write_screen_field = [](const ValueDescriptor& d, std::string_view text) {
    // Text beyond the field's length is cut off; shorter text is passed on without padding.
    write_text(d.row, d.column, text.substr(0, d.length), d.attribute);
  };
  h.write_text_area = [](const ValueDescriptor& d, std::string_view text) {
    ScreenContext* s = top_screen();
    if (!s) return;
    int i = element_index(*s, d.entry);
    if (i < 0) return;
    const ScreenElement& e = s->el(i);
    CellPos p = element_pos(*s, i, current_copy(*s, i));
    for (int r = 0; r < e.rows; ++r) {
      // The text is one run of characters split by column count: with 30 columns, row 2 starts at
      // character 60. Short or absent lines are filled with blanks so that earlier contents do not
      // remain.
      size_t from = size_t(r) * e.cols;
      std::string line =
          from < text.size() ? std::string(text.substr(from, e.cols)) : std::string();
      line.resize(e.cols, ' ');
      write_text(p.row + r, p.col, line, e.runtime_colour);
    }
  };
  h.close_procedure_screens = [](FarAddress table) { close_procedure_screens(table); };
}

// --- position functions ----------------------------------------------------

namespace {

struct FieldGeometry {
  int row, col, rows, cols;
};

// Tries the operand as a screen header, then as a screen element, and last as a field number. An
// empty result makes the callers fall back to the cursor area.
std::optional<FieldGeometry> operand_geometry(Operand x) {
  ScreenContext* s = top_screen();
  if (!s || x == kOmitted) return std::nullopt;
  if (!is_special_operand(x)) {
    EntryRef e = resolve_operand(x);
    if (e.code == uint8_t(ElementCode::ScreenHeader)) {
      // Searched from the inside out, so if the same header is open twice the inner screen
      // answers. Unlike elements, a header is looked for in the whole stack.
      for (size_t i = g_stack.size(); i-- > 0;) {
        ScreenContext& c = *g_stack[i];
        if (c.header_entry.entry == e.entry) return FieldGeometry{c.top, c.left, c.height, c.width};
      }
      return std::nullopt;
    }
    // The flags are needed because element_size depends on them. A size of 0 means the entry is no
    // screen element, and the operand is then evaluated as a number.
    uint16_t flags = e.bytes.size() >= 3 ? load_u16(e.bytes.data() + 1) : 0;
    if (element_size(e.code, flags) != 0) {
      // A screen variable or field element: its place in the innermost screen.
      int i = element_index(*s, e.entry);
      if (i < 0) return std::nullopt;
      CellPos p = element_pos(*s, i, current_copy(*s, i));
      return FieldGeometry{p.row, p.col, element_rows(*s, i), element_width(*s, i)};
    }
  }
  // A field number.
  ValueDescriptor d;
  fetch_operand(x, d, Access::kRead);
  int n = value_as_long(d);
  if (n < 1 || s->fields.empty()) return std::nullopt;
  // A number past the end means the last field: 9 on a screen with 4 fields gives field 4. With
  // the check above, this keeps the lookup in range, so the pointer is not null.
  FieldRecord* f = s->field(std::min<int>(n, int(s->fields.size())));
  int i = f->element;
  CellPos p = element_pos(*s, i, current_copy(*s, i));
  return FieldGeometry{p.row, p.col, element_rows(*s, i), element_width(*s, i)};
}

}  // namespace

// The cursor area also answers when no screen is open, when the named header or element is not
// found, and when the field number is below 1. The three functions that follow use the same rule.
int field_row(Operand x) {
  auto g = operand_geometry(x);
  return g ? g->row : cursor_area().row;
}
int field_col(Operand x) {
  auto g = operand_geometry(x);
  return g ? g->col : cursor_area().col;
}
int field_rows(Operand x) {
  auto g = operand_geometry(x);
  return g ? g->rows : cursor_area().rows;
}
int field_cols(Operand x) {
  auto g = operand_geometry(x);
  return g ? g->cols : cursor_area().width;
}
int field_count() {
  ScreenContext* s = top_screen();
  return s ? int(s->fields.size()) : 0;
}

}  // namespace zv
