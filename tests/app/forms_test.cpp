// The update forms through the headless backend: the real form procedures
// with the program's globals, browse lists replaced by small look-up
// doubles that pick a record or are left without a choice.

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

// A browse list called as a look-up.  With `pick` set it reads that record
// by key and sets ACTION to 0, as Enter on a row does; otherwise it leaves
// `left_on` in the key field and ACTION as it was, as Esc does.
struct ListDouble {
  std::string key_field, file, key;
  std::string pick, left_on;
  bool clear_file = false;        // without a choice: the buffer cleared, as a refill leaves it
  std::vector<int> actions;       // ACTION at each call
  std::vector<std::string> asks;  // the key field at each call
};

class FormsTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    app::declare_globals(g);
    lists_["SHOWCOMPANY"] = {"COM:NAME", "COM", "COM:NAME_KEY", "", "", false, {}, {}};
    lists_["SHOWITEMS"] = {"ITM:DESCRIPTION", "ITM", "ITM:ITEMKEY", "", "", false, {}, {}};
    lists_["SHOW_TYPES"] = {"TYP:ACTIVITY", "TYP", "TYP:TYPEKEY", "", "", false, {}, {}};
    lists_["SHOWCONTACTS"] = {"CON:NAME", "CON", "CON:NAMEKEY", "", "", false, {}, {}};
    std::vector<ProcedureDef> procs = {{"MAIN", [] { RETURN(); }}};
    for (const ProcedureDef& d : app::procedure_defs())
      if (d.name.substr(0, 4) == "UPD_") procs.push_back(d);
    for (auto& [name, list] : lists_) {
      ListDouble* l = &list;
      procs.push_back({name, [this, l] { run_list(*l); }});
    }
    install(std::move(procs));
    for (const char* f : {"SAL", "COM", "CON", "LOG", "ITM", "TYP"}) open_or_create(op(f));
    action = app::global_var("ACTION");
    // F2 notes the screen and the window of the form beneath the cursor.
    set_function_key_hook([this](uint16_t code) {
      if (code != kKeyFBase + 2) return int(code);
      snap.clear();
      snap_attrs.clear();
      for (int r = 1; r <= 25; ++r) {
        std::string row, attrs;
        for (int c = 1; c <= 80; ++c) {
          row.push_back(char(hp->ch(r, c)));
          attrs.push_back(char(hp->attr(r, c)));
        }
        snap.push_back(row);
        snap_attrs.push_back(attrs);
      }
      ScreenContext* s = top_screen();
      top = s ? s->top : 0;
      left = s ? s->left : 0;
      return 0;
    });
  }

  void TearDown() override {
    set_function_key_hook(nullptr);
    // The forms leave nothing on the evaluation stacks.
    EXPECT_TRUE(engine().long_stack.empty());
    EXPECT_TRUE(engine().string_stack.empty());
    EXPECT_TRUE(engine().condition_stack.empty());
    const char* files[] = {"SAL", "COM", "CON", "LOG", "ITM", "TYP"};
    for (size_t i = 0; i < 6; ++i) {
      CLOSE(op(files[i]));
      for (auto& p : check_program_file(i)) ADD_FAILURE() << files[i] << ": " << p;
    }
    IntegrationTest::TearDown();
  }

  void run_list(ListDouble& l) {
    l.actions.push_back(long_of(action));
    l.asks.push_back(trimmed(op(l.key_field)));
    if (!l.pick.empty()) {
      set_text(op(l.key_field), l.pick);
      GET(op(l.file), op(l.key));
      set_long(action, 0);
    } else {
      if (l.clear_file) {
        SET(op(l.key));
        NEXT(op(l.file));
        clear_record(op(l.file));
      }
      set_text(op(l.key_field), l.left_on);
    }
    RETURN();
  }

  // Window cells of the last F2 snapshot.
  std::string at(int row, int col, int len) const {
    return snap.at(size_t(top + row - 2)).substr(size_t(left + col - 2), size_t(len));
  }

  uint8_t attr_at(int row, int col) const {
    return uint8_t(snap_attrs.at(size_t(top + row - 2)).at(size_t(left + col - 2)));
  }

  // Runs a form for a request.
  void run(std::string_view form, int request) {
    set_long(action, request);
    call(form);
    EXPECT_EQ(hp->keys_left(), 0u) << form;
  }

  void add_company(const char* name, double sales, double phone = 0) {
    clear_record(op("COM"));
    set_text(op("COM:NAME"), name);
    set_real(op("COM:SALES"), sales);
    set_real(op("COM:PHONE"), phone);
    ADD(op("COM"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  void add_item(const char* name, double qty, double amount) {
    clear_record(op("ITM"));
    set_text(op("ITM:DESCRIPTION"), name);
    for (const char* f : {"ITM:QTRPRD", "ITM:QTYTD"}) set_real(op(f), qty);
    for (const char* f : {"ITM:AMTPRD", "ITM:AMTYTD"}) set_real(op(f), amount);
    ADD(op("ITM"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  void add_type(const char* name) {
    clear_record(op("TYP"));
    set_text(op("TYP:ACTIVITY"), name);
    ADD(op("TYP"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  // Reads a record by key into its buffer; false when there is none.
  bool find(const char* file, const char* key, const char* field, const char* value) {
    clear_record(op(file));
    set_text(op(field), value);
    GET(op(file), op(key));
    return error_code() == 0;
  }
  double company_sales(const char* name) {
    EXPECT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", name)) << name;
    return real_of(op("COM:SALES"));
  }
  // The four totals of a product: period quantity and amount, year to date.
  std::vector<double> item_totals(const char* name) {
    EXPECT_TRUE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", name)) << name;
    return {real_of(op("ITM:QTRPRD")), real_of(op("ITM:AMTPRD")), real_of(op("ITM:QTYTD")),
            real_of(op("ITM:AMTYTD"))};
  }

  std::map<std::string, ListDouble> lists_;
  Operand action = kOmitted;
  std::vector<std::string> snap;
  int top = 0, left = 0;
  std::vector<std::string> snap_attrs;
};

// --- layout -----------------------------------------------------------------

struct LayoutCase {
  const char* form;
  const char* file;
  int title_row, title_col;
  const char* title;
  int label_row, label_col;
  const char* label;
  int message_row, message_col;
  uint8_t highlight;
};

TEST_F(FormsTest, EachFormShowsItsTitleLabelsAndTheRequestMessage) {
  const LayoutCase cases[] = {
      {"UPD_COMPANY", "COM", 1, 15, "Update Company Information", 10, 31, "Sales [", 3, 13, 0x1E},
      {"UPD_CONTACT", "CON", 1, 17, "[ Update Contact List ]", 9, 4, "Notes ...", 3, 13, 0x0E},
      {"UPD_SALES", "SAL", 2, 17, "[ Sales Information ]", 9, 3, "Quantity [", 4, 13, 0x3E},
      {"UPD_ITEMS", "ITM", 1, 8, "[ Update Product List ]", 12, 3, "To Date Quantity [", 3, 4,
       0x1E},
      {"UPD_LOG", "LOG", 1, 17, "[ Update Activity Log", 9, 4, "Company", 3, 14, 0x1E},
      {"UPD_TYPES", "TYP", 1, 8, "Update Sales Activity Type ]", 5, 4, "Activity [", 3, 4, 0x0E},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.form);
    clear_record(op(c.file));
    keys({"F2", "Esc"});
    run(c.form, 1);
    ASSERT_FALSE(snap.empty());
    EXPECT_EQ(at(c.title_row, c.title_col, int(strlen(c.title))), c.title);
    EXPECT_EQ(attr_at(c.title_row, c.title_col), c.highlight);
    EXPECT_EQ(at(c.label_row, c.label_col, int(strlen(c.label))), c.label);
    // From the second pass on the message matches the request, centred.
    EXPECT_EQ(at(c.message_row, c.message_col, 30), "     Record will be Added     ");
    EXPECT_EQ(long_of(action), 1);  // left without saving
    snap.clear();
  }
  for (const char* f :
       {"COM:NAME_KEY", "CON:NAMEKEY", "SAL:DATEKEY", "ITM:ITEMKEY", "LOG:LOGKEY", "TYP:TYPEKEY"})
    EXPECT_EQ(record_count(op(f)), 0) << f;
}

// --- the common pattern -------------------------------------------------------

TEST_F(FormsTest, RequiredFieldRefusesBlankAndTheTypedValueIsAdded) {
  clear_record(op("TYP"));
  keys({"Enter"});  // blank: beep, the cursor stays
  type("Phone call");
  keys({"Enter"});
  run("UPD_TYPES", 1);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(long_of(action), 0);
  EXPECT_TRUE(find("TYP", "TYP:TYPEKEY", "TYP:ACTIVITY", "PHONE CALL"));
  EXPECT_EQ(record_count(op("TYP:TYPEKEY")), 1);
}

TEST_F(FormsTest, DuplicateKeyIsRefusedWithItsMessageUntilTheValueIsChanged) {
  add_type("Phone call");
  clear_record(op("TYP"));
  type("PHONE CALL");
  keys({"Enter", "F2", "Ctrl-End"});
  type("Visit");
  keys({"Enter"});
  run("UPD_TYPES", 1);
  EXPECT_EQ(beeps(), 1);
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ(at(3, 4, 30), "    CREATES DUPLICATE KEY     ");
  EXPECT_EQ(long_of(action), 0);
  EXPECT_EQ(record_count(op("TYP:TYPEKEY")), 2);
  EXPECT_TRUE(find("TYP", "TYP:TYPEKEY", "TYP:ACTIVITY", "VISIT"));
}

TEST_F(FormsTest, ChangeKeepingItsOwnKeyIsPutAndAnotherRecordsKeyIsRefused) {
  add_company("Acme", 10);
  add_company("Beta", 20);
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "ACME"));
  set_text(op("COM:NOTES"), "Call back on Monday");
  PUT(op("COM"));
  ASSERT_EQ(error_code(), 0) << error_text();
  // Acme keeps its name, gets an address: Ctrl-Enter saves from field 3.
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "ACME"));
  keys({"Enter"});
  type("1 Main St");
  keys({"Ctrl-Enter"});
  run("UPD_COMPANY", 2);
  EXPECT_EQ(long_of(action), 0);
  EXPECT_EQ(beeps(), 0);
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "ACME"));
  EXPECT_EQ(trimmed(op("COM:ADDRESS")), "1 Main St");
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 10);
  EXPECT_EQ(text_of(op("COM:NOTES")).substr(0, 20), "Call back on Monday ");

  // Beta renamed to Acme's name: refused; Ctrl-Esc then leaves it.
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "BETA"));
  keys({"Ctrl-End"});
  type("acme");
  keys({"Enter", "Ctrl-Esc"});
  run("UPD_COMPANY", 2);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(long_of(action), 2);
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 2);
  EXPECT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "BETA"));
  EXPECT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "ACME"));
  EXPECT_EQ(trimmed(op("COM:NAME")), "Acme");
}

