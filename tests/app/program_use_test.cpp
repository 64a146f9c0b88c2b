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
#include "tests/app/integration_fixture.h"
#include "tests/app/printed_rows.h"
#include "tests/app/program_runner.h"

namespace zv::test {
namespace {

constexpr const char* kFiles[] = {"SAL", "COM", "CON", "LOG", "ITM", "TYP"};

class ProgramUseTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    g = DeclBuilder{DeclBuilder::kGlobalTable};
    app::install_application(g);
    for (const char* f : kFiles) open_or_create(op(f));
  }

  void TearDown() override {
    for (size_t i = 0; i < 6; ++i) {
      CLOSE(op(kFiles[i]));
      for (const auto& p : check_program_file(i)) ADD_FAILURE() << kFiles[i] << ": " << p;
    }
    IntegrationTest::TearDown();
  }

  // Runs the program on the folder with `keys`; the files are closed while
  // it runs and open again afterwards.  The keys start on the title screen
  // and end wherever the test has seen enough: the program then ends at
  // its next key wait.
  void run(const KeyScript& keys) {
    for (const char* f : kFiles) CLOSE(op(f));
    EXPECT_EQ(run_in(dir_, path("screen.txt").string(), keys), 255) << keys.text();
    for (const char* f : kFiles) {
      OPEN(op(f));
      ASSERT_EQ(error_code(), 0) << f << " " << error_text();
    }
  }
  std::string screen() const { return slurp("screen.txt"); }
  // The character at a 1-based row and column of the last screen (UTF-8).
  std::string screen_cell(int row, int col) const {
    std::istringstream lines(screen());
    std::string line;
    for (int r = 0; r < row; ++r) std::getline(lines, line);
    size_t at = 0;
    auto next = [&] {
      size_t n = 1;
      while (at + n < line.size() && (uint8_t(line[at + n]) & 0xC0) == 0x80) ++n;
      return n;
    };
    for (int c = 1; c < col && at < line.size(); ++c) at += next();
    return at < line.size() ? line.substr(at, next()) : "";
  }
  // The 1-based row and column of `text` on the last screen (0, 0: none).
  std::pair<int, int> screen_find(const std::string& text) const {
    std::istringstream lines(screen());
    std::string line;
    for (int r = 1; std::getline(lines, line); ++r) {
      const size_t at = line.find(text);
      if (at == std::string::npos) continue;
      int col = 1;
      for (size_t i = 0; i < at; ++i)
        if ((uint8_t(line[i]) & 0xC0) != 0x80) ++col;
      return {r, col};
    }
    return {0, 0};
  }

  // Empty files again, for the next case of a table.
  void fresh_files() {
    for (const char* f : kFiles) CLOSE(op(f));
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove(e.path());
    for (const char* f : kFiles) open_or_create(op(f));
  }

  // --- records written before the run -----------------------------------
  void add(const char* file, std::initializer_list<std::pair<const char*, std::string>> texts,
           std::initializer_list<std::pair<const char*, double>> numbers = {}) {
    clear_record(op(file));
    for (const auto& [field, text] : texts) set_text(op(field), text);
    for (const auto& [field, number] : numbers) set_real(op(field), number);
    ADD(op(file));
    ASSERT_EQ(error_code(), 0) << file << " " << error_text();
  }
  void add_company(const std::string& name, const std::string& notes = "", double sales = 0) {
    add("COM", {{"COM:NAME", name}, {"COM:NOTES", notes}}, {{"COM:SALES", sales}});
  }
  void add_contact(const std::string& name, const std::string& company,
                   const std::string& notes = "") {
    add("CON", {{"CON:NAME", name}, {"CON:COMPANY", company}, {"CON:NOTES", notes}});
  }
  void add_item(const std::string& name, double quantity = 0, double amount = 0) {
    add("ITM", {{"ITM:DESCRIPTION", name}, {"ITM:UNIT", "EA"}},
        {{"ITM:QTRPRD", quantity},
         {"ITM:AMTPRD", amount},
         {"ITM:QTYTD", quantity},
         {"ITM:AMTYTD", amount}});
  }
  void add_sale(const std::string& company, int32_t date, const std::string& item, double quantity,
                double amount) {
    add("SAL", {{"SAL:COMPANY", company}, {"SAL:ITEM", item}, {"SAL:ARP", "N"}, {"SAL:INVP", "N"}},
        {{"SAL:DATE", date}, {"SAL:QUANTITY", quantity}, {"SAL:AMOUNT", amount}});
  }

  // --- records read after the run -----------------------------------------
  // Reads the record of `file` whose `field` holds `value` by `key`; false
  // when there is none.
  bool find(const char* file, const char* key, const char* field, const std::string& value) {
    clear_record(op(file));
    set_text(op(field), value);
    GET(op(file), op(key));
    return error_code() == 0;
  }
  // The memo of the record found, trailing blanks dropped.
  std::string notes(const char* file, const char* key, const char* field,
                    const std::string& value) {
    EXPECT_TRUE(find(file, key, field, value)) << value << "\n" << screen();
    std::string memo = text_of(op((std::string(file) + ":NOTES").c_str()));
    while (!memo.empty() && memo.back() == ' ') memo.pop_back();
    return memo;
  }
  // Every record of `file` in the order of `key`, as the texts of `fields`.
  std::vector<std::vector<std::string>> records(const char* file, const char* key,
                                                std::initializer_list<const char*> fields) {
    std::vector<std::vector<std::string>> all;
    SET(op(key));
    while (!file_eof(op(file))) {
      NEXT(op(file));
      std::vector<std::string> r;
      for (const char* f : fields) r.push_back(trimmed(op(f)));
      all.push_back(r);
    }
    return all;
  }
};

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
