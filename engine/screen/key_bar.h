// The key bar: one line below the 80 x 25 screen that names the keys that
// work where the cursor is.  A terminal with a 26th row shows it there; on
// an 80 x 25 terminal it is not shown at all (platform.h).
//
// ACCEPT puts the line together each time a field is about to read keys:
//
//   1. the keys of the field's kind: a menu's arrows (across or up and down,
//      as its items lie) and Enter, a table's arrows, Enter on an entry
//      field (the next field), a text area (the next line) or a pause field,
//      and in a number field Ins (calculator entry or back to entry digit by
//      digit, by the mode the field will start in) and "." (the decimals);
//   2. the keys that the procedure's own loop gives a meaning on this screen
//      (set_screen_keys, after open_screen): an item for a key that step 1
//      already names takes that item's place; one that does nothing
//      (`does` empty) leaves that item out;
//   3. F1, when the field, one of a menu's items or the screen names a help
//      topic and the screen's keys do not name F1 themselves;
//   4. the print notice: where the last printed output went.
//
// Items are joined with two blanks ("Enter Next field  F1 Help").  When the
// line would be longer than 80 characters, items of the least weight are
// left out, the last of them first, until it fits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct ScreenContext;
struct FieldRecord;

inline constexpr size_t kKeyBarWidth = 80;

// How much an item matters when the line is too long.
enum class KeyWeight : uint8_t { kMinor, kUsual, kMajor };

struct KeyBarItem {
  std::string_view key;   // as the user types it ("Ctrl-Enter/Ctrl-J", "Ins")
  std::string_view does;  // what it does here ("Save"); empty: nothing
  KeyWeight weight = KeyWeight::kUsual;
};

// The keys of the innermost open screen's own loop (step 2); the texts must
// outlive the screen (constants of the procedure).  Nothing without an open
// screen.
void set_screen_keys(std::span<const KeyBarItem> keys);

// The line for a field of a screen (steps 1 to 4), code page 437.
std::string key_bar_text(const ScreenContext& s, const FieldRecord& f);
// Shows it: ACCEPT calls this before a field reads keys, and a field editor
// again when a key changes what the line says (Ins in a number field).
void show_field_keys(const ScreenContext& s, const FieldRecord& f);

// Joins items into one line of at most kKeyBarWidth characters (the rule
// above).
std::string fit_key_bar(std::span<const KeyBarItem> items);

// The key bar of one of the engine's own boxes (help, Program Stop, the
// message window, the printer and disk prompt) while it is shown; the line
// before it comes back when the box goes.
class BoxKeyBar {
 public:
  explicit BoxKeyBar(std::span<const KeyBarItem> keys);
  ~BoxKeyBar();
  BoxKeyBar(const BoxKeyBar&) = delete;
  BoxKeyBar& operator=(const BoxKeyBar&) = delete;
  // Shows other keys while the box stays.
  void show(std::span<const KeyBarItem> keys);

 private:
  std::string saved_;
};

// Where the last printed output went ("Printed to PRINTER.TXT"); empty
// before anything was printed.
void set_print_notice(std::string notice);
const std::string& print_notice();

}  // namespace zv
