// The sales resets of the real program: the three confirmation screens
// driven with scripted keys, and what each worker leaves in the sales,
// product and company files.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/clear.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/screen.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

struct Item {
  std::string description;
  double qtr_prd, amt_prd, qty_ytd, amt_ytd;
  bool operator==(const Item&) const = default;
};
struct Company {
  std::string name, city;
  double sales;
  bool operator==(const Company&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Item& i) {
  return os << i.description << " " << i.qtr_prd << "/" << i.amt_prd << "/" << i.qty_ytd << "/"
            << i.amt_ytd;
}
std::ostream& operator<<(std::ostream& os, const Company& c) {
  return os << c.name << " " << c.city << " " << c.sales;
}

const std::vector<Item> kItems = {
    {"Widget", 3, 30, 10, 100},
    {"Gadget", 5, 52.5, 12, 126},
    {"Bolt", 0, 0, 40, 8},
};
const std::vector<Company> kCompanies = {
    {"Acme Trading", "Boston", 82.5},
    {"Beta Works", "Denver", 1250},
};

class ResetsTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    g = DeclBuilder{DeclBuilder::kGlobalTable};
    app::install_application(g);
    for (const char* f : {"SAL", "COM", "CON", "LOG", "ITM", "TYP"}) open_or_create(op(f));
  }

  void TearDown() override {
    set_help_key_hook(nullptr);
    IntegrationTest::TearDown();
  }

  static Operand global(std::string_view name) { return app::global_var(name); }

  void add_sale(const std::string& company, int32_t date, const std::string& item, double qty,
                double amount) {
    clear_record(op("SAL:RECORD"));
    set_text(op("SAL:COMPANY"), company);
    set_long(op("SAL:DATE"), date);
    set_text(op("SAL:ITEM"), item);
    set_real(op("SAL:QUANTITY"), qty);
    set_real(op("SAL:AMOUNT"), amount);
    ADD(op("SAL"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }

  // Sales of two companies and three products over a few days, and the
  // products and companies with their totals.
  void fill_files() {
    add_sales();
    add_products_and_companies();
  }
  void add_sales() {
    add_sale("Beta Works", 46000, "Widget", 3, 30);
    add_sale("Acme Trading", 46001, "Gadget", 5, 52.5);
    add_sale("Beta Works", 45999, "Gadget", 1, 10.5);
    add_sale("Acme Trading", 46000, "Widget", 2, 20);
  }
  void add_products_and_companies() {
    for (const Item& i : kItems) {
      clear_record(op("ITM:RECORD"));
      set_text(op("ITM:DESCRIPTION"), i.description);
      set_text(op("ITM:UNIT"), "EA");
      set_real(op("ITM:PRICE"), 9.75);
      set_real(op("ITM:QTRPRD"), i.qtr_prd);
      set_real(op("ITM:AMTPRD"), i.amt_prd);
      set_real(op("ITM:QTYTD"), i.qty_ytd);
      set_real(op("ITM:AMTYTD"), i.amt_ytd);
      ADD(op("ITM"));
      ASSERT_EQ(error_code(), 0) << error_text();
    }
    for (const Company& c : kCompanies) {
      clear_record(op("COM:RECORD"));
      set_text(op("COM:NAME"), c.name);
      set_text(op("COM:CITY"), c.city);
      set_real(op("COM:SALES"), c.sales);
      ADD(op("COM"));
      ASSERT_EQ(error_code(), 0) << error_text();
    }
  }

  // The files as the program reads them, in key order.
  std::map<std::string, Item> items() {
    std::map<std::string, Item> all;
    SET(op("ITM:ITEMKEY"));
    while (!file_eof(op("ITM"))) {
      NEXT(op("ITM"));
      Item i{trimmed(op("ITM:DESCRIPTION")), real_of(op("ITM:QTRPRD")), real_of(op("ITM:AMTPRD")),
             real_of(op("ITM:QTYTD")), real_of(op("ITM:AMTYTD"))};
      all[i.description] = i;
    }
    return all;
  }
  std::map<std::string, Company> companies() {
    std::map<std::string, Company> all;
    SET(op("COM:NAME_KEY"));
    while (!file_eof(op("COM"))) {
      NEXT(op("COM"));
      Company c{trimmed(op("COM:NAME")), trimmed(op("COM:CITY")), real_of(op("COM:SALES"))};
      all[c.name] = c;
    }
    return all;
  }
  static std::map<std::string, Item> items_as(std::vector<Item> list) {
    std::map<std::string, Item> all;
    for (const Item& i : list) all[i.description] = i;
    return all;
  }
  static std::map<std::string, Company> companies_as(std::vector<Company> list) {
    std::map<std::string, Company> all;
    for (const Company& c : list) all[c.name] = c;
    return all;
  }

  std::map<std::string, std::string> file_bytes() const {
    std::map<std::string, std::string> all;
    for (const char* name : {"SALES.DAT", "SALES.K01", "SALES.K02", "SALES.K03", "SALEITEM.DAT",
                             "SALEITEM.K01", "COMPANY.DAT", "COMPANY.K01", "COMPANY.MEM"})
      all[name] = slurp(name);
    return all;
  }

  void expect_files_sound() {
    for (size_t i = 0; i < 6; ++i)
      for (const auto& p : check_program_file(i))
        ADD_FAILURE() << app::file_descriptions()[i].dos_name << ": " << p;
  }

  // F1 notes the screen and the window's place, and is consumed.
  void snapshot_on_f1() {
    set_help_key_hook([this](uint16_t) {
      ScreenContext* s = top_screen();
      Shot shot;
      shot.text = hp->screen_text();
      if (s) {
        shot.top = s->top;
        shot.left = s->left;
        shot.height = s->height;
        shot.width = s->width;
      }
      for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
          shot.chars.push_back(char(hp->ch(r, c)));
          shot.attrs.push_back(hp->attr(r, c));
        }
      shots.push_back(shot);
      return true;
    });
  }
  struct Shot {
    std::string text;  // for messages
    std::string chars;
    std::vector<uint8_t> attrs;
    int top = 0, left = 0, height = 0, width = 0;
    size_t cell(int r, int c) const { return size_t((top + r - 2) * 80 + (left + c - 2)); }
    // Characters (code page 437) of window row r from window column c.
    std::string at(int r, int c, int len) const { return chars.substr(cell(r, c), size_t(len)); }
    uint8_t attr(int r, int c) const { return attrs[cell(r, c)]; }
  };
  std::vector<Shot> shots;

  int32_t sales_count() { return record_count(op("SAL:COMSALESKEY")); }
};

