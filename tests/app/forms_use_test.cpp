// The update forms through the real program: what a look-up left without a
// choice, a record opened and saved unchanged, or a picked record leaves in
// the fields and the files.
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "tests/app/program_use_fixture.h"

namespace zv::test {
namespace {

using Records = std::vector<std::vector<std::string>>;

class FormsUseTest : public ProgramUseTest {
 protected:
  // The sales add form (Record Sales, Sales by Company on an empty sales
  // file), the contact add form (Ins in the contact list) and the log add
  // form (Log Activities on an empty log), each with the cursor in its
  // look-up field.
  static KeyScript sales_company() { return KeyScript().keys({"Enter", "Enter", "Enter"}); }
  static KeyScript contact_company() {
    return KeyScript().keys({"Enter", "Down", "Enter", "Ins"}).type("Bob Ray").keys({"Enter"});
  }
  static KeyScript log_contact() {
    return KeyScript()
        .keys({"Enter"})
        .repeat("Down", 4)
        .keys({"Enter", "Enter", "Enter"})
        .type("Phone call")
        .keys({"Enter"});
  }

  void add_people() {
    add_company("Acme Widgets");
    add_company("Lakeside Cabins");
    add_company("Quartz Supply");
    add_contact("Ann Lee", "Acme Widgets");
    add_contact("Lara Moss", "Lakeside Cabins");
    add("TYP", {{"TYP:ACTIVITY", "Phone call"}});
    add_item("Widget", 10, 200);
  }