TEST_F(FormsTest, DeleteAsksOnlyForTheConfirmation) {
  add_item("Widget", 1, 2);
  add_item("Gear", 1, 2);
  // Esc at the confirmation leaves the record.
  ASSERT_TRUE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "WIDGET"));
  keys({"Esc"});
  run("UPD_ITEMS", 3);
  EXPECT_EQ(long_of(action), 3);
  EXPECT_EQ(record_count(op("ITM:ITEMKEY")), 2);
  // Any other key beeps; Enter deletes.
  ASSERT_TRUE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "WIDGET"));
  keys({"x", "Enter"});
  run("UPD_ITEMS", 3);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(long_of(action), 0);
  EXPECT_EQ(record_count(op("ITM:ITEMKEY")), 1);
  EXPECT_FALSE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "WIDGET"));
  EXPECT_TRUE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "GEAR"));
}

// Another clerk saved the record after this form read it: the save writes
// nothing, says so and shows the record as it is now; saved again, it
// goes through.  A record deleted meanwhile says it is not found.
TEST_F(FormsTest, ASaveOverAnotherClerksChangeWritesNothingAndShowsTheNewValues) {
  add_company("Acme", 10);
  add_company("Beta", 20);
  // The other clerk: a child writing through its own statements.
  auto other_clerk = [](const std::function<void()>& change) {
    pid_t child = ::fork();
    if (child == 0) {
      change();
      ::_exit(error_code());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "ACME"));
  ASSERT_EQ(other_clerk([&] {
              set_text(op("COM:ADDRESS"), "2 Other St");
              PUT(op("COM"));
            }),
            0);
  keys({"Enter"});
  type("1 Main St");
  keys({"Ctrl-Enter", "F2", "Ctrl-Esc"});
  run("UPD_COMPANY", 2);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(long_of(action), 2);
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ(at(3, 13, 30), "   CHANGED BY ANOTHER USER    ");
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "ACME"));
  EXPECT_EQ(trimmed(op("COM:ADDRESS")), "2 Other St");

  // Saved again once the new values are on the form: the change goes in.
  ASSERT_EQ(other_clerk([&] {
              set_text(op("COM:CITY"), "Oslo");
              PUT(op("COM"));
            }),
            0);
  keys({"Enter"});
  type("1 Main St");
  keys({"Ctrl-Enter", "Enter", "Ctrl-End"});
  type("1 Main St");
  keys({"Ctrl-Enter"});
  run("UPD_COMPANY", 2);
  EXPECT_EQ(long_of(action), 0);
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "ACME"));
  EXPECT_EQ(trimmed(op("COM:ADDRESS")), "1 Main St");
  EXPECT_EQ(trimmed(op("COM:CITY")), "Oslo");

  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "BETA"));
  ASSERT_EQ(other_clerk([&] { DELETE(op("COM")); }), 0);
  keys({"Enter"});
  type("3 Gone St");
  keys({"Ctrl-Enter", "F2", "Ctrl-Esc"});
  run("UPD_COMPANY", 2);
  EXPECT_EQ(at(3, 13, 30), "       RECORD NOT FOUND       ");
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 1);
}

