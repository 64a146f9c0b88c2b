/*
 * Runs the field loop of the top screen and moves values between its fields and the program's
 * variables. accept() starts at s.current, gives each field reached state 1 and passes a
 * FieldVisit to dispatch, which picks the editor or handler. A forward move ends the loop; a
 * backward one follows the field's back operand or step_back. last_completed, next_after_accept
 * and advance_index carry the position to the next call, and select_field may change s.current in
 * between. The range statements resolve their operands against last_completed and apply one
 * exchange function per field. Field numbers start at 1, hence the n - 1 indexing.
 */
#include "engine/fields/accept.h"

#include <algorithm>

#include "engine/core/run_error.h"
#include "engine/core/value.h"
#include "engine/fields/editor.h"
#include "engine/screen/field_value.h"
#include "engine/screen/key_bar.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/paint.h"

namespace zv {

namespace {

FieldKindHandlers g_handlers;

int read_operand_number(Operand op) {
  ValueDescriptor d;
  fetch_operand(op, d, Access::kRead);
  return int(value_as_long(d));
}

ScreenContext& need_screen() {
  ScreenContext* s = top_screen();
  if (!s) raise_error(kNoOpenScreen);
  return *s;
}

// A negative result means the field belongs to no repeat group; callers test for it before using
// the group.
int group_of(const ScreenContext& s, const FieldRecord& f) {
  return s.elements[size_t(f.element)].group;
}

bool has_picture(const ScreenElement& e) {
  return e.picture_operand != kNoOperand;
}

// Whether the field waits for keys when the cursor reaches it (a field
// without input completes at once).
bool reads_keys(const ScreenElement& e) {
  switch (e.kind()) {
    case ElementCode::PointField:
      // Must agree with dispatch, where a kind with an empty handler completes at once; accept()
      // shows field keys only when this is true.
      return bool(g_handlers.point);
    case ElementCode::MenuField:
      return bool(g_handlers.menu);
    case ElementCode::PauseField:
    case ElementCode::TextArea:
      return true;
    case ElementCode::EntryField:
      return has_picture(e);
    default:
      return false;
  }
}

FieldMove dispatch(FieldVisit& v) {
  const ScreenElement& e = v.element();
  switch (e.kind()) {
    case ElementCode::PointField:
      if (g_handlers.point) return g_handlers.point(v);
      break;
    case ElementCode::MenuField:
      if (g_handlers.menu) return g_handlers.menu(v);
      break;
    case ElementCode::PauseField:
      return pause_field(v);
    case ElementCode::TextArea:
      return text_area_editor(v);
    case ElementCode::EntryField:
      if (has_picture(e)) {
        // A string picture has its own editor and the other kinds share picture_editor. If no
        // picture comes back, the field is treated as one without input.
        auto pic = operand_picture(v.screen.module, e.picture_operand);
        if (pic && pic->kind == PictureKind::kString) return string_editor(v);
        if (pic) return picture_editor(v);
      }
      break;
    default:
      break;
  }
  // A field that takes no input completes as soon as the cursor reaches it
  // and is never a place a backward move stops at.
  v.field.state = 0;
  return FieldMove::kForward;
}

// Steps back from field n to the previously entered field (the walk of
// repeat groups copy by copy included).
void step_back(ScreenContext& s, int n) {
  int cur = n;
  bool stepped = false;
  for (;;) {
    FieldRecord& f = s.fields[size_t(cur - 1)];
    int g = group_of(s, f);
    const ScreenElement& e = s.el(f.element);
    // On the first field of a group with an index above 1, the previous field is the last one of
    // the copy before. With group fields 3 to 5 and index 2, going back from 3 writes index 1 and
    // moves to 5.
    if (g >= 0 && e.kind() != ElementCode::PointField && s.el(g).first_field == cur &&
        read_group_index(s, g) > 1) {
      write_group_index(s, g, read_group_index(s, g) - 1);
      cur = std::clamp<int>(s.el(g).last_field, 1, int(s.fields.size()));
    } else if (cur > 1) {
      --cur;
    } else {
      break;
    }
    stepped = true;
    // State 1 marks an entered field. Fields without input were set to 0 by dispatch, so the walk
    // passes over them.
    if (s.fields[size_t(cur - 1)].state == 1) {
      s.current = cur;
      return;
    }
  }
  s.current = 1;
  // Beeps only when no step was possible at all. If the walk moved but met no entered field, it
  // settles on field 1 silently.
  if (!stepped) error_beep();
}

std::pair<int, int> read_range(Operand from, Operand to) {
  ScreenContext* s = top_screen();
  int count = s ? int(s->fields.size()) : 0;
  if (from == kOmitted && to == kOmitted) return {1, count};
  int last = s ? s->last_completed : 0;
  // A single operand names one field, whichever side it was given on. Two are put in order: with
  // field 4 last completed, operands 0 and 2 give the range 2 to 4.
  int a = field_reference(read_operand_number(from == kOmitted ? to : from), last, count);
  int b = to == kOmitted || from == kOmitted
              ? a
              : field_reference(read_operand_number(to), last, count);
  return {std::min(a, b), std::max(a, b)};
}

// The items' values of a menu field, for display_fields.
std::string item_value(ScreenContext& s, const MenuItem& item) {
  const ScreenElement& e = s.el(item.element);
  if (e.has_const_text()) return element_const_text(s, item.element);
  return read_text(item.row, item.col, item.width);
}

// Compares len columns, with the shorter text padded by blanks: "AB" and "AB  " are the same over
// 4. Text beyond len is ignored.
bool same_over(std::string_view a, std::string_view b, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    char x = i < a.size() ? a[i] : ' ';
    char y = i < b.size() ? b[i] : ' ';
    if (x != y) return false;
  }
  return true;
}

bool field_has_variable(const ScreenElement& e) {
  return e.var_operand != kNoOperand;
}

// Pause and point fields, and fields without a variable, take no part in display, update or erase.
bool passed_over(const ScreenElement& e) {
  return e.kind() == ElementCode::PauseField || e.kind() == ElementCode::PointField ||
         !field_has_variable(e);
}

}  // namespace