  // Whether the last screen holds `text` on the row of `label`.
  bool shows_on_row(const std::string& label, const std::string& text) const {
    std::istringstream lines(screen());
    std::string line;
    while (std::getline(lines, line)) {
      const size_t at = line.find(label);
      if (at != std::string::npos && line.find(text, at + label.size()) != std::string::npos)
        return true;
    }
    return false;
  }
};

// A name that finds no record opens the other file's list near the nearest
// one.  Left with Esc or Ctrl-Esc, nothing is picked: the field keeps what
// was typed, and neither Enter nor Ctrl-Enter saves until it names a record.
TEST_F(FormsUseTest, ALookUpLeftWithoutAChoiceKeepsWhatWasTyped) {
  struct Form {
    const char* name;
    KeyScript to_field;
    const char* label;  // of the look-up field on the form
    const char* file;
    const char* key;
  };
  const Form forms[] = {
      {"sales company", sales_company(), "Company  [", "SAL", "SAL:COMSALESKEY"},
      {"contact company", contact_company(), "Company [", "CON", "CON:NAMEKEY"},
      {"log contact", log_contact(), "Contact", "LOG", "LOG:LOGKEY"},
  };
  struct Leave {
    const char* name;
    std::initializer_list<std::string_view> keys;
  };
  const Leave leaves[] = {
      {"Enter, Esc, Enter, Esc", {"Enter", "Esc", "Enter", "Esc"}},
      {"Ctrl-Enter, Esc", {"Ctrl-Enter", "Esc"}},
      {"Enter, Ctrl-Esc, Ctrl-Enter, Ctrl-Esc", {"Enter", "Ctrl-Esc", "Ctrl-Enter", "Ctrl-Esc"}},
  };
  for (const Form& form : forms) {
    for (const Leave& leave : leaves) {
      SCOPED_TRACE(std::string(form.name) + ": " + leave.name);
      fresh_files();
      add_people();
      const int32_t before = record_count(op(form.key));
      run(KeyScript(form.to_field).type("Kz").keys(leave.keys));
      EXPECT_TRUE(shows_on_row(form.label, "Kz ")) << screen();
      EXPECT_EQ(screen().find("Lakeside Cabins"), std::string::npos) << screen();
      EXPECT_EQ(record_count(op(form.key)), before) << screen();
    }
  }
  // No company counts a sale.
  EXPECT_EQ(records("COM", "COM:NAME_KEY", {"COM:SALES"}), (Records{{"0"}, {"0"}, {"0"}}));
}

// A record added inside the look-up is picked: Enter on it picks it (it does
// not open its change form), and so does leaving the list with Esc or
// Ctrl-Esc.  F1 in the list changes nothing of that: Enter still picks.
TEST_F(FormsUseTest, ALookUpPicksTheRecordAddedInItAndStaysALookUpAfterHelp) {
  struct Case {
    const char* name;
    const char* typed;
    KeyScript in_list;
    const char* picked;
  };
  const KeyScript add_kz = KeyScript().keys({"Ins"}).type("Kz Corp").keys({"Ctrl-Enter"});
  const Case cases[] = {
      {"added, Enter", "Kz", KeyScript(add_kz).keys({"Enter"}), "Kz Corp"},
      {"added, Esc", "Kz", KeyScript(add_kz).keys({"Esc"}), "Kz Corp"},
      {"added, Ctrl-Esc", "Kz", KeyScript(add_kz).keys({"Ctrl-Esc"}), "Kz Corp"},
      {"help, Enter", "Qq", KeyScript().keys({"F1", "Enter", "Enter"}), "Quartz Supply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_files();
    add_people();
    run(KeyScript(sales_company())
            .type(c.typed)
            .keys({"Enter"})
            .then(c.in_list)
            .keys({"Enter"})  // the date offered
            .type("Widget")
            .keys({"Enter", "Ins"})
            .type("2")
            .keys({"Enter"})
            .type("40")
            .keys({"Enter"}));
    EXPECT_EQ(records("SAL", "SAL:COMSALESKEY", {"SAL:COMPANY", "SAL:AMOUNT"}),
              (Records{{c.picked, "40"}}))
        << screen();
    ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", c.picked));
    EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 40);
  }
}

// The display fields of the contact form (the work phone) and the log form
// (the company) show the record's own value, and a save stores it, until
// the user names another company or contact in the form: then they follow
// that record.  Two contacts are named John Smith; the log entry is the Beta
// Corp one's, and Ann Lee's work phone is not her company's phone of today.
TEST_F(FormsUseTest, DisplayFieldsShowTheRecordsOwnValueUntilAnotherIsNamed) {
  const KeyScript open_contact = KeyScript().keys({"Enter", "Down", "Enter", "Enter"});
  const KeyScript open_log = KeyScript().keys({"Enter"}).repeat("Down", 4).keys({"Enter", "Enter"});
  struct Case {
    const char* name;
    KeyScript keys;
    const char* shown;  // on the form before its save, on the row of the label
    const char* label;
    const char* file;
    const char* key;
    const char* field;
    const char* value;  // of the record
    const char* stored;
  };
  const Case cases[] = {
      {"contact untouched", KeyScript(open_contact), "(111)555-0000", "Phone", "CON", "CON:NAMEKEY",
       "CON:NAME", "Ann Lee", "1115550000"},
      {"contact, another company typed",
       KeyScript(open_contact).keys({"Enter", "Ctrl-End"}).type("Beta Corp").keys({"Enter"}),
       "(222)555-0000", "Phone", "CON", "CON:NAMEKEY", "CON:NAME", "Ann Lee", "2225550000"},
      {"contact, another company picked in the list",
       KeyScript(open_contact).keys({"Enter", "Ctrl-End"}).type("Bz").keys({"Enter", "Enter"}),
       "(222)555-0000", "Phone", "CON", "CON:NAMEKEY", "CON:NAME", "Ann Lee", "2225550000"},
      {"log untouched", KeyScript(open_log), "Beta Corp", "Company", "LOG", "LOG:LOGKEY",
       "LOG:TYPE", "Phone call", "Beta Corp"},
      {"log, another contact typed",
       KeyScript(open_log).repeat("Enter", 3).keys({"Ctrl-End"}).type("Ann Lee").keys({"Enter"}),
       "Acme Widgets", "Company", "LOG", "LOG:LOGKEY", "LOG:TYPE", "Phone call", "Acme Widgets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_files();
    add("COM", {{"COM:NAME", "Acme Widgets"}}, {{"COM:PHONE", 3335550000}});
    add("COM", {{"COM:NAME", "Beta Corp"}}, {{"COM:PHONE", 2225550000}});
    add("CON", {{"CON:NAME", "Ann Lee"}, {"CON:COMPANY", "Acme Widgets"}},
        {{"CON:WORK_PHONE", 1115550000}});
    add_contact("John Smith", "Acme Widgets");
    add_contact("John Smith", "Beta Corp");
    add("TYP", {{"TYP:ACTIVITY", "Phone call"}});
    add("LOG",
        {{"LOG:TYPE", "Phone call"}, {"LOG:CONTACT", "John Smith"}, {"LOG:COMPANY", "Beta Corp"}},
        {{"LOG:DATE", date_to_day(3, 2, 2026)}, {"LOG:TIME", time_to_value(9, 30, 0, 0)}});
    run(c.keys);
    EXPECT_TRUE(shows_on_row(c.label, c.shown)) << screen();
    run(KeyScript(c.keys).keys({"Ctrl-Enter"}));
    const char* echo = std::string(c.file) == "CON" ? "CON:WORK_PHONE" : "LOG:COMPANY";
    std::vector<std::string> stored;
    for (const auto& r : records(c.file, c.key, {c.field, echo}))
      if (r[0] == c.value) stored.push_back(r[1]);
    EXPECT_EQ(stored, std::vector<std::string>{c.stored}) << screen();
  }
}

// What a field shows after a value is typed or when the record is opened:
// a negative price its minus sign, a refused time blanks between its
// separators (not a time of 0:00 that looks taken).
TEST_F(FormsUseTest, AFieldShowsTheSignOfAPriceAndBlanksForARefusedTime) {
  const KeyScript products = KeyScript().keys({"Enter", "Down", "Down", "Down", "Enter"});
  struct Case {
    const char* name;
    double price;  // of the product Widget, none when 0
    KeyScript keys;
    const char* label;
    const char* shown;
  };
  const Case cases[] = {
      {"price typed", 0,
       KeyScript(products).type("Widget").keys({"Enter", "Enter", "Ins"}).type("12.5-"), "Price",
       "   -12.500"},
      {"price opened", -12.5, KeyScript(products).keys({"Enter"}), "Price", "   -12.500"},
      {"time refused", 0,
       KeyScript()
           .keys({"Enter"})
           .repeat("Down", 4)
           .keys({"Enter", "Enter"})
           .type("25:61")
           .keys({"Enter"}),
       "Time", "       :  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_files();
    if (c.price != 0) add("ITM", {{"ITM:DESCRIPTION", "Widget"}}, {{"ITM:PRICE", c.price}});
    run(c.keys);
    EXPECT_TRUE(shows_on_row(c.label, c.shown)) << screen();
  }
  run(KeyScript(cases[0].keys).keys({"Ctrl-Enter"}));
  ASSERT_TRUE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "Widget"));
  EXPECT_DOUBLE_EQ(real_of(op("ITM:PRICE")), -12.5);
}

// Totals too wide for their fields show stars; passing them with Enter
// keeps them, typing into one stores what was typed.
TEST_F(FormsUseTest, ATotalTooWideForItsFieldSurvivesAnUntouchedSave) {
  const KeyScript open = KeyScript().keys({"Enter", "Down", "Down", "Down", "Enter", "Enter"});
  struct Case {
    const char* name;
    KeyScript keys;
    std::vector<double> totals;  // period quantity and amount, to date
  };
  const Case cases[] = {
      {"untouched", KeyScript(open).repeat("Enter", 7), {1500000, 100000000, 1500000000, 50}},
      {"period quantity typed",
       KeyScript(open).repeat("Enter", 3).keys({"Ins"}).type("5").repeat("Enter", 4),
       {5, 100000000, 1500000000, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_files();
    add("ITM", {{"ITM:DESCRIPTION", "Widget"}},
        {{"ITM:QTRPRD", 1500000},
         {"ITM:AMTPRD", 100000000},
         {"ITM:QTYTD", 1500000000},
         {"ITM:AMTYTD", 50}});
    run(KeyScript(open).repeat("Enter", 3));
    EXPECT_TRUE(shows_on_row("Period Quantity", "**********")) << screen();
    run(c.keys);
    ASSERT_TRUE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "Widget"));
    EXPECT_EQ((std::vector<double>{real_of(op("ITM:QTRPRD")), real_of(op("ITM:AMTPRD")),
                                   real_of(op("ITM:QTYTD")), real_of(op("ITM:AMTYTD"))}),
              c.totals)
        << screen();
  }
}

// A new sale is offered today's date, then the date of the last sale added;
// the date a daily report was printed for never reaches it.
TEST_F(FormsUseTest, ANewSaleIsOfferedTheLastSalesDateNotAReportsDate) {
  const std::time_t now = std::time(nullptr);
  char today[16];
  std::strftime(today, sizeof today, "%m/%d/%y", std::localtime(&now));
  if (today[0] == '0') today[0] = ' ';
  const KeyScript report_then_new_sale = KeyScript()
                                             .repeat("Down", 5)
                                             .keys({"Enter", "Enter"})  // Day Sales by Products
                                             .type("12/01/25")
                                             .keys({"Enter", "Esc", "Esc"})
                                             .repeat("Up", 5)
                                             .keys({"Enter", "Enter"});  // Sales by Company
  const KeyScript sale_of_february = KeyScript()
                                         .keys({"Enter", "Enter"})
                                         .type("Acme Tools")
                                         .keys({"Enter"})
                                         .type("02/14/26")
                                         .keys({"Enter"})
                                         .type("Widget")
                                         .keys({"Enter", "Ins"})
                                         .type("1")
                                         .keys({"Enter"})
                                         .type("10")
                                         .keys({"Enter", "Esc", "Esc"});
  struct Case {
    const char* name;
    KeyScript keys;
    std::string offered;
  };
  const Case cases[] = {
      {"no sale added yet", KeyScript().keys({"Enter"}).then(report_then_new_sale), today},
      {"a sale added",
       KeyScript().keys({"Enter"}).then(sale_of_february).then(report_then_new_sale).keys({"Ins"}),
       " 2/14/26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_files();
    add_company("Acme Tools");
    add_item("Widget");
    run(c.keys);
    EXPECT_NE(slurp("PRINTER.TXT").find("PRODUCT SALES FOR 12/01/25"), std::string::npos);
    EXPECT_TRUE(shows_on_row("Date     [", " " + c.offered)) << screen();
  }
}

// A reset answered "Y" leaves the next confirmation on "N": a single Enter
// on Period Sales then deletes nothing.
TEST_F(FormsUseTest, AResetConfirmationAlwaysOpensOnNo) {
  add_company("Acme Tools", "", 500);
  add_item("Widget", 1, 10);
  add_sale("Acme Tools", date_to_day(3, 2, 2026), "Widget", 1, 10);
  run(KeyScript()
          .keys({"Enter"})
          .repeat("Down", 7)
          .keys({"Enter", "Down", "Down", "Enter", "Right", "Enter"})  // Company Sales: Y
          .keys({"Up", "Up", "Enter", "Enter"}));                      // Period Sales: Enter
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "Acme Tools"));
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 0) << screen();
  EXPECT_EQ(record_count(op("SAL:COMSALESKEY")), 1) << screen();
}