struct ResetCase {
  const char* confirmation;
  bool sales_deleted;
  std::vector<Item> items;
  std::vector<Company> companies;
};

// "Y" runs the worker of each confirmation; each touches only its own
// totals, and only the period reset deletes sales.
TEST_F(ResetsTest, YesRunsTheWorkerWhichChangesOnlyItsOwnTotals) {
  const std::vector<ResetCase> cases = {
      {"PDRESET",
       true,
       {{"Widget", 0, 0, 10, 100}, {"Gadget", 0, 0, 12, 126}, {"Bolt", 0, 0, 40, 8}},
       kCompanies},
      {"YTDRESET",
       false,
       {{"Widget", 3, 30, 0, 0}, {"Gadget", 5, 52.5, 0, 0}, {"Bolt", 0, 0, 0, 0}},
       kCompanies},
      {"COMPREST", false, kItems, {{"Acme Trading", "Boston", 0}, {"Beta Works", "Denver", 0}}},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.confirmation);
    TearDown();
    SetUp();
    fill_files();
    set_text(global("ANSWER"), "");
    set_long(global("ACTION"), 0);
    // The bar starts on "N"; typing y moves it to "Y" and Enter chooses it.
    keys({"y", "Enter"});
    call(c.confirmation);
    EXPECT_EQ(hp->keys_left(), 0u);
    EXPECT_EQ(trimmed(global("ANSWER")), "Y");
    EXPECT_EQ(long_of(global("ACTION")), 0);
    EXPECT_EQ(sales_count(), c.sales_deleted ? 0 : 4);
    EXPECT_EQ(items(), items_as(c.items));
    EXPECT_EQ(companies(), companies_as(c.companies));
    EXPECT_EQ(open_screen_count(), 0u);
    expect_files_sound();
  }
}