FieldKindHandlers& field_kind_handlers() {
  return g_handlers;
}

int field_reference(int n, int last, int count) {
  int f;
  // Relative references are centred on -16384. With field 5 last completed, -16383 gives 6, -16385
  // gives 4 and -16384 gives 5 itself.
  if (n > 0)
    f = n;
  else if (n == 0)
    f = last;
  else
    f = last + (n + 16384);
  // The inner max keeps the upper bound from falling below 1, which std::clamp requires; with no
  // fields the result is 1.
  return std::clamp(f, 1, std::max(count, 1));
}

void accept() {
  ScreenContext& s = need_screen();
  // A key held back by flash_field must not become the first key of this ACCEPT.
  clear_pending_field_key();
  int count = int(s.fields.size());
  if (count == 0) {
    s.result = 0;
    return;
  }
  // A start chosen by select_field away from the field after the one last
  // completed: the fields in between are no longer entered.
  // The field after the one last completed is where that ACCEPT left the
  // position (for a repeat group, possibly the first field of the next copy).
  if (s.last_completed > 0) {
    int next = s.next_after_accept;
    // next is 0 when the last field was completed, and the expected start is then field 1.
    int expected = next >= 1 && next <= count ? next : 1;
    int start = s.current >= 1 && s.current <= count ? s.current : 1;
    if (start != expected) {
      int lo = std::min(start, expected), hi = std::max(start, expected);
      // If field 3 was expected and select_field chose 7, fields 4, 5 and 6 lose their entered
      // state, so step_back will not stop there. Both ends keep theirs.
      for (int i = lo + 1; i < hi; ++i) s.fields[size_t(i - 1)].state = 0;
    }
  }

  int n = 0;
  for (;;) {
    if (s.current < 1 || s.current > count) s.current = 1;
    n = s.current;
    FieldRecord& f = s.fields[size_t(n - 1)];
    int g = group_of(s, f);
    // The previous ACCEPT completed the last field of a copy and left the index alone. It moves on
    // only now, so code run between the two calls still sees the copy just entered.
    if (g >= 0 && s.advance_index) {
      s.advance_index = false;
      int32_t idx = read_group_index(s, g);
      write_group_index(s, g, idx <= 0 ? 1 : idx + 1);
    }
    const ScreenElement& e = s.el(f.element);
    // Set before the handler runs; dispatch takes it back for a field without input.
    f.state = 1;
    s.field_help = e.help_operand;
    // Read after the index was advanced, so the cursor position and the visit refer to the new
    // copy.
    int copy = current_copy(s, f.element);
    CellPos p = element_pos(s, f.element, copy);
    set_cursor_area(p.row, p.col, 1, element_width(s, f.element));
    // current_field returns this, so it already names the field while its handler is running.
    s.result = n;

    if (reads_keys(e)) show_field_keys(s, f);
    set_alerted_flag(false);
    FieldVisit v{s, f, n, copy};
    FieldMove move = dispatch(v);
    if (move == FieldMove::kForward) break;

    // A field left backwards no longer counts as entered. A group field keeps state 1 because one
    // record serves all copies, and earlier copies may still have been entered.
    if (g < 0) f.state = 0;
    if (e.back_operand != kNoOperand) {
      // Here 0 and negative references are relative to n, the field being left, not to
      // last_completed.
      int ref = read_number(s.module, e.back_operand);
      s.current = field_reference(ref, n, count);
      continue;
    }
    step_back(s, n);
  }

  FieldRecord& f = s.fields[size_t(n - 1)];
  int g = group_of(s, f);
  const ScreenElement& e = s.el(f.element);
  s.last_completed = n;
  s.result = n;
  // With group fields 3 to 5, four copies and index 2, completing field 5 sends the next ACCEPT to
  // field 3, which then writes index 3. At index 4 the position goes on to field 6.
  if (g >= 0 && e.kind() != ElementCode::PointField && s.el(g).last_field == n &&
      read_group_index(s, g) < group_copies(s.el(g))) {
    s.current = std::clamp<int>(s.el(g).first_field, 1, count);
    s.advance_index = true;
  } else {
    s.current = n + 1 > count ? 0 : n + 1;
  }
  // Kept apart from s.current, which select_field can change; accept() compares the two to detect
  // a jump.
  s.next_after_accept = s.current;
}

