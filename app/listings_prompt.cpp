// LABLPRMT: the labels prompt.  It asks the user to put the labels into the
// printer; Enter on its pause field prints a label for every company
// (COLABELS) and waits again, so that another set can be printed; Esc
// (and Ctrl-Esc) return to the file listings menu without printing.
#include <string>

#include "app/globals.h"
#include "app/procedures.h"
#include "app/screen_procedure.h"
#include "engine/core/arithmetic.h"
#include "engine/core/compare.h"
#include "engine/core/condition.h"
#include "engine/core/picture.h"
#include "engine/fields/accept.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "engine/screen/screen_statements.h"

namespace zv::app {

namespace {

constexpr uint8_t kHeight = 9;
constexpr uint8_t kWidth = 45;
constexpr uint8_t kColour = 0x20;
constexpr uint8_t kTextColour = 0x70;
constexpr uint8_t kPauseRow = 6;
constexpr uint8_t kPauseCol = 34;
constexpr int16_t kPauseField = 2;  // field 1 is the invisible first field

struct PromptOperands {
  Operand screen = kOmitted;
  Operand pause_field = kOmitted;  // the number of the pause field
};

PromptOperands& prompt() {
  static PromptOperands ops;
  return ops;
}

// Field 3: print the labels unless a delete request is pending (which ends
// the prompt); the report leaves ACTION at 2 and the pause field waits for
// the next set.  Returns true when the prompt ends.
bool print_labels() {
  if (action_is(kActionDelete)) {
    assign_constant(kActionDone, global_var("ACTION"));
    return true;
  }
  assign_constant(kActionChange, global_var("ACTION"));
  call("COLABELS");
  select_field(prompt().pause_field);
  return false;
}

// The field action; true when the procedure is to return.
bool field_action(int field) {
  if (field == 1) return last_key() == kKeyEsc;
  if (field == 3) return print_labels();
  return false;
}

}  // namespace

void declare_LABLPRMT(DeclBuilder& local) {
  const Operand one_char = local.picture(compile_picture("@S1"), "PAUSE_PICTURE");
  prompt().pause_field = local.short_const(kPauseField, "PAUSE_FIELD");
  const Operand help = local.string_const("LABLPRMT");
  ScreenBuilder s(local, {.height = kHeight, .width = kWidth, .colour = kColour, .help = help});
  add_frame(s, {.line = FrameLine::kDouble, .colour = kColour, .width = kWidth, .height = kHeight});
  s.paint(2, 15, 1, 16, 0x2B);
  s.paint(4, 3, 4, 41, kTextColour);
  s.text(2, 16, "COMPANY LABELS", 0x2B);
  s.text(5, 4, "Place labels in printer and press ENTER", kTextColour);
  s.text(6, 4, "when ready or ESC to cancel...", kTextColour);
  s.entry_field({.row = kPauseRow, .col = kPauseCol, .colour = kTextColour});
  s.entry_field({.row = kPauseRow,
                 .col = kPauseCol,
                 .colour = kTextColour,
                 .highlight = kTextColour,
                 .picture = one_char,
                 .variable = global_var("PAUSE")});
  s.entry_field({.row = kPauseRow, .col = kPauseCol + 1, .colour = kTextColour});
  prompt().screen = s.finish();
}

void LABLPRMT() {
  open_procedure_screen(prompt().screen);
  display_fields();
  ScreenLoop loop{.keys = ScreenKeys::kLabelsPrompt, .action = [](int field) {
                    return field_action(field) ? FieldAction::kReturn : FieldAction::kGoOn;
                  }};
  run_screen_loop(loop);
  RETURN();
}

}  // namespace zv::app
