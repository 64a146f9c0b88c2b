// End to end: a company form entered through ACCEPT with scripted keys, the
// record ADDed with its memo, the file opened again and the record read back
// by its key.  The values pass through the editors, the pictures, the value
// conversions, the record buffer, the data, key and memo files.

#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "engine/fields/accept.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "engine/windows/stop_prompt.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

class FormTest : public IntegrationTest {
 protected:
  // A window at row 3, column 10 with, in field order: an invisible first
  // field, COM:NAME, COM:SALES, the global SALE_DATE, COM:ZIP, the memo in
  // 5 rows of 40 and an invisible save field.  FORM enters the fields until
  // the save field is reached, then ADDs the company.
  void declare_form() {
    sale_date = g.long_var("SALE_DATE");
    install({{"FORM", [this] { form_body(); }, false, 0,
              [this](DeclBuilder& b) {
                Operand s30 = picture(b, "@S30"), money = picture(b, "@N13.2"),
                        date = picture(b, "@D1"), zip = picture(b, "@P#####-####P");
                ScreenBuilder s(b, {.height = 18,
                                    .width = 55,
                                    .colour = 0x17,
                                    .row = b.long_const(3),
                                    .col = b.long_const(10)});
                s.text(1, 15, "Update Company Information", 0x1E);
                s.entry_field({.row = 2, .col = 2});
                auto field = [&](uint8_t row, Operand pic, Operand var, uint16_t flags = 0) {
                  s.entry_field({.row = row,
                                 .col = 14,
                                 .colour = 0x1F,
                                 .highlight = 0x70,
                                 .flags = flags,
                                 .picture = pic,
                                 .variable = var});
                };
                field(5, s30, op("COM:NAME"), kEntryRequired);
                field(6, money, op("COM:SALES"));
                field(7, date, sale_date);
                field(8, zip, op("COM:ZIP"));
                s.text_area({.row = 10,
                             .col = 14,
                             .colour = 0x1F,
                             .highlight = 0x70,
                             .variable = op("COM:NOTES")},
                            5, 40);
                s.entry_field({.row = 10, .col = 54});
                form = s.finish();
              }}});
  }

  void form_body() {
    open_or_create(op("COM"));
    if (!changing) clear_record(op("COM"));
    open_screen(form);
    ScreenContext* s = top_screen();
    top = s->top;
    left = s->left;
    display_fields();
    alert_key();
    alert_key(kKeyCtrlEnter);
    for (;;) {
      accept();
      if (current_field() == 1 && last_key() == kKeyEsc) break;
      // Ctrl-Enter saves from any field: every field's text is taken from
      // the screen into its variable first.
      if (last_key() == kKeyCtrlEnter) update_fields();
      if (current_field() == 7 || last_key() == kKeyCtrlEnter) {
        if (changing)
          PUT(op("COM"));
        else
          ADD(op("COM"));
        add_error = error_code();
        if (!error_text().empty()) program_stop(error_text());
        break;
      }
    }
    shown = hp->screen_text();
    for (int c = 0; c < 40; ++c) memo_attrs.push_back(hp->attr(top + 9, left + 13 + c));
    name_attr = hp->attr(top + 4, left + 13);
    RETURN();
  }

  // Absolute cells of a window position.
  std::string at(int row, int col, int len) const {
    std::istringstream in(shown);
    std::string line;
    for (int r = 1; r <= top + row - 1; ++r) std::getline(in, line);
    // The rows are UTF-8; every cell the form writes here is plain ASCII.
    return line.substr(size_t(left + col - 2), size_t(len));
  }

  bool changing = false;
  Operand sale_date = kOmitted, form = kOmitted;
  int top = 0, left = 0, add_error = -1;
  uint8_t name_attr = 0;
  std::vector<uint8_t> memo_attrs;
  std::string shown;
};