void select_field(Operand n) {
  if (!top_screen()) return;
  select_field_number(read_operand_number(n));
}

void select_field_number(int n) {
  ScreenContext* s = top_screen();
  if (!s || s->fields.empty()) return;
  s->current = field_reference(n, s->last_completed, int(s->fields.size()));
}

int current_field() {
  ScreenContext* s = top_screen();
  return s ? s->result : 0;
}

// --- field exchange -------------------------------------------------------------

std::string field_own_value(ScreenContext& s, FieldRecord& f, int copy) {
  // Copies count from 1; 0 or less is taken as the first copy.
  size_t k = size_t(std::max(copy, 1) - 1);
  if (k < f.has_value.size() && f.has_value[k]) return f.values[k];
  const ScreenElement& e = s.el(f.element);
  CellPos p = element_pos(s, f.element, copy);
  if (e.kind() == ElementCode::TextArea) {
    std::string text;
    for (int r = 0; r < e.rows; ++r) text += read_text(p.row + r, p.col, e.cols);
    return text;
  }
  return read_text(p.row, p.col, element_width(s, f.element));
}

void set_field_own_value(FieldRecord& f, int copy, std::string value) {
  size_t k = size_t(std::max(copy, 1) - 1);
  // Both vectors grow together, so an index valid in one is valid in the other. Copies skipped by
  // the growth stay flagged as having no value.
  if (k >= f.values.size()) {
    f.values.resize(k + 1);
    f.has_value.resize(k + 1, 0);
  }
  f.values[k] = std::move(value);
  f.has_value[k] = 1;
}

void display_field(ScreenContext& s, FieldRecord& f, int copy) {
  const ScreenElement& e = s.el(f.element);
  if (passed_over(e)) return;
  CellPos p = element_pos(s, f.element, copy);
  switch (e.kind()) {
    case ElementCode::EntryField: {
      if (!has_picture(e)) return;
      auto pic = operand_picture(s.module, e.picture_operand);
      std::string shown = format_for_field(pic, variable_value_text(s.module, e.var_operand));
      int width = element_width(s, f.element);
      shown.resize(size_t(width), ' ');
      write_text(p.row, p.col, shown, e.runtime_colour);
      // The own value becomes the text as shown, so an update without an edit in between finds it
      // unchanged.
      set_field_own_value(f, copy, shown);
      return;
    }
    case ElementCode::TextArea: {
      std::string text = variable_text(s.module, e.var_operand);
      for (int r = 0; r < e.rows; ++r) {
        // With 20 columns, a text of 45 characters fills rows from 0 and 20, and the third row
        // shows the last 5 padded with blanks. Rows that start past the end are blank.
        size_t from = size_t(r) * e.cols;
        std::string line = from < text.size() ? text.substr(from, e.cols) : std::string();
        line.resize(e.cols, ' ');
        write_text(p.row + r, p.col, line, e.runtime_colour);
      }
      // The whole text is kept, including what lies beyond the last row and could not be read back
      // from the screen.
      set_field_own_value(f, copy, text);
      return;
    }
    case ElementCode::MenuField: {
      for (const MenuItem& item : f.items)
        if (s.el(item.element).has_const_text()) {
          write_text(item.row, item.col, element_const_text(s, item.element),
                     s.el(item.element).runtime_colour, WriteMode::kTransparent);
        }
      std::string value = variable_text(s.module, e.var_operand);
      for (const MenuItem& item : f.items) {
        std::string iv = item_value(s, item);
        // Compared over the value's length only, so "AB" takes the first item that starts with AB.
        // If no item matches, the own value stays as it was.
        if (same_over(iv, value, value.size())) {
          set_field_own_value(f, copy, iv);
          break;
        }
      }
      if (g_handlers.display_menu) g_handlers.display_menu(s, f);
      return;
    }
    default:
      return;
  }
}

