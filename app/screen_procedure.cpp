/*
 * Draws the borders and shadows of windows as screen elements, then opens such a screen and runs
 * its accept loop. add_frame and add_shadow work on a ScreenBuilder while a screen is being
 * declared; open_procedure_screen and run_screen_loop work on the finished screen, in that order.
 * In the loop, control passes from the hooks to ACCEPT and on to the field actions, whose
 * FieldAction results decide whether the pass goes on, stops or ends the procedure's loop.
 */
#include "app/screen_procedure.h"

#include <span>
#include <string>

#include "engine/fields/accept.h"
#include "engine/screen/key_bar.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_element.h"
#include "engine/screen/screen_statements.h"
#include "platform/platform.h"

namespace zv::app {

namespace {

// The keys of each kind of loop, in the order the key bar names them.
constexpr std::string_view kSaveKey = "Ctrl-Enter/Ctrl-J";
// run_screen_loop hands these tables to set_screen_keys and never tests them itself, so changing
// what a key does needs a matching change here.
constexpr KeyBarItem kMainMenuKeys[] = {{"Esc", "Quit"}};
constexpr KeyBarItem kMenuKeys[] = {{"Esc", "Back"}};
constexpr KeyBarItem kTitleKeys[] = {{"Enter", "Continue", KeyWeight::kMajor}};
constexpr KeyBarItem kBrowseKeys[] = {
    {"Ins", "Add"},
    {"Enter", "Change"},
    {"Del", "Delete"},
    {"Esc", "Back"},
    {"F1", "Help", KeyWeight::kMajor},
};
constexpr KeyBarItem kBrowseFindKeys[] = {
    {"Ins", "Add"},      {"Enter", "Change"}, {"Del", "Delete"},
    {"Typing", "Finds"}, {"Esc", "Back"},     {"F1", "Help", KeyWeight::kMajor},
};
constexpr KeyBarItem kLookupKeys[] = {
    {"Enter", "Pick", KeyWeight::kMajor},    {"Ins", "Add"},  {"Del", "Delete"},
    {kSaveKey, "Change", KeyWeight::kMinor}, {"Esc", "Back"}, {"F1", "Help", KeyWeight::kMajor},
};
constexpr KeyBarItem kLookupFindKeys[] = {
    {"Enter", "Pick", KeyWeight::kMajor},
    {"Ins", "Add"},
    {"Del", "Delete"},
    {"Typing", "Finds"},
    {kSaveKey, "Change", KeyWeight::kMinor},
    {"Esc", "Back"},
    {"F1", "Help", KeyWeight::kMajor},
};
constexpr KeyBarItem kListHelpKeys[] = {
    {"Enter", "Back to the list", KeyWeight::kMajor},
    {"F1", "More help"},
};
constexpr KeyBarItem kFormKeys[] = {
    {kSaveKey, "Save", KeyWeight::kMajor},
    {"Esc", "Back", KeyWeight::kMinor},
    {"Ctrl-]", "Cancel", KeyWeight::kMajor},
};
constexpr KeyBarItem kDeleteFormKeys[] = {
    {"Enter", "Delete", KeyWeight::kMajor},
    {"Esc", "Cancel", KeyWeight::kMajor},
};
constexpr KeyBarItem kReportPromptKeys[] = {{"Enter", "Print", KeyWeight::kMajor}, {"Esc", "Back"}};
constexpr KeyBarItem kLabelsPromptKeys[] = {
    {"Enter", "Print labels", KeyWeight::kMajor},
    {"Esc", "Back"},
};
constexpr KeyBarItem kResetPromptKeys[] = {{"Enter", "Confirm", KeyWeight::kMajor},
                                           {"Esc", "Back"}};

// The spans point into the constant tables above, which live as long as the program, so a caller
// may keep them.
std::span<const KeyBarItem> items_of(ScreenKeys keys) {
  switch (keys) {
    case ScreenKeys::kMainMenu:
      return kMainMenuKeys;
    case ScreenKeys::kMenu:
      return kMenuKeys;
    case ScreenKeys::kTitle:
      return kTitleKeys;
    case ScreenKeys::kBrowse:
      return kBrowseKeys;
    case ScreenKeys::kBrowseFind:
      return kBrowseFindKeys;
    case ScreenKeys::kLookup:
      return kLookupKeys;
    case ScreenKeys::kLookupFind:
      return kLookupFindKeys;
    case ScreenKeys::kListHelp:
      return kListHelpKeys;
    case ScreenKeys::kForm:
      return kFormKeys;
    case ScreenKeys::kDeleteForm:
      return kDeleteFormKeys;
    case ScreenKeys::kReportPrompt:
      return kReportPromptKeys;
    case ScreenKeys::kLabelsPrompt:
      return kLabelsPromptKeys;
    case ScreenKeys::kResetPrompt:
      return kResetPromptKeys;
  }
  // Reached only by a value outside the enumerators; it gives an empty list.
  return {};
}

}  // namespace

void add_frame(ScreenBuilder& s, const FrameShape& frame) {
  auto line = [&](uint8_t row, FrameRow kind) {
    s.text(row, 1, frame_row(frame.line, kind, frame.width), frame.colour);
  };
  // The sides from row `first` to row `last`: one element, repeated when
  // it stands on more than one row.
  auto sides = [&](int first, int last) {
    // An empty run: a join line on row 2 asks for sides(2, 1), whose repeat count would be 0.
    if (first > last) return;
    if (first == last) return line(uint8_t(first), FrameRow::kSide);
    // The count includes both ends: rows 4 to 6 give 3.
    s.begin_repeat(uint8_t(first), 1, uint8_t(last - first + 1), 1, 1, 0, kOmitted);
    line(uint8_t(first), FrameRow::kSide);
    s.end_repeat();
  };
  line(1, FrameRow::kTop);
  // The join line must lie strictly between top and bottom. With height 7 and join_row 3 the sides
  // are row 2 and rows 4 to 6; with height 3 the default join_row 3 is dropped, as it would fall
  // on the bottom line.
  if (frame.join_row > 1 && frame.join_row < frame.height) {
    sides(2, frame.join_row - 1);
    line(frame.join_row, FrameRow::kJoin);
    sides(frame.join_row + 1, frame.height - 1);
  } else {
    sides(2, frame.height - 1);
  }
  line(frame.height, FrameRow::kBottom);
}

// The sizes are narrowed to uint8_t, so the window needs at least 3 rows and 4 columns. For 7 x 34
// the strips cover rows 3-7 of column 34 and columns 3-33 of row 7, so the corner cell is painted
// once.
void add_shadow(ScreenBuilder& s, uint8_t height, uint8_t width, uint8_t colour) {
  const uint16_t shadow = kPaintFromSnapshot | kElReverseHighlight;
  const uint16_t unchanged = shadow | kElColourUnder;
  s.paint(3, width, uint8_t(height - 2), 1, colour, shadow);
  s.paint(height, 3, 1, uint8_t(width - 3), colour, shadow);
  s.paint(1, width, 2, 1, colour, unchanged);
  s.paint(height, 1, 1, 2, colour, unchanged);
}

void open_procedure_screen(Operand screen) {
  open_screen(screen);
  set_cursor();
  platform::platform().flush();
}

void run_screen_loop(ScreenLoop& loop) {
  for (;;) {
    if (loop.before_accept && !loop.before_accept()) return;
    // From here on the pass knows the kind of screen in front of the user
    // (loop.kind), until the next before_accept.
    if (loop.keys) set_screen_keys(items_of(*loop.keys));
    alert_key();
    alert_key(kKeyCtrlEsc);
    alert_key(kKeyCtrlEnter);
    // Alerted anew on each pass, so a change that a hook makes to the list counts from the next
    // ACCEPT.
    for (uint16_t key : loop.alerts) alert_key(key);
    accept();
    if (last_key() == kKeyCtrlEsc) return;
    if (loop.after_accept) {
      const FieldAction a = loop.after_accept();
      if (a == FieldAction::kReturn) return;
      // Starts a new pass at before_accept, skipping the Ctrl-Enter handling below as well.
      if (a == FieldAction::kStopPass) continue;
    }
    // The range is fixed before any action runs, so an action that selects another field affects
    // the next ACCEPT, not this pass.
    const int first = current_field();
    int last = first;
    if (last_key() == kKeyCtrlEnter) {
      switch (loop.kind) {
        case ScreenKind::kBrowse:
        case ScreenKind::kLookup:
          // On the table Ctrl-Enter is one of the table's keys.
          if (first == loop.home_field) break;
          [[fallthrough]];
        case ScreenKind::kMenu:
          update_fields();
          select_field_number(loop.home_field);
          // With home_field 5 and field 2 completed, actions 2, 3 and 4 run. From home_field or
          // beyond, the range is empty and no action runs.
          last = loop.home_field - 1;
          break;
        case ScreenKind::kForm:
        case ScreenKind::kPrompt:
          // Comes before the actions because they test the variables, not the text on the screen.
          update_fields();
          last = field_count();
          break;
      }
    }
    for (int f = first; f <= last; ++f) {
      // Called without a check, unlike the two hooks: a loop must set its action, since an empty
      // std::function throws.
      const FieldAction a = loop.action(f);
      if (a == FieldAction::kReturn) return;
      if (a == FieldAction::kStopPass) break;
    }
  }
}

}  // namespace zv::app