TEST_F(FormTest, TypedCompanyIsAddedWithItsMemoAndReadBackByKey) {
  declare_form();
  type("Acme Trading");
  keys({"Enter"});
  type("1234.5");
  keys({"Enter"});
  type("3/15/26");
  keys({"Enter"});
  type("123456789");
  keys({"Enter"});
  type("Call back on Monday");
  keys({"Enter"});
  type("Ask for Mr Smith");
  keys({"Ctrl-PgDn", "Enter", "Enter"});
  call("FORM");
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(add_error, 0) << error_text();
  EXPECT_EQ(beeps(), 0);

  // What the form showed at the save field: the values through their
  // pictures, the memo laid out in lines of 40.
  EXPECT_EQ(at(1, 15, 26), "Update Company Information");
  EXPECT_EQ(at(5, 14, 30), "Acme Trading                  ");
  EXPECT_EQ(at(6, 14, 13), "      1234.50");
  EXPECT_EQ(at(7, 14, 8), " 3/15/26");
  EXPECT_EQ(at(8, 14, 10), "12345-6789");
  EXPECT_EQ(at(10, 14, 40), "Call back on Monday                     ");
  EXPECT_EQ(at(11, 14, 40), "Ask for Mr Smith                        ");
  EXPECT_EQ(name_attr, 0x1F);
  for (uint8_t a : memo_attrs) EXPECT_EQ(a, 0x1F);

  // RETURN closed the form: the cells beneath are back.
  EXPECT_EQ(cells(top + 4, left + 13, 30), std::string(30, ' '));
  EXPECT_EQ(hp->attr(top + 4, left + 13), 0x07);

  // The values as the program stores them.
  EXPECT_EQ(long_of(sale_date), date_to_day(3, 15, 2026));

  // Open the file again, look the company up by a name of another case.
  CLOSE(op("COM"));
  clear_record(op("COM"));
  OPEN(op("COM"));
  ASSERT_EQ(error_code(), 0) << error_text();
  set_text(op("COM:NAME"), "ACME TRADING");
  GET(op("COM"), op("COM:NAME_KEY"));
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(trimmed(op("COM:NAME")), "Acme Trading");
  EXPECT_EQ(trimmed(op("COM:ADDRESS")), "");
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 1234.5);
  EXPECT_DOUBLE_EQ(real_of(op("COM:ZIP")), 123456789.0);
  EXPECT_DOUBLE_EQ(real_of(op("COM:PHONE")), 0.0);
  std::string memo = text_of(op("COM:NOTES"));
  ASSERT_EQ(memo.size(), 400u);
  EXPECT_EQ(memo.substr(0, 40), "Call back on Monday                     ");
  EXPECT_EQ(memo.substr(40, 40), "Ask for Mr Smith                        ");
  EXPECT_EQ(memo.find_first_not_of(' ', 80), std::string::npos);
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 1);

  // The files are sound: data, key and memo.
  CLOSE(op("COM"));
  for (auto& p : check_program_file(1)) ADD_FAILURE() << p;
}

TEST_F(FormTest, EscOnTheFirstFieldAddsNothing) {
  declare_form();
  keys({"Esc"});
  call("FORM");
  EXPECT_EQ(add_error, -1);
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 0);
}

TEST_F(FormTest, RequiredNameRefusesABlankEntry) {
  declare_form();
  keys({"Enter"});  // a blank name: flashes and stays
  type("B");
  keys({"Enter", "Enter", "Enter", "Enter", "Ctrl-PgDn", "Enter"});
  call("FORM");
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(add_error, 0);
  EXPECT_EQ(trimmed(op("COM:NAME")), "B");
  SET(op("COM:NAME_KEY"));
  NEXT(op("COM"));
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(trimmed(op("COM:NAME")), "B");
}

TEST_F(FormTest, ChangedMemoAndNameAreWrittenByPut) {
  declare_form();
  open_or_create(op("COM"));
  clear_record(op("COM:RECORD"));
  set_text(op("COM:NAME"), "Old Name");
  std::string memo;
  for (int i = 0; i < 400; ++i) memo.push_back(char('a' + i % 26));
  set_text(op("COM:NOTES"), memo);
  ADD(op("COM"));
  ASSERT_EQ(error_code(), 0) << error_text();
  const auto memo_size = std::filesystem::file_size(path("COMPANY.MEM"));
  EXPECT_EQ(memo_size, 6u + 2 * 256);  // 400 characters: two blocks

  // The change: the buffer holds the record, as a browse leaves it.
  clear_record(op("COM:RECORD"));
  clear_record(op("COM:NOTES"));
  set_text(op("COM:NAME"), "old name");
  GET(op("COM"), op("COM:NAME_KEY"));
  ASSERT_EQ(error_code(), 0) << error_text();
  changing = true;
  keys({"Ctrl-End"});  // clears the name from the cursor to its end
  type("New Name");
  keys({"Enter", "Enter", "Enter", "Enter"});
  type("CHANGED");  // over the first characters of the memo
  keys({"Ctrl-PgDn", "Enter", "Enter"});
  call("FORM");
  EXPECT_EQ(add_error, 0) << error_text();
  EXPECT_TRUE(boxes.empty());

  CLOSE(op("COM"));
  OPEN(op("COM"));
  clear_record(op("COM:RECORD"));
  set_text(op("COM:NAME"), "OLD NAME");
  GET(op("COM"), op("COM:NAME_KEY"));
  EXPECT_NE(error_code(), 0);  // the old name is gone from the key
  set_text(op("COM:NAME"), "NEW NAME");
  GET(op("COM"), op("COM:NAME_KEY"));
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(trimmed(op("COM:NAME")), "New Name");
  EXPECT_EQ(text_of(op("COM:NOTES")), "CHANGED" + memo.substr(7));
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 1);
  // The changed memo went into two new blocks; the old two are free.
  EXPECT_EQ(std::filesystem::file_size(path("COMPANY.MEM")), memo_size + 2 * 256);
  CLOSE(op("COM"));
  for (auto& p : check_program_file(1)) ADD_FAILURE() << p;
}

