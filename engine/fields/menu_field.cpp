/*
 * Lets the user pick one of a field's items with a light bar. The run lights an item, waits for a
 * key, asks a side-effect-free step function what the key means, and then moves, chooses, leaves
 * or beeps. A choice sets a file-wide item number and, where the field has a variable, stores the
 * item's text in it. Blank items are found by reading the screen, and some item texts come from
 * there too, so the items must be drawn before the menu runs.
 */
#include "engine/fields/menu_field.h"

#include <algorithm>

#include "engine/fields/editor.h"
#include "engine/screen/field_value.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/window.h"

namespace zv {
namespace {

// Counts from 1. It is reset to 0 when a menu starts and stays 0 if the user leaves without
// choosing or an alert key ends the visit.
int g_menu_choice = 0;

int lower_letter(int key) {
  return key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key;
}

// What one key does from one item.
struct MenuStep {
  // kChoose fills in `to` as well, since a letter key can choose an item other than the lit one.
  enum Kind { kMove, kChoose, kBack, kForward, kBeep } kind = kBeep;
  int to = -1;  // kMove: the item moved to
};

// Holds references into the visit, so it must not outlive it.
class MenuRun {
 public:
  explicit MenuRun(FieldVisit& v)
      : v_(v), s_(v.screen), f_(v.field), el_(v.element()), items_(v.field.items) {}

  FieldMove run();

 private:
  bool wrap() const { return (el_.flags & kMenuWrap) != 0; }
  bool choose_on_key() const { return (el_.flags & kMenuChooseOnKey) != 0; }
  bool has_var() const { return el_.var_operand != kNoOperand; }
  int count() const { return int(items_.size()); }
  bool blank(int i) const { return menu_item_blank(items_[size_t(i)]); }
  std::string value(int i) const { return menu_item_value(s_, items_[size_t(i)]); }

  int first_current() const;
  MenuStep step(int key, int from) const;
  int follow(int from, int MenuLinks::*link) const;
  uint8_t highlight(int i) const;
  FieldMove choose(int i, bool alerted);
  FieldMove leave_without_choice();

