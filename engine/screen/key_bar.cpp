/*
 * Composes the key bar, the line of key hints for the current field. key_bar_text() starts from
 * the hints the field's kind implies, lets the screen's own keys override them, adds help and the
 * print notice, and fit_key_bar() drops items until the line fits. Boxes bypass the field logic:
 * BoxKeyBar shows its own keys and puts the former bar back when destroyed.
 */
#include "engine/screen/key_bar.h"

#include <algorithm>

#include "engine/screen/field_value.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "platform/platform.h"

namespace zv {

namespace {

// A function-local static, built on first use; the setter, the getter and key_bar_text() share it.
std::string& notice() {
  static std::string text;
  return text;
}

// The arrow characters of code page 437.
constexpr std::string_view kUpDown = "\x18\x19";
constexpr std::string_view kAcross = "\x1B\x1A";

// A topic that is blank or all spaces counts as none.
bool topic_named(const ScreenContext& s, Operand op) {
  if (op == kOmitted) return false;
  return variable_text(s.module, op).find_first_not_of(' ') != std::string::npos;
}

// A menu whose items all stand on one row is moved through across.
bool menu_across(const FieldRecord& f) {
  // A menu of one item or none has no direction, so it keeps the up and down arrows.
  if (f.items.size() < 2) return false;
  return std::all_of(f.items.begin(), f.items.end(),
                     [&](const MenuItem& i) { return i.row == f.items.front().row; });
}

// Whether a number field starts in calculator entry: the field's own mode,
// else the engine's insert flag (the mode last used).
bool starts_as_calculator(const ScreenElement& e) {
  // Overtype is tested first and wins if both flags are set.
  if (e.flags & kEntryOvertype) return false;
  if (e.flags & kEntryInsert) return true;
  return insert_mode();
}

void add_field_items(const ScreenContext& s, const FieldRecord& f, std::vector<KeyBarItem>& out) {
  const ScreenElement& e = s.el(f.element);
  switch (e.kind()) {
    case ElementCode::MenuField:
      out.push_back({menu_across(f) ? kAcross : kUpDown, "Move", KeyWeight::kMinor});
      out.push_back({"Enter", "Choose", KeyWeight::kMajor});
      return;
    case ElementCode::PointField:
      out.push_back({kUpDown, "Move", KeyWeight::kMinor});
      return;
    case ElementCode::PauseField:
      out.push_back({"Enter", "Go on", KeyWeight::kUsual});
      return;
    case ElementCode::TextArea:
      out.push_back({"Enter", "Next line", KeyWeight::kMinor});
      return;
    case ElementCode::EntryField: {
      out.push_back({"Enter", "Next field", KeyWeight::kMinor});
      const std::optional<Picture> pic = operand_picture(s.module, e.picture_operand);
      if (!pic || (pic->kind != PictureKind::kNumeric && pic->kind != PictureKind::kExponent))
        return;
      // The label names the mode that Ins leads to, so a field starting in calculator entry offers
      // "Digit by digit".
      out.push_back({"Ins", starts_as_calculator(e) ? "Digit by digit" : "Calculator entry",
                     KeyWeight::kUsual});
      if (pic->decimals() > 0)
        out.push_back({pic->point_char == ',' ? "," : ".", "Decimals", KeyWeight::kUsual});
      return;
    }
    default:
      return;
  }
}

// Help counts as present if the screen, the field or any one menu item names a topic.
bool help_named(const ScreenContext& s, const FieldRecord& f) {
  if (topic_named(s, s.help) || topic_named(s, s.el(f.element).help_operand)) return true;
  return std::any_of(f.items.begin(), f.items.end(), [&](const MenuItem& i) {
    return topic_named(s, s.el(i.element).help_operand);
  });
}

// The 1 is the blank between key and description: "Enter Choose" takes 5 + 1 + 6 = 12.
size_t item_length(const KeyBarItem& i) {
  return i.key.size() + (i.does.empty() ? 0 : 1 + i.does.size());
}

}  // namespace

void set_screen_keys(std::span<const KeyBarItem> keys) {
  // Without a top screen the keys are dropped.
  if (ScreenContext* s = top_screen()) s->keys.assign(keys.begin(), keys.end());
}

std::string fit_key_bar(std::span<const KeyBarItem> items) {
  std::vector<KeyBarItem> kept(items.begin(), items.end());
  auto length = [&] {
    size_t n = 0;
    for (const KeyBarItem& i : kept) n += item_length(i);
    // Two blanks separate neighbours, as in the joining loop below: "Enter Choose" and "F1 Help"
    // take 12 + 7 + 2 = 21.
    return n + (kept.empty() ? 0 : 2 * (kept.size() - 1));
  };
  // The last item is never removed here; if it alone is too long, the resize at the end cuts it.
  while (kept.size() > 1 && length() > kKeyBarWidth) {
    KeyWeight least = KeyWeight::kMajor;
    for (const KeyBarItem& i : kept) least = std::min(least, i.weight);
    // Searches from the right, so among items of equal weight the rightmost goes first. The break
    // is needed because erase() shifts the items and the length must be measured again.
    for (size_t k = kept.size(); k-- > 0;)
      if (kept[k].weight == least) {
        kept.erase(kept.begin() + std::ptrdiff_t(k));
        break;
      }
  }
  std::string line;
  for (const KeyBarItem& i : kept) {
    if (!line.empty()) line += "  ";
    line += i.key;
    if (!i.does.empty()) {
      line += ' ';
      line += i.does;
    }
  }
  if (line.size() > kKeyBarWidth) line.resize(kKeyBarWidth);
  return line;
}

std::string key_bar_text(const ScreenContext& s, const FieldRecord& f) {
  std::vector<KeyBarItem> items;
  add_field_items(s, f, items);
  bool names_f1 = false;
  for (const KeyBarItem& own : s.keys) {
    // Noted even when the description is empty, so a screen can suppress the automatic help item
    // by naming F1 without text.
    names_f1 = names_f1 || own.key == "F1";
    auto same = std::find_if(items.begin(), items.end(),
                             [&](const KeyBarItem& i) { return i.key == own.key; });
    if (same == items.end()) {
      // An own key replaces the field's hint in place, removes it when its description is empty,
      // and is otherwise appended.
      if (!own.does.empty()) items.push_back(own);
    } else if (own.does.empty()) {
      items.erase(same);
    } else {
      *same = own;
    }
  }
  if (!names_f1 && help_named(s, f)) items.push_back({"F1", "Help", KeyWeight::kMajor});
  // The notice stands as a key without description, and being last it is the first kMinor item to
  // be dropped.
  if (!notice().empty()) items.push_back({notice(), {}, KeyWeight::kMinor});
  return fit_key_bar(items);
}

void show_field_keys(const ScreenContext& s, const FieldRecord& f) {
  platform::platform().set_key_bar(key_bar_text(s, f));
}

// The old bar is saved before show() overwrites it. Nested boxes must end in reverse order, or an
// outer box's bar would return after it has closed.
BoxKeyBar::BoxKeyBar(std::span<const KeyBarItem> keys) : saved_(platform::platform().key_bar()) {
  show(keys);
}

BoxKeyBar::~BoxKeyBar() {
  platform::platform().set_key_bar(std::move(saved_));
}

void BoxKeyBar::show(std::span<const KeyBarItem> keys) {
  platform::platform().set_key_bar(fit_key_bar(keys));
}

// Stores the text only; a bar already on display changes when show_field_keys() next runs. An
// empty text removes the notice.
void set_print_notice(std::string text) {
  notice() = std::move(text);
}

const std::string& print_notice() {
  return notice();
}

}  // namespace zv
