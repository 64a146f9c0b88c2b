// What a user's keys store and show, through the real program: each test
// writes the records it needs into the six files, runs zelvantor with a
// key script on the folder, and reads back what the program stored, what
// it printed or what its last screen showed.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "tests/app/printed_rows.h"
#include "tests/app/program_use_fixture.h"

namespace zv::test {
namespace {

// Every add starts from a cleared file: the new record's notes are blank,
// not those of the record the list read last.  Ins in the company list; the
// add offered once the last contact is deleted; Ins in the contact list
// called as a look-up from the log form.
TEST_F(ProgramUseTest, ANewRecordStartsWithBlankNotes) {
  struct Case {
    const char* name;
    KeyScript keys;
    const char* file;
    const char* key;
    const char* field;
    const char* added;
  };
  const Case cases[] = {
      {"company list, Ins",
       KeyScript()
           .keys({"Enter", "Down", "Down", "Enter", "Ins"})
           .type("Beta Works")
           .keys({"Ctrl-Enter"}),
       "COM", "COM:NAME_KEY", "COM:NAME", "Beta Works"},
      {"contact list, the last contact deleted",
       KeyScript()
           .keys({"Enter", "Down", "Enter", "Del", "Enter"})
           .type("Bob Ray")
           .keys({"Enter"})
           .type("Acme Tools")
           .keys({"Ctrl-Enter"}),
       "CON", "CON:NAMEKEY", "CON:NAME", "Bob Ray"},
      {"contact look-up from the log form, Ins",
       KeyScript()
           .keys({"Enter", "Down", "Down", "Down", "Down", "Enter", "Enter", "Enter"})
           .type("Phone call")
           .keys({"Enter"})
           .type("Zed")
           .keys({"Enter", "Ins"})
           .type("Zed Ray")
           .keys({"Enter"})
           .type("Acme Tools")
           .keys({"Ctrl-Enter", "Esc", "Ctrl-Enter"}),
       "CON", "CON:NAMEKEY", "CON:NAME", "Zed Ray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_files();
    add_company("Acme Tools", "Notes of Acme");
    add_contact("Ann Lee", "Acme Tools", "Notes of Ann");
    add("TYP", {{"TYP:ACTIVITY", "Phone call"}});
    run(c.keys);
    EXPECT_EQ(notes(c.file, c.key, c.field, c.added), "") << screen();
  }
  // The look-up handed the contact just added back to the log form.
  EXPECT_EQ(records("LOG", "LOG:LOGKEY", {"LOG:TYPE", "LOG:CONTACT"}),
            (std::vector<std::vector<std::string>>{{"Phone call", "Zed Ray"}}));
  EXPECT_EQ(notes("COM", "COM:NAME_KEY", "COM:NAME", "Acme Tools"), "Notes of Acme");
}

// A return is a sale of -2 for -40.00, typed "2-" and "40-" after Ins (the
// calculator entry).  It takes its quantity and amount off the product's
// and the company's totals; opening it and saving it unchanged leaves all
// of them as they were; the daily report prints its minus signs.
TEST_F(ProgramUseTest, AReturnKeepsItsMinusSign) {
  add_company("Acme Tools", "", 1000);
  add_item("Widget", 10, 200);
  run(KeyScript()
          .keys({"Enter", "Enter", "Enter"})  // Record Sales, Sales by Company: the add form
          .type("Acme Tools")
          .keys({"Enter", "Enter"})
          .type("Widget")
          .keys({"Enter", "Ins"})
          .type("2-40-")
          .keys({"Enter", "Ctrl-Enter", "Esc", "Esc"})  // opened and saved unchanged
          .repeat("Down", 5)
          .keys({"Enter", "Enter", "Enter"}));  // the day's sales by product
  EXPECT_EQ(records("SAL", "SAL:COMSALESKEY", {"SAL:COMPANY", "SAL:QUANTITY", "SAL:AMOUNT"}),
            (std::vector<std::vector<std::string>>{{"Acme Tools", "-2", "-40"}}))
      << screen();
  ASSERT_TRUE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "Widget"));
  for (const char* total : {"ITM:QTRPRD", "ITM:QTYTD"}) EXPECT_DOUBLE_EQ(real_of(op(total)), 8);
  for (const char* total : {"ITM:AMTPRD", "ITM:AMTYTD"}) EXPECT_DOUBLE_EQ(real_of(op(total)), 160);
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "Acme Tools"));
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 960);

  // The sales list and the sales form show the signs.
  run(KeyScript().keys({"Enter", "Enter", "Enter"}));
  EXPECT_NE(screen().find("Widget                    -40.00"), std::string::npos) << screen();
  run(KeyScript().keys({"Enter", "Enter", "Enter", "Enter"}));
  EXPECT_NE(screen().find("Quantity [     -2.000"), std::string::npos) << screen();
  EXPECT_NE(screen().find("Amount   [      -40.00"), std::string::npos) << screen();

  const std::string printed = slurp("PRINTER.TXT");
  for (const std::string& line : {
           row({{1, "Widget"}, {24, "EA"}}),
           row({{8, "Acme Tools"}, {57, "    -2.000"}, {69, "     -40.00"}}),
           row({{35, "* * *  ITEM TOTALS"}, {56, "     -2.000"}, {68, "      -40.00"}}),
           row({{31, "* * * * *  TOTAL SALES"}, {67, "       -40.00"}}),
       })
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
}