TEST_F(FormsTest, FailedSaveStopsWithTheErrorTextAndStillEndsTheRequest) {
  // A delete without a current record: DELETE fails.
  clear_record(op("TYP"));
  capture_boxes(true);
  keys({"Enter", "Enter"});  // confirm; then go on at the Program Stop prompt
  run("UPD_TYPES", 3);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Program Stop"), std::string::npos) << boxes[0];
  EXPECT_EQ(long_of(action), 0);
}

// --- the sales form -------------------------------------------------------------

class SalesFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    add_item("Widget", 10, 200);
    add_company("Acme", 1000);
    add_company("Beta", 50);
  }
  // Enters a new sale of Widget to `company` on 3/15/26.
  void enter_sale(const char* company, const char* qty, const char* amount) {
    clear_record(op("SAL"));
    type(company);
    keys({"Enter"});
    type("3/15/26");
    keys({"Enter"});
    type("widget");
    keys({"Enter"});
    type(qty);
    keys({"Enter"});
    type(amount);
    keys({"Enter"});
    run("UPD_SALES", 1);
  }
  bool first_sale() {
    clear_record(op("SAL"));
    SET(op("SAL:COMSALESKEY"));
    NEXT(op("SAL"));
    return error_code() == 0;
  }
};

TEST_F(SalesFormTest, AddChangeAndDeleteCarryTheSaleIntoTheTotals) {
  set_long(app::global_var("SALE_DATE"), 0);
  enter_sale("acme", "5.", "100.");
  EXPECT_EQ(long_of(action), 0);
  EXPECT_EQ(item_totals("WIDGET"), (std::vector<double>{15, 300, 15, 300}));
  EXPECT_DOUBLE_EQ(company_sales("ACME"), 1100);
  ASSERT_TRUE(first_sale());
  EXPECT_EQ(long_of(op("SAL:DATE")), date_to_day(3, 15, 2026));
  EXPECT_EQ(text_of(op("SAL:ARP")), "N");
  EXPECT_EQ(text_of(op("SAL:INVP")), "N");
  // The next new sale is offered this sale's date.
  EXPECT_EQ(long_of(app::global_var("SALE_DATE")), date_to_day(3, 15, 2026));

  // Change to 7 units for 140.00: the difference is carried.
  ASSERT_TRUE(first_sale());
  keys({"Enter", "Enter", "Enter", "Ctrl-Home"});
  type("7.");
  keys({"Enter", "Ctrl-Home"});
  type("140.");
  keys({"Enter"});
  run("UPD_SALES", 2);
  EXPECT_EQ(long_of(action), 0);
  EXPECT_EQ(item_totals("WIDGET"), (std::vector<double>{17, 340, 17, 340}));
  EXPECT_DOUBLE_EQ(company_sales("ACME"), 1140);
  EXPECT_EQ(record_count(op("SAL:DATEKEY")), 1);

  // Delete: the stored sale is taken from its product and company, found
  // by the form itself whatever their buffers hold.
  ASSERT_TRUE(first_sale());
  clear_record(op("ITM"));
  clear_record(op("COM"));
  keys({"Enter"});
  run("UPD_SALES", 3);
  EXPECT_EQ(long_of(action), 0);
  EXPECT_EQ(item_totals("WIDGET"), (std::vector<double>{10, 200, 10, 200}));
  EXPECT_DOUBLE_EQ(company_sales("ACME"), 1000);
  EXPECT_EQ(record_count(op("SAL:DATEKEY")), 0);
}