  FieldVisit& v_;
  ScreenContext& s_;
  FieldRecord& f_;
  const ScreenElement& el_;
  std::vector<MenuItem>& items_;
};

// Finds the item matching the variable, both padded or cut to the variable's length: with length
// 3, "Open" matches "Ope". Without a match it takes item 0. Needs at least one item; returns -1
// when all are blank.
int MenuRun::first_current() const {
  int cur = 0;
  if (has_var()) {
    auto info = variable_info(s_.module, Operand(el_.var_operand));
    std::string var = variable_text(s_.module, Operand(el_.var_operand));
    size_t len = info ? info->length : var.size();
    var.resize(len, ' ');
    for (int i = 0; i < count(); ++i) {
      std::string iv = value(i);
      iv.resize(len, ' ');
      if (iv == var) {
        cur = i;
        break;
      }
    }
  }
  if (!blank(cur)) return cur;
  for (int k = 1; k < count(); ++k) {
    // Wraps round the list: with 4 items and cur 2 it tries 3, 0, 1.
    int i = (cur + k) % count();
    if (!blank(i)) return i;
  }
  return -1;
}

// The last item reached by following one kind of link from `from`.
int MenuRun::follow(int from, int MenuLinks::*link) const {
  int at = from;
  // The bound ends the walk even when the links form a ring that does not pass through `from`.
  for (int guard = 0; guard < count(); ++guard) {
    int next = items_[size_t(at)].links.*link;
    if (next == kNoLink || next == from) break;
    at = next;
  }
  return at;
}

MenuStep MenuRun::step(int key, int from) const {
  const MenuLinks& L = items_[size_t(from)].links;
  switch (key) {
    case kKeyEnter:
      return {MenuStep::kChoose, from};
    case kKeyEsc:
      return {MenuStep::kBack};
    case kKeyUp:
      if (L.up == kNoLink) return {MenuStep::kBack};
      return {MenuStep::kMove, L.up};
    case kKeyDown:
      // Down past the last item chooses it in a wrapping menu; otherwise it completes the field
      // with no choice made.
      if (L.down == kNoLink)
        return wrap() ? MenuStep{MenuStep::kChoose, from} : MenuStep{MenuStep::kForward};
      return {MenuStep::kMove, L.down};
    case kKeyLeft:
      // With no left link, the bar jumps to the far right end of the row: in a row 0, 1, 2, Left
      // on 0 gives 2. An item with no links either way stays put.
      return {MenuStep::kMove, L.left != kNoLink ? L.left : follow(from, &MenuLinks::right)};
    case kKeyRight:
      return {MenuStep::kMove, L.right != kNoLink ? L.right : follow(from, &MenuLinks::left)};
    case kKeyTab:
      if (from + 1 < count()) return {MenuStep::kMove, from + 1};
      return wrap() ? MenuStep{MenuStep::kMove, 0} : MenuStep{MenuStep::kForward};
    case kKeyShiftTab:
      if (from > 0) return {MenuStep::kMove, from - 1};
      return wrap() ? MenuStep{MenuStep::kMove, count() - 1} : MenuStep{MenuStep::kBack};
    case kKeyHome:
      return {MenuStep::kMove, 0};
    case kKeyEnd:
      return {MenuStep::kMove, count() - 1};
    default:
      break;
  }
  int want = lower_letter(key);
  // The search starts after the current item and tests that item last, so repeating a letter
  // cycles through the items sharing it.
  for (int k = 1; k <= count(); ++k) {
    int i = (from + k) % count();
    if (menu_item_key(s_, items_[size_t(i)]) == want)
      return {choose_on_key() ? MenuStep::kChoose : MenuStep::kMove, i};
  }
  return {MenuStep::kBeep};
}

uint8_t MenuRun::highlight(int i) const {
  if (colour_state().forced) return final_highlight(colour_state().forced_colour);
  return s_.el(items_[size_t(i)].element).runtime_highlight;
}

FieldMove MenuRun::choose(int i, bool alerted) {
  set_field_own_value(f_, v_.copy, value(i));
  // An alerted key arrives as Enter and so gets here, but it records only the field's own value,
  // not the choice number or the variable.
  if (alerted) return FieldMove::kForward;
  g_menu_choice = i + 1;
  if (has_var()) store_variable_text(s_.module, Operand(el_.var_operand), value(i));
  display_field(s_, f_, v_.copy);
  return FieldMove::kForward;
}

FieldMove MenuRun::leave_without_choice() {
  // The run set the own value to each lit item in turn; this puts the variable's text back in its
  // place.
  if (has_var())
    set_field_own_value(f_, v_.copy, variable_text(s_.module, Operand(el_.var_operand)));
  return FieldMove::kForward;
}

FieldMove MenuRun::run() {
  g_menu_choice = 0;
  int cur = count() > 0 ? first_current() : -1;
  // With no items, or only blank ones, there is nothing to light: the variable is cleared and the
  // field counts as completed.
  if (cur < 0) {
    f_.state = 0;
    if (has_var()) clear_variable(s_.module, Operand(el_.var_operand));
    return FieldMove::kForward;
  }
  const int start = cur;

  for (;;) {
    const MenuItem& it = items_[size_t(cur)];
    set_field_own_value(f_, v_.copy, value(cur));
    set_cursor_area(it.row, it.col, 1, it.width);
    const ScreenElement& item_el = s_.el(it.element);
    s_.field_help = item_el.help_operand != kNoOperand ? Operand(item_el.help_operand)
                                                       : Operand(el_.help_operand);
    uint8_t under = read_attr(it.row, it.col);
    write_attr(it.row, it.col, it.width, highlight(cur));
    int key = field_key();
    write_attr(it.row, it.col, it.width, under);
    bool alerted = alerted_flag();

    // Apply the key; a move onto a blank item applies it again from there
    // (Home going on as Tab, End as Shift-Tab).
    int at = cur;
    int k = key;
    // If Down from item 0 lands on a blank item 1, Down is applied again from 1. The bound stops a
    // key that keeps circling among blank items.
    for (int guard = 0; guard <= 2 * count() + 2; ++guard) {
      MenuStep st = step(k, at);
      if (st.kind == MenuStep::kMove) {
        at = st.to;
        // Home would land on the same blank item 0 every time, so the search goes on as Tab; End
        // likewise goes on as Shift-Tab.
        if (k == kKeyHome) k = kKeyTab;
        if (k == kKeyEnd) k = kKeyShiftTab;
        if (!blank(at)) break;
        if (at == cur) break;
        continue;
      }
      // The step may start from or find a blank item, which cannot be chosen; the lit item is
      // taken instead.
      if (st.kind == MenuStep::kChoose) return choose(blank(st.to) ? cur : st.to, alerted);
      if (st.kind == MenuStep::kBack) {
        // Going back restores the own value of the item lit at the start; the variable was never
        // touched.
        set_field_own_value(f_, v_.copy, value(start));
        return FieldMove::kBack;
      }
      if (st.kind == MenuStep::kForward) return leave_without_choice();
      beep();
      at = cur;
      break;
    }
    // The search can end on a blank item, and then the bar stays where it was.
    cur = blank(at) ? cur : at;
  }
}

}  // namespace

int menu_choice() {
  return g_menu_choice;
}
void set_menu_choice(int choice) {
  g_menu_choice = choice;
}

std::string menu_item_value(const ScreenContext& s, const MenuItem& item) {
  const ScreenElement& e = s.el(item.element);
  if (e.kind() == ElementCode::MenuItem && e.has_const_text()) {
    std::string t = element_const_text(s, item.element);
    // Transparent cells show what lies beneath; the value has blanks there.
    std::replace(t.begin(), t.end(), '\0', ' ');
    return t;
  }
  // Without constant text the value is whatever the item's cells show at this moment.
  return read_text(item.row, item.col, item.width);
}

int menu_item_key(const ScreenContext& s, const MenuItem& item) {
  const ScreenElement& e = s.el(item.element);
  // An explicit key operand takes precedence; otherwise the first non-blank character of the value
  // is the key, and 0 stands for none.
  if (e.kind() == ElementCode::MenuItem && e.key_operand != kNoOperand)
    return lower_letter(int(read_number(s.module, Operand(e.key_operand))));
  std::string t = menu_item_value(s, item);
  size_t p = t.find_first_not_of(' ');
  if (p == std::string::npos) return 0;
  return lower_letter(uint8_t(t[p]));
}

// Judged by the cells on screen even for an item with constant text, so one not drawn there is
// skipped.
bool menu_item_blank(const MenuItem& item) {
  std::string t = read_text(item.row, item.col, item.width);
  return t.find_first_not_of(' ') == std::string::npos;
}

FieldMove menu_field_handler(FieldVisit& v) {
  return MenuRun(v).run();
}

}  // namespace zv