// Opening a record and saving it with Ctrl-Enter, nothing typed, stores it
// as it was: a sale of 28 February 1900 keeps its year and its amount's
// third decimal, a log entry at 09:30:15 its seconds.
TEST_F(ProgramUseTest, ARecordSavedUnchangedKeepsItsValues) {
  const int32_t day = date_to_day(2, 28, 1900);
  const int32_t time = time_to_value(9, 30, 15, 0);
  add_company("Acme Tools", "", 100);
  add_item("Widget", 1, 12.345);
  add_sale("Acme Tools", day, "Widget", 1, 12.345);
  add_contact("Ann Lee", "Acme Tools");
  add("TYP", {{"TYP:ACTIVITY", "Phone call"}});
  add("LOG",
      {{"LOG:TYPE", "Phone call"}, {"LOG:CONTACT", "Ann Lee"}, {"LOG:COMPANY", "Acme Tools"}},
      {{"LOG:DATE", day}, {"LOG:TIME", time}});
  run(KeyScript()
          .keys({"Enter", "Enter", "Enter", "Enter", "Ctrl-Enter", "Esc", "Esc"})
          .repeat("Down", 4)
          .keys({"Enter", "Enter", "Ctrl-Enter"}));
  EXPECT_EQ(record_count(op("SAL:COMSALESKEY")), 1);
  SET(op("SAL:COMSALESKEY"));
  NEXT(op("SAL"));
  ASSERT_EQ(error_code(), 0) << screen();
  EXPECT_EQ(long_of(op("SAL:DATE")), day);
  EXPECT_DOUBLE_EQ(real_of(op("SAL:AMOUNT")), 12.345);
  ASSERT_TRUE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "Widget"));
  EXPECT_DOUBLE_EQ(real_of(op("ITM:AMTPRD")), 12.345);
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "Acme Tools"));
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 100);
  SET(op("LOG:LOGKEY"));
  NEXT(op("LOG"));
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(long_of(op("LOG:DATE")), day);
  EXPECT_EQ(long_of(op("LOG:TIME")), time);
  EXPECT_EQ(record_count(op("LOG:LOGKEY")), 1);
}

// The first activity type, added from the log form's look-up on the empty
// TYPEACT file, comes back into the log form's type field when the list is
// left with Esc, and the log entry is saved with it.
TEST_F(ProgramUseTest, TheFirstActivityTypeReachesTheLogForm) {
  add_company("Acme Tools");
  add_contact("Ann Lee", "Acme Tools");
  run(KeyScript()
          .keys({"Enter"})
          .repeat("Down", 4)
          .keys({"Enter", "Enter", "Enter"})  // Log Activities: the add form
          .type("Phone call")
          .keys({"Enter"})  // no such type: the empty list offers the add form
          .type("Phone call")
          .keys({"Enter", "Esc"})
          .type("Ann Lee")
          .keys({"Enter", "Ctrl-Enter"}));
  EXPECT_EQ(records("TYP", "TYP:TYPEKEY", {"TYP:ACTIVITY"}),
            (std::vector<std::vector<std::string>>{{"Phone call"}}));
  EXPECT_EQ(records("LOG", "LOG:LOGKEY", {"LOG:TYPE", "LOG:CONTACT", "LOG:COMPANY"}),
            (std::vector<std::vector<std::string>>{{"Phone call", "Ann Lee", "Acme Tools"}}))
      << screen();
}

// A delete given up in a list (Del, then Esc in the form) leaves nothing
// behind: the next report prompt prints, the next reset answered "Y" resets.
TEST_F(ProgramUseTest, ACancelledDeleteChangesNoOtherScreen) {
  const KeyScript cancelled_delete =
      KeyScript().keys({"Enter", "Down", "Down", "Enter", "Del", "Esc", "Esc"});
  {
    SCOPED_TRACE("the day's sales by product");
    add_company("Acme Tools", "", 500);
    run(KeyScript(cancelled_delete).repeat("Down", 5).keys({"Enter", "Enter", "Enter"}));
    EXPECT_NE(slurp("PRINTER.TXT").find("PRODUCT SALES FOR"), std::string::npos) << screen();
  }
  {
    SCOPED_TRACE("the company sales reset");
    run(KeyScript(cancelled_delete)
            .repeat("Down", 7)
            .keys({"Enter", "Down", "Down", "Enter", "Right", "Enter"}));
    ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "Acme Tools"));
    EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 0) << screen();
  }
}