TEST_F(FormTest, DuplicateNameStopsWithTheErrorTextAndAddsNothing) {
  declare_form();
  open_or_create(op("COM"));
  clear_record(op("COM:RECORD"));
  set_text(op("COM:NAME"), "Acme Trading");
  ADD(op("COM"));
  ASSERT_EQ(error_code(), 0) << error_text();
  capture_boxes(true);
  type("ACME TRADING");
  // In the blank memo the cursor is at column 1 of the last line after
  // Ctrl-PgDn: one Enter leaves it.
  keys({"Enter", "Enter", "Enter", "Enter", "Ctrl-PgDn", "Enter"});
  keys({"Enter"});  // at the Program Stop prompt: go on
  call("FORM");
  EXPECT_EQ(add_error, 40);
  EXPECT_EQ(hp->keys_left(), 0u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Program Stop"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("CREATES DUPLICATE KEY"), std::string::npos) << boxes[0];
  // The prompt was taken away again before the form closed.
  EXPECT_EQ(shown.find("Program Stop"), std::string::npos) << shown;
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 1);
  CLOSE(op("COM"));
  for (auto& p : check_program_file(1)) ADD_FAILURE() << p;
}

TEST_F(FormTest, CtrlEnterTakesTheTypedAndTheShownValuesFromTheScreen) {
  declare_form();
  // A change: every field holds a value that the form shows; only the
  // sales field is typed into, and Ctrl-Enter saves before it is
  // completed.
  open_or_create(op("COM"));
  clear_record(op("COM:RECORD"));
  set_text(op("COM:NAME"), "Acme Trading");
  set_real(op("COM:SALES"), 10);
  set_real(op("COM:ZIP"), 2134);
  std::string memo;
  for (int i = 0; i < 400; ++i) memo.push_back(char('A' + i % 26));
  set_text(op("COM:NOTES"), memo);
  ADD(op("COM"));
  ASSERT_EQ(error_code(), 0) << error_text();
  const int32_t day = date_to_day(12, 31, 1999);
  set_long(sale_date, day);

  changing = true;
  keys({"Enter", "Ctrl-Home"});
  type("99.5");
  keys({"Ctrl-Enter"});
  call("FORM");
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(add_error, 0) << error_text();

  CLOSE(op("COM"));
  OPEN(op("COM"));
  clear_record(op("COM:RECORD"));
  set_text(op("COM:NAME"), "acme trading");
  GET(op("COM"), op("COM:NAME_KEY"));
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(trimmed(op("COM:NAME")), "Acme Trading");
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 99.5);  // typed, not completed
  EXPECT_DOUBLE_EQ(real_of(op("COM:ZIP")), 2134);    // shown as 00000-2134
  EXPECT_EQ(long_of(sale_date), day);                // shown as 12/31/99
  EXPECT_EQ(text_of(op("COM:NOTES")), memo);         // ten lines, five shown
  CLOSE(op("COM"));
  for (auto& p : check_program_file(1)) ADD_FAILURE() << p;
}

// Before an add the browse lists clear the file: its memo and every field
// of its record, whatever was read or typed before.
TEST_F(FormTest, ClearingTheFileClearsItsRecordAndMemo) {
  install({{"MAIN", [] { RETURN(); }}});
  set_text(op("COM:NAME"), "Old Name");
  set_real(op("COM:SALES"), 12.5);
  set_real(op("COM:ZIP"), 2134);
  set_text(op("COM:NOTES"), std::string(400, 'x'));
  clear_record(op("COM"));
  EXPECT_EQ(text_of(op("COM:NAME")), std::string(30, ' '));
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 0.0);
  EXPECT_DOUBLE_EQ(real_of(op("COM:ZIP")), 0.0);
  EXPECT_DOUBLE_EQ(real_of(op("COM:PHONE")), 0.0);  // never set: blank bytes before
  EXPECT_EQ(text_of(op("COM:NOTES")), std::string(400, ' '));
}

// Esc at the Program Stop prompt of a failed ADD ends the program with
// status 0; the exit routines close the data files on the way out.
TEST_F(FormTest, EscAtTheStopPromptOfAFailedAddEndsWithStatusZeroAndClosesTheFiles) {
  declare_form();
  open_or_create(op("COM"));
  clear_record(op("COM"));
  set_text(op("COM:NAME"), "Acme Trading");
  ADD(op("COM"));
  ASSERT_EQ(error_code(), 0) << error_text();
  capture_boxes(true);
  register_second_exit_routine();
  // The data layer sets this step at the first OPEN of the process only;
  // the fixture's reset of the exit routines forgets it, so it is set again
  // here as the program's first OPEN sets it.
  set_exit_step(ExitStep::kCloseFiles, [] { close_all_files(); });
  type("acme trading");
  keys({"Enter", "Enter", "Enter", "Enter", "Ctrl-PgDn", "Enter", "Esc"});
  int status = -1;
  try {
    call_procedure({}, procedure_operand("FORM"), kCallProcedure);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  run_exit_routines();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(add_error, 40);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("CREATES DUPLICATE KEY"), std::string::npos) << boxes[0];
  // Closed: it opens again (an open file would give 51) and holds one
  // company.
  OPEN(op("COM"));
  EXPECT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 1);
  CLOSE(op("COM"));
  for (auto& p : check_program_file(1)) ADD_FAILURE() << p;
}

}  // namespace
}  // namespace zv::test