TEST_F(SalesFormTest, NewSaleIsOfferedTheWorkingDateAndRefusesBlankNumbers) {
  set_long(app::global_var("SALE_DATE"), date_to_day(3, 9, 2026));
  clear_record(op("SAL"));
  type("acme");
  keys({"Enter", "F2", "Enter"});
  type("widget");
  keys({"Enter", "Enter"});  // quantity 0: refused
  type("2.");
  keys({"Enter", "Enter"});  // amount 0: refused
  type("9.5");
  keys({"Enter"});
  run("UPD_SALES", 1);
  EXPECT_EQ(beeps(), 2);
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ(at(7, 14, 8), " 3/09/26");
  ASSERT_TRUE(first_sale());
  EXPECT_EQ(long_of(op("SAL:DATE")), date_to_day(3, 9, 2026));
  EXPECT_DOUBLE_EQ(real_of(op("SAL:AMOUNT")), 9.5);
  EXPECT_EQ(item_totals("WIDGET"), (std::vector<double>{12, 209.5, 12, 209.5}));
}

// A sale of 5 Widget for 100 to Acme, changed to 140 and moved: the old
// quantity and amount leave the records it was counted in, the new ones go
// to the records it names now.
TEST_F(SalesFormTest, MovingASaleMovesItsTotals) {
  struct Case {
    const char* name;
    bool to_gear;  // the product moves too
    double acme, beta;
    std::vector<double> widget, gear;
  };
  const Case cases[] = {
      {"to Beta", false, 1000, 190, {15, 340, 15, 340}, {1, 2, 1, 2}},
      {"to Beta and Gear", true, 1000, 190, {10, 200, 10, 200}, {6, 142, 6, 142}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    add_item("Gear", 1, 2);
    enter_sale("acme", "5.", "100.");
    ASSERT_DOUBLE_EQ(company_sales("ACME"), 1100);
    ASSERT_TRUE(first_sale());
    keys({"Ctrl-End"});
    type("beta");
    keys({"Enter", "Enter"});
    if (c.to_gear) {
      keys({"Ctrl-End"});
      type("gear");
    }
    keys({"Enter", "Enter", "Ctrl-Home"});
    type("140.");
    keys({"Enter"});
    run("UPD_SALES", 2);
    EXPECT_DOUBLE_EQ(company_sales("ACME"), c.acme);
    EXPECT_DOUBLE_EQ(company_sales("BETA"), c.beta);
    EXPECT_EQ(item_totals("WIDGET"), c.widget);
    EXPECT_EQ(item_totals("GEAR"), c.gear);
  }
}

TEST_F(SalesFormTest, UnknownCompanyOpensTheListAsALookUp) {
  // Left without a choice: the field keeps what was typed, whatever the
  // list left in the company buffer, and the cursor; the next name is
  // found.
  ListDouble& companies = lists_["SHOWCOMPANY"];
  companies.left_on = "Zeta";
  set_long(app::global_var("SALE_DATE"), date_to_day(3, 9, 2026));
  clear_record(op("SAL"));
  type("Ac");
  keys({"Enter", "F2", "Ctrl-End"});
  type("acme");
  keys({"Enter", "Enter"});
  type("widget");
  keys({"Enter"});
  type("1.");
  keys({"Enter"});
  type("10.");
  keys({"Enter"});
  run("UPD_SALES", 1);
  EXPECT_EQ(companies.actions, (std::vector<int>{4}));
  EXPECT_EQ(companies.asks, (std::vector<std::string>{"Ac"}));
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ(at(6, 14, 6), "Ac    ");
  EXPECT_EQ(long_of(action), 0);
  EXPECT_DOUBLE_EQ(company_sales("ACME"), 1010);

  // A choice fills the field; the request is restored before the save.
  companies.pick = "Beta";
  clear_record(op("SAL"));
  type("B");
  keys({"Enter", "Enter"});
  type("widget");
  keys({"Enter"});
  type("1.");
  keys({"Enter"});
  type("10.");
  keys({"Enter"});
  run("UPD_SALES", 1);
  EXPECT_EQ(companies.actions, (std::vector<int>{4, 4}));
  EXPECT_EQ(long_of(action), 0);
  EXPECT_DOUBLE_EQ(company_sales("BETA"), 60);
  EXPECT_EQ(record_count(op("SAL:DATEKEY")), 2);
  SET(op("SAL:COMSALESKEY"));
  NEXT(op("SAL"));
  NEXT(op("SAL"));
  EXPECT_EQ(trimmed(op("SAL:COMPANY")), "Beta");
}

// A look-up left without a choice on a cleared buffer ends the Ctrl-Enter
// pass: no sale is saved, no total moves, no company is overwritten.
TEST_F(SalesFormTest, NothingIsSavedAfterAnUnchosenLookUp) {
  set_long(app::global_var("SALE_DATE"), date_to_day(3, 9, 2026));
  clear_record(op("SAL"));
  set_text(op("SAL:ITEM"), "Widget");
  set_real(op("SAL:QUANTITY"), 2);
  set_real(op("SAL:AMOUNT"), 30);
  lists_["SHOWCOMPANY"].left_on = "";
  lists_["SHOWCOMPANY"].clear_file = true;
  type("Nobody");
  keys({"Ctrl-Enter", "Ctrl-Esc"});
  run("UPD_SALES", 1);
  EXPECT_EQ(lists_["SHOWCOMPANY"].actions, (std::vector<int>{4}));
  EXPECT_EQ(long_of(action), 1);
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 2);
  EXPECT_DOUBLE_EQ(company_sales("BETA"), 50);
  EXPECT_DOUBLE_EQ(company_sales("ACME"), 1000);
  EXPECT_EQ(item_totals("WIDGET"), (std::vector<double>{10, 200, 10, 200}));
  EXPECT_FALSE(first_sale());
}