bool field_text_unchanged(ScreenContext& s, const FieldRecord& f, std::string_view text) {
  const ScreenElement& e = s.el(f.element);
  std::string shown;
  switch (e.kind()) {
    case ElementCode::EntryField:
      if (!has_picture(e)) return false;
      shown = format_for_field(operand_picture(s.module, e.picture_operand),
                               variable_value_text(s.module, e.var_operand));
      break;
    case ElementCode::TextArea:
      shown = variable_text(s.module, e.var_operand);
      break;
    default:
      return false;
  }
  // Taking the longer length makes trailing blanks irrelevant, while any other extra character
  // counts as a change.
  return same_over(text, shown, std::max(text.size(), shown.size()));
}

void update_field(ScreenContext& s, FieldRecord& f, int copy) {
  const ScreenElement& e = s.el(f.element);
  if (passed_over(e)) return;
  switch (e.kind()) {
    case ElementCode::EntryField: {
      if (!has_picture(e)) return;
      const std::string text = field_own_value(s, f, copy);
      if (field_text_unchanged(s, f, text)) return;
      store_field_text(s.module, e.var_operand, operand_picture(s.module, e.picture_operand), text);
      return;
    }
    case ElementCode::TextArea: {
      const std::string text = field_own_value(s, f, copy);
      if (field_text_unchanged(s, f, text)) return;
      store_variable_text(s.module, e.var_operand, text);
      return;
    }
    case ElementCode::MenuField: {
      size_t k = size_t(copy - 1);
      // A menu field does not fall back to the screen text: without an own value for this copy,
      // the variable is left alone.
      if (k < f.has_value.size() && f.has_value[k])
        store_variable_text(s.module, e.var_operand, f.values[k]);
      return;
    }
    default:
      return;
  }
}

void erase_field(ScreenContext& s, FieldRecord& f, int copy) {
  const ScreenElement& e = s.el(f.element);
  if (passed_over(e)) return;
  CellPos p = element_pos(s, f.element, copy);
  int rows = e.kind() == ElementCode::TextArea ? e.rows : 1;
  int width = element_width(s, f.element);
  for (int r = 0; r < rows; ++r) fill_chars(p.row + r, p.col, width, ' ', e.runtime_colour);
  clear_variable(s.module, e.var_operand);
  // The own value must be blanked too, or field_own_value would still return the erased text.
  // Three rows of 20 give 60 blanks.
  set_field_own_value(f, copy, std::string(size_t(rows * width), ' '));
}

namespace {

template <class Fn>
void for_range(int from, int to, Fn&& fn) {
  ScreenContext* s = top_screen();
  if (!s || s->fields.empty()) return;
  int count = int(s->fields.size());
  // Out-of-range numbers are pulled in before ordering: on 6 fields, 9 and 0 become 6 and 1 and
  // are swapped to run from 1 to 6.
  from = std::clamp(from, 1, count);
  to = std::clamp(to, 1, count);
  if (from > to) std::swap(from, to);
  for (int n = from; n <= to; ++n) {
    FieldRecord& f = s->fields[size_t(n - 1)];
    // Only the copy that current_copy names is handled, not every copy of a repeated field.
    fn(*s, f, current_copy(*s, f.element));
  }
}

}  // namespace

void display_field_range(int from, int to) {
  for_range(from, to, display_field);
}
void update_field_range(int from, int to) {
  for_range(from, to, update_field);
}
void erase_field_range(int from, int to) {
  for_range(from, to, erase_field);
}

void display_fields(Operand from, Operand to) {
  if (!top_screen()) return;
  auto [a, b] = read_range(from, to);
  display_field_range(a, b);
}
void update_fields(Operand from, Operand to) {
  if (!top_screen()) return;
  auto [a, b] = read_range(from, to);
  update_field_range(a, b);
}
void erase_fields(Operand from, Operand to) {
  if (!top_screen()) return;
  auto [a, b] = read_range(from, to);
  erase_field_range(a, b);
}

}  // namespace zv
