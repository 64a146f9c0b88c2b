// What the screen procedures share: the window frame drawn from text
// elements, the window shadow, the opening of a procedure's screen and the
// accept loop that runs its fields' actions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/operand.h"
#include "engine/screen/frame.h"
#include "engine/screen/screen_builder.h"

namespace zv::app {

// A frame of `width` x `height` cells at the window's top left corner in
// one of the line styles of engine/screen/frame.h: the top line on row 1,
// the join line on `join_row` (3: below a title line; 0: none), the bottom
// line on row `height`, and between them the sides, one element each run
// of rows (repeated down when the run is longer than a row) with a
// transparent inside.  Every window the screen procedures frame is drawn
// by it.
struct FrameShape {
  FrameLine line = FrameLine::kSingle;
  uint8_t colour = 0x07;
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t join_row = 3;
};
void add_frame(ScreenBuilder& s, const FrameShape& frame);

// A one-cell shadow along the right and bottom edges of a window of
// `height` x `width`: the last column from row 3 and the last row from
// column 3 show what lay beneath in `colour`; the two corner patches
// beside it (rows 1-2 of the last column, columns 1-2 of the last row)
// show it unchanged.  Needs a screen opened with kScrSnapshot.
void add_shadow(ScreenBuilder& s, uint8_t height, uint8_t width, uint8_t colour);

// Opens a procedure's screen (open_screen) with the cursor switched off and
// puts it on the terminal at once: a procedure that works behind its screen
// without waiting for a key (a reset's progress message) is seen working.
void open_procedure_screen(Operand screen);

// The kind of screen in front of the user.  It settles what Ctrl-Enter does
// in the accept loop; a loop's hooks may change it between passes (a
// look-up list becomes an ordinary browse list once it has added a record).
enum class ScreenKind : uint8_t {
  kMenu,    // a menu: Ctrl-Enter takes the values and goes back to the menu
  kBrowse,  // a browse list: Ctrl-Enter away from the table takes the values
            // and goes to the table; on the table it is one of its keys
  kLookup,  // a browse list picking a record for a form: as kBrowse
  kForm,    // an update form: Ctrl-Enter completes the screen
  kPrompt,  // the title, report and reset prompts, the help window: as kForm
};

// The keys a screen's loop acts on, which the key bar (engine/screen/
// key_bar.h) names beside the keys of the field in focus.  The main menu
// (Esc ends the program), a list that finds records by typed text, a form
// asking to delete and each prompt have keys of their own.
enum class ScreenKeys : uint8_t {
  kMainMenu,
  kMenu,
  kTitle,
  kBrowse,
  kBrowseFind,
  kLookup,
  kLookupFind,
  kListHelp,
  kForm,
  kDeleteForm,
  kReportPrompt,
  kLabelsPrompt,
  kResetPrompt,
};

// The result of a field's action in the accept loop: go on with the next
// field, end this pass (the field was refused and selected again), or end
// the loop.
enum class FieldAction : uint8_t { kGoOn, kStopPass, kReturn };

// A screen procedure's part of the accept loop.
struct ScreenLoop {
  ScreenKind kind = ScreenKind::kPrompt;
  // The keys the key bar names for this loop (none: only the field's); the
  // hooks may change them between passes, as they change `kind`.
  std::optional<ScreenKeys> keys{};
  // Menu: the menu field; browse and look-up lists: the table.
  int home_field = 0;
  // Keys alerted besides Ctrl-Esc and Ctrl-Enter.
  std::vector<uint16_t> alerts{};
  // Runs at the top of every pass, before the keys are alerted; false ends
  // the loop.
  std::function<bool()> before_accept{};
  // Runs after ACCEPT unless Ctrl-Esc ended it: kStopPass skips the field
  // actions of this pass, kReturn ends the loop.
  std::function<FieldAction()> after_accept{};
  // The action of field `field`.
  std::function<FieldAction(int field)> action{};
};

// The accept loop of a screen procedure on its open screen.  Each pass
// names the loop's keys for the key bar, alerts Ctrl-Esc, Ctrl-Enter and the
// loop's own keys and runs ACCEPT;
// Ctrl-Esc ends the loop.  Otherwise the actions of the fields from
// current_field up to `last` run in order, where `last` is the completed
// field itself, or, after Ctrl-Enter (which first takes every field's value
// from the screen, see ScreenKind):
//  - on a menu, the field before the menu field, which is selected for the
//    next ACCEPT;
//  - on a browse or look-up list away from the table, the field before the
//    table, which is selected; on the table, the table itself;
//  - elsewhere, the screen's last field, so that the screen is completed.
// An action giving kStopPass ends the pass (the fields after it do not
// run); the loop ends when an action gives kReturn, and the procedure then
// RETURNs.
void run_screen_loop(ScreenLoop& loop);

}  // namespace zv::app