// A minus typed before the digits of a zero number makes it negative and
// shows at once; typed after the digits, or on a value the field already
// holds, it makes the number negative and completes the field.
TEST_F(FormsUseTest, AMinusTypedFirstStartsANegativeNumber) {
  struct Case {
    const char* name;
    KeyScript quantity, amount;  // typed into the sales form's fields
    double stored_quantity, stored_amount;
  };
  const Case cases[] = {
      {"from the left", KeyScript().type("-2.").keys({"Enter"}), KeyScript().type("-20."), -2, -20},
      {"from the right", KeyScript().keys({"Ins"}).type("-2").keys({"Enter"}),
       KeyScript().type("-20").keys({"KP-Minus"}), -2, -20},
      {"after the digits", KeyScript().type("2.-"), KeyScript().type("20.-"), -2, -20},
      {"a second minus takes it back", KeyScript().type("--2.").keys({"Enter"}),
       KeyScript().type("20."), 2, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_files();
    add_people();
    run(KeyScript(sales_company())
            .type("Acme Widgets")
            .keys({"Enter", "Enter"})
            .type("Widget")
            .keys({"Enter"})
            .then(c.quantity)
            .then(c.amount)
            .keys({"Ctrl-Enter"}));
    const Records sales = records("SAL", "SAL:COMSALESKEY", {"SAL:COMPANY"});
    ASSERT_EQ(sales, (Records{{"Acme Widgets"}})) << screen();
    EXPECT_DOUBLE_EQ(real_of(op("SAL:QUANTITY")), c.stored_quantity) << screen();
    EXPECT_DOUBLE_EQ(real_of(op("SAL:AMOUNT")), c.stored_amount) << screen();
  }
  // The sign shows as soon as it is typed, then with the digits.
  fresh_files();
  add_people();
  const KeyScript to_quantity = KeyScript(sales_company())
                                    .type("Acme Widgets")
                                    .keys({"Enter", "Enter"})
                                    .type("Widget")
                                    .keys({"Enter"});
  // From the left the first digit goes one place in, the sign taking the
  // place before it, so that the number fits its field as it is typed.
  const std::pair<const char*, const char*> shown[] = {
      {"-", "    -0.000"}, {"-2", "-20000.000"}, {"-2.", "    -2.000"}, {"--", "     0.000"}};
  for (const auto& [typed, field] : shown) {
    SCOPED_TRACE(typed);
    run(KeyScript(to_quantity).type(typed));
    EXPECT_TRUE(shows_on_row("Quantity [", field)) << screen();
  }
}

// Notes typed line after line into a full notes area: what does not fit is
// refused, nothing typed before it is overwritten, and Enter twice on the
// last line still leaves the notes.
TEST_F(FormsUseTest, AFullNotesAreaRefusesWhatDoesNotFit) {
  // Line n of 47 characters: one line of the area and 7 of the next.
  auto line = [](int n) {
    std::string text = "line " + std::to_string(n) + " ";
    text.resize(47, char('a' + n));
    return text;
  };
  std::string five_lines;  // lines 1 to 5, each on two lines of 40
  for (int n = 1; n <= 5; ++n) {
    std::string laid_out = line(n);
    laid_out.resize(80, ' ');
    five_lines += laid_out;
  }
  while (five_lines.back() == ' ') five_lines.pop_back();
  const KeyScript to_notes =
      KeyScript().keys({"Enter", "Down", "Down", "Enter"}).type("Acme").repeat("Enter", 7);
  auto typed = [&](int lines) {
    KeyScript keys(to_notes);
    for (int n = 1; n <= lines; ++n) keys.type(line(n)).keys({"Enter"});
    return keys;
  };
  struct Case {
    const char* name;
    KeyScript keys;
  };
  const Case cases[] = {
      {"twelve lines typed, then saved", typed(12).keys({"Ctrl-Enter"})},
      {"five lines typed, Enter twice leaves", typed(5).keys({"Enter", "Enter"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_files();
    run(c.keys);
    EXPECT_EQ(notes("COM", "COM:NAME_KEY", "COM:NAME", "Acme"), five_lines) << screen();
  }
  // What the area shows is what is stored: line 5's end on its last line.
  fresh_files();
  run(typed(12));
  const auto [row, col] = screen_find("line 5 ");
  std::string last_line;
  for (int k = 0; k < 40; ++k) last_line += screen_cell(row + 1, col + k);
  std::string tail = line(5).substr(40);
  tail.resize(40, ' ');
  EXPECT_EQ(last_line, tail) << screen();
}

}  // namespace
}  // namespace zv::test
