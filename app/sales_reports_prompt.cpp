// DYPROD and DYACCTS: the date prompt of the daily sales reports.  Both are
// one procedure with a different report: the user enters the day whose
// sales to print (REPORT_DATE, today when the title screen last ran) and the
// report is printed; the prompt then waits for the next day, so several
// days can be printed in one visit.  Esc returns to the menu.
#include <array>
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

// The screen: a 7 x 34 window with a double-line frame and a separator
// under the title; its fields are an invisible first field, the date and an
// invisible last field that prints.
constexpr uint8_t kHeight = 7, kWidth = 34;
constexpr uint8_t kColour = 0x1E, kFrameColour = 0x1F;
constexpr int kFirstField = 1, kDateField = 2, kPrintField = 3;

struct DatePrompt {
  const char* name;    // the procedure, its help topic
  const char* report;  // the report procedure it calls
  Operand screen = kOmitted;
};

std::array<DatePrompt, 2>& prompts() {
  static std::array<DatePrompt, 2> p = {{{"DYPROD", "DYPRODRP"}, {"DYACCTS", "DYACCTRP"}}};
  return p;
}

void declare_prompt(DeclBuilder& b, DatePrompt& p) {
  Operand date = b.picture(compile_picture("@D1"), "DATE_PICTURE");
  const Operand help = b.string_const(p.name);
  ScreenBuilder s(b, {.height = kHeight, .width = kWidth, .colour = kColour, .help = help});
  add_frame(
      s, {.line = FrameLine::kDouble, .colour = kFrameColour, .width = kWidth, .height = kHeight});
  s.text(2, 7, "DATE OF SALES TO PRINT", kColour);
  s.text(5, 10, "Date:", kColour);
  s.entry_field({.row = 5, .col = 15});
  s.entry_field({.row = 5,
                 .col = 17,
                 .colour = kColour,
                 .highlight = 0x70,
                 .picture = date,
                 .variable = global_var("REPORT_DATE")});
  s.entry_field({.row = 5, .col = 25});
  p.screen = s.finish();
}

// The action of a completed field.
FieldAction field_action(const DatePrompt& p, int field) {
  switch (field) {
    case kFirstField:
      return last_key() == kKeyEsc ? FieldAction::kReturn : FieldAction::kGoOn;
    case kDateField: {
      compare_immediate(global_var("REPORT_DATE"), 0);
      is_equal();
      if (if_true()) {
        beep();
        select_field_number(kDateField);
        return FieldAction::kStopPass;
      }
      return FieldAction::kGoOn;
    }
    case kPrintField: {
      const Operand action = global_var("ACTION");
      if (!action_is(kActionDelete)) {
        assign_constant(kActionChange, action);
        call(p.report);
        select_field_number(kDateField);
        return FieldAction::kGoOn;
      }
      assign_constant(kActionDone, action);
      return FieldAction::kReturn;
    }
    default:
      return FieldAction::kGoOn;
  }
}

void run_prompt(const DatePrompt& p) {
  open_procedure_screen(p.screen);
  display_fields();
  // A rejected date stops the pass, so that Ctrl-Enter prints nothing for
  // it.
  ScreenLoop loop{.keys = ScreenKeys::kReportPrompt,
                  .action = [&p](int field) { return field_action(p, field); }};
  run_screen_loop(loop);
}

}  // namespace

void declare_DYPROD(DeclBuilder& local) {
  declare_prompt(local, prompts()[0]);
}

void DYPROD() {
  run_prompt(prompts()[0]);
  RETURN();
}

void declare_DYACCTS(DeclBuilder& local) {
  declare_prompt(local, prompts()[1]);
}

void DYACCTS() {
  run_prompt(prompts()[1]);
  RETURN();
}

}  // namespace zv::app
