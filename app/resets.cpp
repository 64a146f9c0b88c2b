// The sales resets: three confirmation screens reached from the reset menu
// (PDRESET, YTDRESET, COMPREST) and the three workers they call on "Y"
// (RESETPD, RESETYTD, RESETCOM).
//
// The confirmations are one procedure pattern served from a table: each
// member has its own window size, title and text lines and names its
// worker.  Fields of every confirmation, in order:
//   1  invisible, row 8 column 31: Esc leaves without resetting
//   2  menu field, row 8 column 33, items "N" (column 36) and "Y" (column
//      38); the chosen item goes into ANSWER, which is "N" whenever a
//      confirmation opens: a reset is never one Enter away
//   3  invisible, row 8 column 39: runs the worker when ANSWER is "Y"
//
// The workers show a progress message with the count of records done and
// walk their file in batches, each batch one action (journal.h): a run cut
// off anywhere leaves every batch whole or not begun, and running the reset
// again finishes it.  RESETPD is one action: it zeroes the products' period
// totals and removes every sale at once (remove_all_records), whatever the
// sales' key values, so that the totals never count a sale that is gone.
// RESETYTD zeroes the products' year-to-date totals, RESETCOM the
// companies' sales totals.  Errors of PUT are left to the engine.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/files.h"
#include "app/globals.h"
#include "app/procedures.h"
#include "app/screen_procedure.h"
#include "engine/core/arithmetic.h"
#include "engine/core/compare.h"
#include "engine/core/condition.h"
#include "engine/core/error_state.h"
#include "engine/data/journal.h"
#include "engine/data/record_operands.h"
#include "engine/data/record_statements.h"
#include "engine/fields/accept.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "engine/screen/screen_statements.h"
#include "engine/windows/message_box.h"
#include "platform/platform.h"