// A company reset followed by the delete of an older sale leaves the company
// below zero; the form shows the sign and a change keeps it.
TEST_F(SalesFormTest, NegativeTotalsKeepTheirSignThroughAChange) {
  add_company("Gamma", -40);
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "GAMMA"));
  keys({"F2", "Ctrl-Enter"});
  run("UPD_COMPANY", 2);
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ(at(10, 39, 13), "       -40.00");
  EXPECT_EQ(long_of(action), 0);
  EXPECT_DOUBLE_EQ(company_sales("GAMMA"), -40);

  ASSERT_TRUE(find("ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "WIDGET"));
  for (const char* f : {"ITM:QTRPRD", "ITM:QTYTD"}) set_real(op(f), -3);
  for (const char* f : {"ITM:AMTPRD", "ITM:AMTYTD"}) set_real(op(f), -60);
  PUT(op("ITM"));
  ASSERT_EQ(error_code(), 0) << error_text();
  keys({"Ctrl-Enter"});
  run("UPD_ITEMS", 2);
  EXPECT_EQ(item_totals("WIDGET"), (std::vector<double>{-3, -60, -3, -60}));
}

// --- contacts and the log ---------------------------------------------------------

TEST_F(FormsTest, ContactTakesTheWorkPhoneOfItsCompany) {
  add_company("Acme", 0, 2125551234);
  clear_record(op("CON"));
  type("Joe");
  keys({"Enter"});
  type("acme");
  keys({"Enter", "F2", "Enter", "Ctrl-PgDn", "Enter"});
  run("UPD_CONTACT", 1);
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ(at(7, 14, 13), "(212)555-1234");
  EXPECT_EQ(long_of(action), 0);
  ASSERT_TRUE(find("CON", "CON:NAMEKEY", "CON:NAME", "JOE"));
  EXPECT_DOUBLE_EQ(real_of(op("CON:WORK_PHONE")), 2125551234.0);
}

// Ctrl-Enter from the name runs the company look-up in the same pass as the
// save: the work phone saved is that of the contact's company, not of the
// company left in the buffer before the form opened.
TEST_F(FormsTest, CtrlEnterSavesTheWorkPhoneOfTheLookedUpCompany) {
  add_company("Acme", 0, 1115550000);
  add_company("Beta", 0, 2225550000);
  clear_record(op("CON"));
  set_text(op("CON:NAME"), "Joe");
  set_text(op("CON:COMPANY"), "Acme");
  set_real(op("CON:WORK_PHONE"), 1115550000);
  ADD(op("CON"));
  ASSERT_EQ(error_code(), 0) << error_text();
  ASSERT_TRUE(find("COM", "COM:NAME_KEY", "COM:NAME", "BETA"));
  ASSERT_TRUE(find("CON", "CON:NAMEKEY", "CON:NAME", "JOE"));
  keys({"Ctrl-Enter"});
  run("UPD_CONTACT", 2);
  EXPECT_EQ(long_of(action), 0);
  EXPECT_TRUE(lists_["SHOWCOMPANY"].actions.empty());
  ASSERT_TRUE(find("CON", "CON:NAMEKEY", "CON:NAME", "JOE"));
  EXPECT_DOUBLE_EQ(real_of(op("CON:WORK_PHONE")), 1115550000.0);
}

TEST_F(FormsTest, CtrlEnterSavesNothingWhileTheLookUpIsLeftWithoutAChoice) {
  clear_record(op("CON"));
  clear_record(op("COM"));
  type("Joe");
  keys({"Enter"});
  type("Nobody");
  keys({"Ctrl-Enter", "F2", "Ctrl-Esc"});
  run("UPD_CONTACT", 1);
  EXPECT_EQ(lists_["SHOWCOMPANY"].actions, (std::vector<int>{4}));
  EXPECT_EQ(long_of(action), 1);
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ(at(6, 14, 7), "Nobody ");
  EXPECT_FALSE(find("CON", "CON:NAMEKEY", "CON:NAME", "JOE"));
}

TEST_F(FormsTest, NewLogEntryIsOfferedTodayAndTheClockAndTakesTheContactsCompany) {
  add_type("Call");
  clear_record(op("CON"));
  set_text(op("CON:NAME"), "Joe");
  set_text(op("CON:COMPANY"), "Acme");
  ADD(op("CON"));
  ASSERT_EQ(error_code(), 0) << error_text();
  clear_record(op("CON"));
  clear_record(op("LOG"));
  keys({"F2", "Enter", "Enter"});
  type("call");
  keys({"Enter"});
  type("joe");
  keys({"Enter", "Ctrl-PgDn", "Enter"});
  run("UPD_LOG", 1);
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ(at(5, 14, 8), " 3/09/26");
  EXPECT_EQ(at(6, 14, 5), "14:05");
  EXPECT_EQ(long_of(action), 0);
  EXPECT_TRUE(lists_["SHOW_TYPES"].actions.empty());
  SET(op("LOG:LOGKEY"));
  NEXT(op("LOG"));
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(long_of(op("LOG:DATE")), date_to_day(3, 9, 2026));
  EXPECT_EQ(long_of(op("LOG:TIME")), time_to_value(14, 5, 0, 0));
  EXPECT_EQ(trimmed(op("LOG:TYPE")), "call");
  EXPECT_EQ(trimmed(op("LOG:COMPANY")), "Acme");
}

}  // namespace
}  // namespace zv::test
