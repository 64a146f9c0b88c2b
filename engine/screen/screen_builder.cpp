/*
 * Writes a screen into a declaration table: the header first, then one entry for each element,
 * with constant texts placed in the data area. The element methods fill a ScreenElement and pass
 * it to add(), which checks that it directly follows the last entry, updates the menu, repeat and
 * field counts, and writes it. Counts that depend on later elements are patched into bytes already
 * written: note_element() does this for menus, end_repeat() for groups and finish() for the
 * header. Elements therefore have to be added in screen order, with finish() called last.
 */
#include "engine/screen/screen_builder.h"

#include <stdexcept>

namespace zv {

ScreenBuilder::ScreenBuilder(DeclBuilder& decl, const WindowShape& window) : decl_(decl) {
  ScreenHeader h;
  h.flags = uint16_t(window.flags | kScrCompiled);
  h.colour = window.colour;
  h.height = window.height;
  h.width = window.width;
  h.row_operand = window.row;
  h.col_operand = window.col;
  h.help_operand = window.help;
  h.border = window.border;
  // The offset is kept because the element count at bytes 14-15 is still 0 here; finish() fills it
  // in.
  header_offset_ = decl_.next_offset();
  auto bytes = encode_screen_header(h);
  header_ = decl_.raw_entry(bytes);
  next_ = decl_.next_offset();
}

void ScreenBuilder::check_consecutive() const {
  // A screen is a run of consecutive entries: anything declared in the
  // table between two of its elements would end the screen early.
  if (decl_.next_offset() != next_)
    throw std::logic_error("an entry was declared inside a screen; declare it before the screen");
}

uint16_t ScreenBuilder::store_text(std::string_view text) {
  uint32_t off = decl_.reserve_data(text.size(), ' ');
  decl_.write_data(
      off, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return uint16_t(off);
}

// Keeps the running counts for an element about to be written. Items raise the open menu field's
// count at its byte 19; another menu field leaves open_menu_ for add() to replace, and other codes
// close the menu. A menu field, a repeat group and one item inside it give a count of 2. An item
// added after an intervening text is not counted.
void ScreenBuilder::note_element(uint8_t code) {
  bool item = code == uint8_t(ElementCode::MenuItem) || code == uint8_t(ElementCode::PictureItem) ||
              code == uint8_t(ElementCode::RepeatGroup);
  if (open_menu_ && item) {
    uint8_t* count = &decl_.table()[*open_menu_ + 19];
    store_u16(count, uint16_t(load_u16(count) + 1));
  } else if (code != uint8_t(ElementCode::MenuField)) {
    open_menu_.reset();
  }
  // Every open group counts the element, so an outer group includes the members of the groups
  // nested in it.
  for (auto& r : repeats_) ++r.members;
  ++elements_;
}

Operand ScreenBuilder::add(ScreenElement e) {
  // The element gets the innermost open group. A nested group gets none, because its own bytes 7-8
  // hold the copies down and across.
  if (!repeats_.empty() && e.kind() != ElementCode::RepeatGroup)
    e.repeat_group = uint16_t(repeats_.back().offset);
  check_consecutive();
  uint32_t offset = decl_.next_offset();
  note_element(e.code);
  auto bytes = encode_element(e);
  Operand op = decl_.raw_entry(bytes);
  next_ = decl_.next_offset();
  if (is_field_code(e.code)) {
    ++fields_;
    // Field numbers start at 1, so 0 means no field seen yet. With one field before a group and
    // two inside, the group records 2 and 3.
    for (auto& r : repeats_) {
      if (r.first_field == 0) r.first_field = uint16_t(fields_);
      r.last_field = uint16_t(fields_);
    }
  }
  if (e.kind() == ElementCode::MenuField) open_menu_ = offset;
  return op;
}

Operand ScreenBuilder::text(uint8_t row, uint8_t col, std::string_view text, uint8_t colour,
                            uint16_t flags) {
  ScreenElement e;
  e.code = uint8_t(ElementCode::Text);
  std::string packed = pack_text(text);
  // Packing must save space to be used: 40 equal characters shrink to 3 bytes, while a lone 0xFF
  // byte would grow to 3 and stays plain.
  bool pack = packed.size() < text.size();
  e.flags = uint16_t(flags | kElConstText | (pack ? kElPacked : 0));
  e.colour = colour;
  e.row = row;
  e.col = col;
  std::string_view stored = pack ? std::string_view(packed) : text;
  e.text_length = uint16_t(stored.size());
  e.text_offset = store_text(stored);
  return add(e);
}

Operand ScreenBuilder::string_var(uint8_t row, uint8_t col, uint8_t length, uint8_t colour,
                                  uint16_t flags) {
  ScreenElement e;
  e.code = uint8_t(ElementCode::Text);
  // Clearing the flag selects the short entry, where byte 9 is the variable's length instead of a
  // text reference.
  e.flags = uint16_t(flags & ~kElConstText);
  e.colour = colour;
  e.row = row;
  e.col = col;
  e.text_length = length;
  return add(e);
}

Operand ScreenBuilder::picture_display(uint8_t row, uint8_t col, Operand picture, uint8_t colour,
                                       uint16_t flags) {
  ScreenElement e;
  e.code = uint8_t(ElementCode::PictureDisplay);
  e.flags = flags;
  e.colour = colour;
  e.row = row;
  e.col = col;
  e.picture_operand = picture;
  return add(e);
}

Operand ScreenBuilder::paint(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t colour,
                             uint16_t flags) {
  ScreenElement e;
  e.code = uint8_t(ElementCode::Paint);
  e.flags = flags;
  e.colour = colour;
  e.row = row;
  e.col = col;
  e.rows = rows;
  e.cols = cols;
  return add(e);
}

Operand ScreenBuilder::add_field(uint8_t code, const FieldDescription& f, uint16_t extra,
                                 uint8_t b19, uint8_t b20) {
  ScreenElement e;
  e.code = code;
  e.flags = f.flags;
  e.colour = f.colour;
  e.row = f.row;
  e.col = f.col;
  e.highlight = f.highlight;
  e.help_operand = f.help;
  e.picture_operand = f.picture;
  e.back_operand = f.back;
  e.var_operand = f.variable;
  e.item_count = extra;
  e.rows = b19;
  e.cols = b20;
  return add(e);
}

Operand ScreenBuilder::entry_field(const FieldDescription& f) {
  return add_field(uint8_t(ElementCode::EntryField), f);
}
Operand ScreenBuilder::pause_field(const FieldDescription& f) {
  return add_field(uint8_t(ElementCode::PauseField), f);
}
Operand ScreenBuilder::text_area(const FieldDescription& f, uint8_t rows, uint8_t cols) {
  return add_field(uint8_t(ElementCode::TextArea), f, 0, rows, cols);
}
Operand ScreenBuilder::point_field(const FieldDescription& f, uint8_t bar_rows, uint8_t bar_cols) {
  return add_field(uint8_t(ElementCode::PointField), f, 0, bar_rows, bar_cols);
}
Operand ScreenBuilder::menu_field(const FieldDescription& f) {
  // The item count starts at 0 and grows in note_element() as items follow.
  return add_field(uint8_t(ElementCode::MenuField), f);
}
Operand ScreenBuilder::picture_item(const FieldDescription& f) {
  return add_field(uint8_t(ElementCode::PictureItem), f);
}

Operand ScreenBuilder::menu_item(uint8_t row, uint8_t col, std::string_view text, uint8_t colour,
                                 uint8_t highlight, uint16_t flags, Operand key, Operand help) {
  ScreenElement e;
  e.code = uint8_t(ElementCode::MenuItem);
  e.flags = uint16_t(flags | kElConstText);
  e.colour = colour;
  e.row = row;
  e.col = col;
  e.highlight = highlight;
  e.help_operand = help;
  e.key_operand = key;
  e.text_length = uint16_t(text.size());
  // Item texts are stored as given, without the packing that text() tries.
  e.text_offset = store_text(text);
  return add(e);
}

Operand ScreenBuilder::begin_repeat(uint8_t row, uint8_t col, uint8_t down, uint8_t across,
                                    uint8_t row_step, uint8_t col_step, Operand index) {
  ScreenElement e;
  e.code = uint8_t(ElementCode::RepeatGroup);
  e.row = row;
  e.col = col;
  e.down = down;
  e.across = across;
  e.row_step = row_step;
  e.col_step = col_step;
  e.index_operand = index;
  uint32_t offset = decl_.next_offset();
  Operand op = add(e);
  // Pushed only after add(), so the group is not counted as its own member.
  repeats_.push_back(OpenRepeat{offset});
  return op;
}

// Closes the innermost group and patches its field range and member count; both field numbers stay
// 0 when it holds no field. Without an open group it does nothing.
void ScreenBuilder::end_repeat() {
  if (repeats_.empty()) return;
  OpenRepeat r = repeats_.back();
  repeats_.pop_back();
  uint8_t* p = &decl_.table()[r.offset];
  store_u16(p + 13, r.first_field);
  store_u16(p + 15, r.last_field);
  store_u16(p + 17, r.members);
}

Operand ScreenBuilder::finish() {
  // Also catches an entry declared after the last element.
  check_consecutive();
  while (!repeats_.empty()) end_repeat();
  store_u16(&decl_.table()[header_offset_ + 14], elements_);
  open_menu_.reset();
  return header_;
}

}  // namespace zv