// Leaving the confirmation without "Y" writes nothing.  "N" sets ACTION to
// 2 as every confirmation's last field does; Esc and Ctrl-Esc leave before
// it and keep ACTION.
TEST_F(ResetsTest, NoEscAndCtrlEscChangeNoFile) {
  struct Case {
    const char* confirmation;
    std::initializer_list<std::string_view> keys;
    int32_t action_after;
  } cases[] = {
      {"PDRESET", {"Enter"}, 2},
      {"PDRESET", {"Esc"}, 1},
      {"PDRESET", {"Ctrl-Esc"}, 1},
      {"PDRESET", {"y", "Esc"}, 1},
      {"YTDRESET", {"y", "n", "Enter"}, 2},
      {"YTDRESET", {"Esc"}, 1},
      {"COMPREST", {"Enter"}, 2},
      {"COMPREST", {"Ctrl-Esc"}, 1},
  };
  fill_files();
  const auto before = file_bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.confirmation) + " " + std::string(*c.keys.begin()));
    set_text(global("ANSWER"), "");
    set_long(global("ACTION"), 1);
    keys(c.keys);
    call(c.confirmation);
    EXPECT_EQ(hp->keys_left(), 0u);
    EXPECT_EQ(long_of(global("ACTION")), c.action_after);
    EXPECT_EQ(trimmed(global("ANSWER")), "N");
    EXPECT_EQ(open_screen_count(), 0u);
    EXPECT_TRUE(file_bytes() == before) << "a file was changed";
  }
  EXPECT_EQ(beeps(), 0);
}

// A delete the user gave up in a browse list leaves ACTION at 3: the
// confirmation then resets nothing even on "Y", and clears ACTION.
TEST_F(ResetsTest, LeftOverDeleteRequestResetsNothingEvenOnYes) {
  fill_files();
  const auto before = file_bytes();
  for (const char* confirmation : {"PDRESET", "YTDRESET", "COMPREST"}) {
    SCOPED_TRACE(confirmation);
    set_long(global("ACTION"), 3);
    keys({"y", "Enter"});
    call(confirmation);
    EXPECT_EQ(long_of(global("ACTION")), 0);
    EXPECT_EQ(trimmed(global("ANSWER")), "Y");
    EXPECT_TRUE(file_bytes() == before) << "a file was changed";
  }
}

// Every confirmation opens with the bar on "N", whatever the last answer
// was: Enter alone resets nothing.  Ctrl-Enter takes the highlighted answer
// and completes the screen.
TEST_F(ResetsTest, EveryConfirmationOpensOnNoAndCtrlEnterTakesTheHighlightedAnswer) {
  fill_files();
  snapshot_on_f1();
  keys({"y", "Enter"});
  call("YTDRESET");
  EXPECT_EQ(items().at("Widget").qty_ytd, 0);

  // After that "Y" the company confirmation opens on "N".
  keys({"F1", "Enter"});
  call("COMPREST");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].at(8, 36, 3), "N Y");
  EXPECT_EQ(shots[0].attr(8, 36), 0x70);
  EXPECT_EQ(shots[0].attr(8, 38), 0x4F);
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(trimmed(global("ANSWER")), "N");
  EXPECT_NE(companies().at("Beta Works").sales, 0);

  // Ctrl-Enter on the bar at "N" resets nothing, also after a blank answer.
  for (const char* last : {"Y", ""}) {
    set_text(global("ANSWER"), last);
    keys({"Ctrl-Enter"});
    call("PDRESET");
    EXPECT_EQ(sales_count(), 4) << last;
    EXPECT_EQ(trimmed(global("ANSWER")), "N");
  }

  // And Ctrl-Enter with the bar moved to "Y" runs the period reset.
  keys({"y", "Ctrl-Enter"});
  call("PDRESET");
  EXPECT_EQ(sales_count(), 0);
  EXPECT_EQ(items().at("Gadget").amt_prd, 0);
  EXPECT_EQ(long_of(global("ACTION")), 0);
  expect_files_sound();
}

