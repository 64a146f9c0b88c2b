// What the screen procedures share: the window frame drawn from text
// elements, the window shadow, and the accept loop that runs their fields'
// actions.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/operand.h"
#include "engine/screen/screen_builder.h"

namespace zv::app {

// Frame characters of the PC character set.
enum class FrameLine : uint8_t { kSingle, kDouble };

// A frame of `width` x `height` cells at the window's top left corner:
// the top line on row 1, then either a title line (the two sides) on row 2
// and a separator line on row 3, or nothing; one side-line element repeated
// down to the row above the bottom line on row `height`.
struct FrameSpec {
  FrameLine line = FrameLine::kSingle;
  uint8_t colour = 0x07;
  uint8_t width = 0;
  uint8_t height = 0;
  bool title_line = true;
};
void add_frame(ScreenBuilder& s, const FrameSpec& frame);

// A one-cell shadow along the right and bottom edges of a window of
// `height` x `width`: the last column from row 3 and the last row from
// column 3 show what lay beneath in `colour`; the two corner patches
// beside it (rows 1-2 of the last column, columns 1-2 of the last row)
// show it unchanged.  Needs a screen opened with kScrSnapshot.
void add_shadow(ScreenBuilder& s, uint8_t height, uint8_t width, uint8_t colour);

// The kinds of screen of the program, for the key bar (engine/screen/
// key_bar.h): each gives the keys its procedure's loop acts on.  Lists with
// a locator (typing finds a record) have a kind of their own.
enum class ScreenKind : uint8_t {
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
// Names the keys of `kind` for the innermost open screen.
void set_screen_kind(ScreenKind kind);

// The result of a field's action in the accept loop: go on with the next
// field, end this pass (the field was refused and selected again), or end
// the loop.
enum class FieldAction : uint8_t { kGoOn, kStopPass, kReturn };
using FieldActions = std::function<FieldAction(int field)>;

// The accept loop of a screen procedure on its open screen.  Each pass
// alerts Ctrl-Esc and Ctrl-Enter (nothing else) and runs ACCEPT; Ctrl-Esc
// ends the loop.  Otherwise the actions of the fields from current_field up
// to `last` run in order, where `last` is the completed field itself, or,
// after Ctrl-Enter (which first takes every field's value from the screen):
//  - on a menu screen, none: the next ACCEPT starts on `menu_field`;
//  - elsewhere, the screen's last field, so that the screen is completed.
// An action giving kStopPass ends the pass (the fields after it do not
// run); the loop ends when an action gives kReturn, and the procedure then
// RETURNs.
void menu_accept_loop(Operand menu_field, const FieldActions& action);
void screen_accept_loop(const FieldActions& action);

}  // namespace zv::app