namespace zv::app {

namespace {

// --- confirmations --------------------------------------------------------

constexpr uint8_t kConfirmColour = 0x4E;
constexpr uint8_t kConfirmFrame = 0x4F;
constexpr uint8_t kAnswerRow = 8;

enum ConfirmField { kEscField = 1, kAnswerField = 2, kGoField = 3 };

struct TextLine {
  uint8_t row = 0, col = 0;
  std::string_view text;
};

struct Confirmation {
  std::string_view name;  // the procedure, its help topic
  std::string_view worker;
  uint8_t height, width;
  TextLine title;
  std::array<TextLine, 3> lines;  // row 0: unused
  uint8_t separator;
};

enum ConfirmationIndex { kPeriod, kYearToDate, kCompany, kConfirmationCount };

constexpr std::array<Confirmation, kConfirmationCount> kConfirmations = {{
    {"PDRESET",
     "RESETPD",
     9,
     44,
     {2, 13, "REMOVE SALES RECORDS"},
     {{{4, 5, "THIS PROCEDURE WILL DELETE ALL SALES"},
       {5, 5, "RECORDS FOR THE PERIOD AND REMOVE ALL"},
       {6, 5, "PERIOD AMOUNTS FROM THE PRODUCT FILE."}}},
     7},
    {"YTDRESET",
     "RESETYTD",
     10,
     44,
     {2, 10, "RESET PRODUCT YEAR TO DATE"},
     {{{4, 4, "THIS PROCEDURE WILL REMOVE ALL TO DATE"},
       {5, 4, "SALES AMOUNTS FROM THE PRODUCT FILE."},
       {}}},
     6},
    {"COMPREST",
     "RESETCOM",
     10,
     43,
     {2, 10, "RESET COMPANY YEAR TO DATE"},
     {{{4, 4, "THIS PROCEDURE WILL REMOVE ALL SALES"},
       {5, 4, "AMOUNTS FROM THE COMPANY FILE."},
       {}}},
     6},
}};

// A confirmation's own entries.
struct ConfirmationOperands {
  Operand screen = kOmitted;
  Operand yes = kOmitted;           // "Y"
  Operand no = kOmitted;            // "N"
  Operand blank = kOmitted;         // ""
  Operand answer_field = kOmitted;  // field number of the menu
};

std::array<ConfirmationOperands, kConfirmationCount>& confirmation_operands() {
  static std::array<ConfirmationOperands, kConfirmationCount> ops;
  return ops;
}

void declare_confirmation(DeclBuilder& local, ConfirmationIndex which) {
  const Confirmation& c = kConfirmations[which];
  ConfirmationOperands& o = confirmation_operands()[which];
  o.yes = local.string_const("Y");
  o.no = local.string_const("N");
  o.blank = local.string_const("");
  o.answer_field = local.short_const(kAnswerField);
  const Operand help = local.string_const(c.name);

  ScreenBuilder s(local,
                  {.height = c.height, .width = c.width, .colour = kConfirmColour, .help = help});
  add_frame(s, {.line = FrameLine::kDoubleSingleJoin,
                .colour = kConfirmFrame,
                .width = c.width,
                .height = c.height,
                .join_row = c.separator});
  s.text(c.title.row, c.title.col, c.title.text, kConfirmColour);
  for (const TextLine& line : c.lines)
    if (line.row != 0) s.text(line.row, line.col, line.text, kConfirmColour);
  s.paint(kAnswerRow, 32, 1, 9, kConfirmFrame);
  s.text(kAnswerRow, 7, "DO YOU WISH TO CONTINUE?", kConfirmColour);
  s.entry_field({.row = kAnswerRow, .col = 31});
  s.menu_field({.row = kAnswerRow,
                .col = 33,
                .colour = kConfirmFrame,
                .highlight = 0x70,
                .variable = global_var("ANSWER")});
  s.menu_item(kAnswerRow, 36, "N", kConfirmFrame, 0x70);
  s.menu_item(kAnswerRow, 38, "Y", kConfirmFrame, 0x70);
  s.entry_field({.row = kAnswerRow, .col = 39});
  o.screen = s.finish();
}

bool answer_is(Operand text) {
  compare(global_var("ANSWER"), text);
  is_equal();
  return if_true();
}

// The action of a confirmation's field.  A blank answer is refused; the
// last field runs the worker on "Y".
FieldAction confirmation_action(ConfirmationIndex which, int field) {
  const ConfirmationOperands& o = confirmation_operands()[which];
  const Operand action = global_var("ACTION");
  switch (field) {
    case kEscField:
      return last_key() == kKeyEsc ? FieldAction::kReturn : FieldAction::kGoOn;
    case kAnswerField:
      if (!answer_is(o.blank)) return FieldAction::kGoOn;
      beep();
      select_field(o.answer_field);
      return FieldAction::kStopPass;
    case kGoField:
      // A delete request still pending (ACTION 3) resets nothing, whatever
      // the answer.  (The browse lists put ACTION back when a delete is
      // given up, so none is left pending by them.)
      if (action_is(kActionDelete)) {
        assign_constant(kActionDone, action);
        return FieldAction::kReturn;
      }
      assign_constant(kActionChange, action);
      if (answer_is(o.yes)) call(kConfirmations[which].worker);
      return FieldAction::kReturn;
    default:
      return FieldAction::kGoOn;
  }
}

void run_confirmation(ConfirmationIndex which) {
  open_procedure_screen(confirmation_operands()[which].screen);
  assign(confirmation_operands()[which].no, global_var("ANSWER"));
  display_fields();
  ScreenLoop loop{.keys = ScreenKeys::kResetPrompt,
                  .action = [which](int field) { return confirmation_action(which, field); }};
  run_screen_loop(loop);
  RETURN();
}

// --- workers --------------------------------------------------------------

constexpr uint8_t kProgressColour = 0x1F;
constexpr uint8_t kProgressMessageColour = 0x9F;

enum WorkerIndex { kResetPeriod, kResetYearToDate, kResetCompany, kWorkerCount };

constexpr std::array<TextLine, kWorkerCount> kProgressMessages = {{
    {3, 6, "RESETING PERIOD TO DATE RECORDS..."},
    {3, 7, "RESETING YEAR TO DATE AMOUNTS..."},
    {3, 7, "RESETING YEAR TO DATE AMOUNTS..."},
}};

std::array<Operand, kWorkerCount>& progress_screens() {
  static std::array<Operand, kWorkerCount> screens{kOmitted, kOmitted, kOmitted};
  return screens;
}

void declare_progress(DeclBuilder& local, WorkerIndex which) {
  const TextLine& m = kProgressMessages[which];
  ScreenBuilder s(local, {.height = 5, .width = 44, .colour = kProgressColour});
  add_frame(s, {.line = FrameLine::kDouble,
                .colour = kProgressColour,
                .width = 44,
                .height = 5,
                .join_row = 0});
  s.paint(m.row, m.col, 1, uint8_t(m.text.size()), kProgressMessageColour);
  s.text(m.row, m.col, m.text, kProgressMessageColour);
  progress_screens()[which] = s.finish();
}

void show_progress(WorkerIndex which) {
  open_procedure_screen(progress_screens()[which]);
}

// Records of a reset written in one action.
constexpr uint32_t kResetBatch = 500;

// The count of records done so far, on the row below the message.
void show_count(WorkerIndex which, uint32_t done) {
  const ScreenContext* s = top_screen();
  if (!s) return;
  const TextLine& m = kProgressMessages[which];
  std::string text = std::to_string(done) + (done == 1 ? " RECORD" : " RECORDS");
  text.resize(m.text.size(), ' ');
  put_text(s->top + m.row, s->left + m.col - 1, text, kProgressColour);
  platform::platform().flush();
}

// Reads every record of `file` from the start of the order SET(`order`)
// gives and calls `step` on each, kResetBatch records to an action over
// `files`; `done` counts them on in the progress window.
void in_batches(WorkerIndex which, Operand order, Operand file,
                const std::vector<FileControlBlock*>& files, const std::function<void()>& step,
                uint32_t& done) {
  SET(order);
  show_count(which, done);
  while (!file_eof(file)) {
    Action action(files);
    for (uint32_t n = 0; n < kResetBatch && !file_eof(file); ++n) {
      NEXT(file);
      if (error_code() != 0) break;
      step();
      ++done;
    }
    action.commit();
    show_count(which, done);
    if (error_code() != 0) break;
  }
}

// Reads every record of `file` in the order of `key` and zeroes `fields`
// in each, writing it back.
void zero_fields(WorkerIndex which, Operand key, Operand file,
                 std::initializer_list<Operand> fields, uint32_t done = 0) {
  in_batches(
      which, key, file, {&file_control_block(file)},
      [&] {
        for (Operand f : fields) assign_constant(0, f);
        PUT(file);
      },
      done);
}

void finish_worker() {
  assign_constant(kActionDone, global_var("ACTION"));
  RETURN();
}

}  // namespace

void declare_PDRESET(DeclBuilder& local) {
  declare_confirmation(local, kPeriod);
}
void PDRESET() {
  run_confirmation(kPeriod);
}

void declare_YTDRESET(DeclBuilder& local) {
  declare_confirmation(local, kYearToDate);
}
void YTDRESET() {
  run_confirmation(kYearToDate);
}

void declare_COMPREST(DeclBuilder& local) {
  declare_confirmation(local, kCompany);
}
void COMPREST() {
  run_confirmation(kCompany);
}

void declare_RESETPD(DeclBuilder& local) {
  declare_progress(local, kResetPeriod);
}
void RESETPD() {
  show_progress(kResetPeriod);
  const Operand sales = program_files().sales.file;
  const Operand items = program_files().items.file;
  FileControlBlock& sales_file = file_control_block(sales);
  open_on_demand(sales_file, 0, "ERROR IN DELETE");
  const uint32_t removed = sales_file.live_count();
  Action action({&file_control_block(items), &sales_file});
  zero_fields(kResetPeriod, file_operand("ITM:ITEMKEY"), items,
              {file_operand("ITM:QTRPRD"), file_operand("ITM:AMTPRD")});
  const uint32_t zeroed = record_count(file_operand("ITM:ITEMKEY"));
  remove_all_records(sales_file);
  action.commit();
  show_count(kResetPeriod, zeroed + removed);
  finish_worker();
}

void declare_RESETYTD(DeclBuilder& local) {
  declare_progress(local, kResetYearToDate);
}
void RESETYTD() {
  show_progress(kResetYearToDate);
  zero_fields(kResetYearToDate, file_operand("ITM:ITEMKEY"), program_files().items.file,
              {file_operand("ITM:QTYTD"), file_operand("ITM:AMTYTD")});
  finish_worker();
}

void declare_RESETCOM(DeclBuilder& local) {
  declare_progress(local, kResetCompany);
}
void RESETCOM() {
  show_progress(kResetCompany);
  zero_fields(kResetCompany, file_operand("COM:NAME_KEY"), program_files().company.file,
              {file_operand("COM:SALES")});
  finish_worker();
}

}  // namespace zv::app