// Typing on past the end of the 400-character notes beeps and drops the
// keys: the notes keep their first 400 characters.
TEST_F(ProgramUseTest, NotesTakeTheirFirst400Characters) {
  std::string pasted;
  for (int i = 0; i < 410; ++i) pasted.push_back(char('a' + i % 26));
  run(KeyScript()
          .keys({"Enter", "Down", "Down", "Enter"})  // Company File: the add form
          .type("Acme Tools")
          .repeat("Enter", 7)
          .type(pasted)
          .keys({"Ctrl-Enter"}));
  EXPECT_EQ(notes("COM", "COM:NAME_KEY", "COM:NAME", "Acme Tools"), pasted.substr(0, 400));
}

// Sales of one company stored as "acme tools" and "ACME TOOLS" are one
// group with one subtotal in the period report by accounts.
TEST_F(ProgramUseTest, ACompanyInTwoCasesIsOneGroup) {
  add_item("Widget");
  const int32_t day = date_to_day(3, 9, 2026);
  add_sale("acme tools", day, "Widget", 1, 10);
  add_sale("ACME TOOLS", day, "Widget", 2, 20);
  add_sale("Beta Works", day, "Widget", 1, 5);
  run(KeyScript().keys({"Enter"}).repeat("Down", 5).keys({"Enter", "Down", "Down", "Enter"}));
  const std::string printed = slurp("PRINTER.TXT");
  const std::string total = "* * *  ITEM TOTAL";
  size_t groups = 0;
  for (size_t at = printed.find(total); at != std::string::npos; at = printed.find(total, at + 1))
    ++groups;
  EXPECT_EQ(groups, 2u) << printed;
  EXPECT_NE(printed.find(row({{23, total}, {68, "       30.00"}})), std::string::npos) << printed;
}

// A refused date (there is no 31 February) shows blanks between its
// separators, on the report prompt and in the sales form.
TEST_F(ProgramUseTest, ARefusedDateShowsBlanks) {
  add_company("Acme Tools");
  struct Case {
    const char* name;
    KeyScript keys;
    const char* shown;
  } cases[] = {
      {"report prompt",
       KeyScript()
           .keys({"Enter"})
           .repeat("Down", 5)
           .keys({"Enter", "Enter"})
           .type("02/31/26")
           .keys({"Enter"}),
       "Date:    /  /  "},
      {"sales form",
       KeyScript()
           .keys({"Enter", "Enter", "Enter"})
           .type("Acme Tools")
           .keys({"Enter"})
           .type("02/31/26")
           .keys({"Enter"}),
       "Date     [   /  /  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c.keys);
    EXPECT_NE(screen().find(c.shown), std::string::npos) << screen();
  }
}

// A look-up list over the log form leaves the two corner cells of its
// shadow showing what lies beneath, as the menus do.
TEST_F(ProgramUseTest, ALookUpListLeavesItsShadowCornersUnpainted) {
  add("TYP", {{"TYP:ACTIVITY", "Meeting"}});
  const KeyScript to_type_field = KeyScript()
                                      .keys({"Enter"})
                                      .repeat("Down", 4)
                                      .keys({"Enter", "Enter", "Enter"})
                                      .type("Phone call");
  run(KeyScript(to_type_field).keys({"Enter"}));  // no such type: the list
  const auto [title_row, title_col] = screen_find("Types of Sales Activity");
  ASSERT_NE(title_row, 0) << screen();
  // The list is 15 x 29, its title at row 2, column 4.
  const int top = title_row - 1, left = title_col - 3, right = left + 28, bottom = top + 14;
  const std::pair<int, int> corners[] = {
      {top, right}, {top + 1, right}, {bottom, left}, {bottom, left + 1}};
  std::vector<std::string> shown;
  for (auto [r, c] : corners) shown.push_back(screen_cell(r, c));
  run(to_type_field);  // the same screen without the list
  std::vector<std::string> beneath;
  for (auto [r, c] : corners) beneath.push_back(screen_cell(r, c));
  EXPECT_EQ(shown, beneath) << screen();
  EXPECT_NE(beneath, std::vector<std::string>(4, " ")) << "nothing to tell the corners by";
}

}  // namespace
}  // namespace zv::test