// The three confirmation screens as the user sees them.
TEST_F(ResetsTest, ConfirmationScreensShowTheirTextsAndFrame) {
  struct Case {
    const char* confirmation;
    int height, width;
    std::vector<std::tuple<int, int, std::string>> texts;
    int separator;
  } cases[] = {
      {"PDRESET",
       9,
       44,
       {{2, 13, "REMOVE SALES RECORDS"},
        {4, 5, "THIS PROCEDURE WILL DELETE ALL SALES"},
        {5, 5, "RECORDS FOR THE PERIOD AND REMOVE ALL"},
        {6, 5, "PERIOD AMOUNTS FROM THE PRODUCT FILE."}},
       7},
      {"YTDRESET",
       10,
       44,
       {{2, 10, "RESET PRODUCT YEAR TO DATE"},
        {4, 4, "THIS PROCEDURE WILL REMOVE ALL TO DATE"},
        {5, 4, "SALES AMOUNTS FROM THE PRODUCT FILE."}},
       6},
      {"COMPREST",
       10,
       43,
       {{2, 10, "RESET COMPANY YEAR TO DATE"},
        {4, 4, "THIS PROCEDURE WILL REMOVE ALL SALES"},
        {5, 4, "AMOUNTS FROM THE COMPANY FILE."}},
       6},
  };
  snapshot_on_f1();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confirmation);
    shots.clear();
    set_text(global("ANSWER"), "");
    keys({"F1", "Esc"});
    call(c.confirmation);
    ASSERT_EQ(shots.size(), 1u);
    const Shot& s = shots[0];
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.width, c.width);
    for (const auto& [row, col, text] : c.texts)
      EXPECT_EQ(s.at(row, col, int(text.size())), text) << row << "," << col << "\n" << s.text;
    EXPECT_EQ(s.at(8, 7, 24), "DO YOU WISH TO CONTINUE?");
    EXPECT_EQ(s.at(8, 32, 9), "    N Y  ");
    // Colours: the window, the frame, the answer area and the bar on "N".
    EXPECT_EQ(s.attr(4, 10), 0x4E);
    EXPECT_EQ(s.attr(1, 1), 0x4F);
    EXPECT_EQ(s.attr(8, 32), 0x4F);
    EXPECT_EQ(s.attr(8, 36), 0x70);
    EXPECT_EQ(s.attr(8, 38), 0x4F);
    // The double-line frame with its single-line separator.
    EXPECT_EQ(s.at(1, 1, 2), "\xC9\xCD");
    EXPECT_EQ(s.at(1, c.width, 1), "\xBB");
    EXPECT_EQ(s.at(3, 1, 1) + s.at(3, c.width, 1), "\xBA\xBA");
    EXPECT_EQ(s.at(c.separator, 1, 2) + s.at(c.separator, c.width, 1), "\xC7\xC4\xB6");
    EXPECT_EQ(s.at(c.height, 1, 1) + s.at(c.height, c.width, 1), "\xC8\xBC");
  }
}

// A clock that notes the screen whenever the files read it: every DELETE
// and PUT stamps its change time, so the worker's window is caught while
// it walks the file.
class WatchingClock final : public Clock {
 public:
  explicit WatchingClock(std::function<void()> on_read) : on_read_(std::move(on_read)) {}
  LocalDate date() override {
    on_read_();
    return {2026, 3, 9};
  }
  LocalTime time() override { return {14, 5, 0, 0}; }
  uint32_t ticks() override { return 0; }

 private:
  std::function<void()> on_read_;
};

// Each worker shows its message in its own window while it works, with the
// cursor off; the window is gone when it returns.
TEST_F(ResetsTest, WorkersShowTheirProgressMessageWhileTheyWork) {
  struct Case {
    const char* worker;
    int col;
    std::string message;
  } cases[] = {
      {"RESETPD", 6, "RESETING PERIOD TO DATE RECORDS..."},
      {"RESETYTD", 7, "RESETING YEAR TO DATE AMOUNTS..."},
      {"RESETCOM", 7, "RESETING YEAR TO DATE AMOUNTS..."},
  };
  fill_files();
  bool cursor_shown = false;
  WatchingClock watch([&] {
    ScreenContext* s = top_screen();
    if (!s || !shots.empty()) return;
    Shot shot;
    shot.top = s->top;
    shot.left = s->left;
    shot.height = s->height;
    shot.width = s->width;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        shot.chars.push_back(char(hp->ch(r, c)));
        shot.attrs.push_back(hp->attr(r, c));
      }
    shot.text = hp->screen_text();
    cursor_shown = hp->cursor_visible();
    shots.push_back(shot);
  });
  set_clock(&watch);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worker);
    shots.clear();
    set_long(global("ACTION"), 2);
    call(c.worker);
    EXPECT_EQ(long_of(global("ACTION")), 0);
    EXPECT_EQ(open_screen_count(), 0u);
    ASSERT_EQ(shots.size(), 1u);
    const Shot& s = shots[0];
    EXPECT_EQ(s.height, 5);
    EXPECT_EQ(s.width, 44);
    EXPECT_FALSE(cursor_shown);
    EXPECT_EQ(s.at(3, c.col, int(c.message.size())), c.message) << s.text;
    EXPECT_EQ(s.attr(3, c.col), 0x9F);
    EXPECT_EQ(s.attr(3, c.col + int(c.message.size()) - 1), 0x9F);
    EXPECT_EQ(s.attr(2, 5), 0x1F);
    EXPECT_EQ(s.at(1, 1, 1) + s.at(1, 44, 1) + s.at(5, 1, 1) + s.at(5, 44, 1), "\xC9\xBB\xC8\xBC");
    EXPECT_EQ(s.at(3, 1, 1), "\xBA");
  }
  set_clock(&clock_);
}

// The period reset deletes every sale, however many there are, in whatever
// order they were added and whatever their key values (a sale with a blank
// company, as import makes them, is in no entry of the company key), and
// leaves the files sound.
TEST_F(ResetsTest, PeriodResetDeletesEverySale) {
  fill_files();
  // The last slot is the first in company order; later slots interleave.
  for (int i = 0; i < 1200; ++i)
    add_sale(i % 2 ? "Zed Supply" : "Able Corp", 46000 - (i * 7) % 50, i % 3 ? "Widget" : "Bolt", 1,
             2.5);
  add_sale("Aardvark Ltd", 46000, "Gadget", 1, 1);
  add_sale("", 0, "Gadget", 2, 3);
  add_sale("", 0, "", 1, 1);
  const FileControlBlock& sales = file_control_block(op("SAL"));
  ASSERT_EQ(sales.live_count(), 1207u);
  ASSERT_EQ(sales_count(), 1205);
  keys({"y", "Enter"});
  call("PDRESET");
  EXPECT_EQ(sales.live_count(), 0u);
  SET(op("SAL"));
  NEXT(op("SAL"));
  EXPECT_EQ(error_code(), 33);
  expect_files_sound();
  EXPECT_EQ(companies(), companies_as(kCompanies));
  // New sales go in as into a new file.
  add_sale("After Corp", 46002, "Widget", 1, 1);
  EXPECT_EQ(POINTER(op("SAL")), 1);
  expect_files_sound();
}

// A reset's window counts the records on as it goes.
TEST_F(ResetsTest, ResetWindowCountsTheRecords) {
  for (int i = 0; i < 1200; ++i) {
    clear_record(op("COM:RECORD"));
    set_text(op("COM:NAME"), "Company " + std::to_string(i));
    set_real(op("COM:SALES"), 10);
    ADD(op("COM"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  std::set<std::string> counts;
  WatchingClock watch([&] {
    const ScreenContext* s = top_screen();
    if (!s || s->height != 5) return;
    std::string row = hp->text(s->top + 3, s->left + 6, 34);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    counts.insert(row);
  });
  set_clock(&watch);
  set_long(global("ACTION"), 2);
  call("RESETCOM");
  set_clock(&clock_);
  for (const char* count : {"0 RECORDS", "500 RECORDS", "1000 RECORDS"})
    EXPECT_TRUE(counts.count(count)) << count;
}

}  // namespace
}  // namespace zv::test
