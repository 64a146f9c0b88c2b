// The file listings and labels of the real program, printed from small
// files and compared byte for byte; the labels prompt driven by scripted
// keys.

#include <functional>

#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "tests/app/integration_fixture.h"
#include "tests/app/printed_rows.h"

namespace zv::test {
namespace {

// --- the expected text ---------------------------------------------------------

std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

const std::string kToday = " 3/09/26";  // the fixture's clock

// The page footer after `lines` printed on a page of `length`: the paper
// is advanced to the foot of the page, then two empty lines.
std::string footer(int length, int lines) {
  return "\r" + std::string(size_t(length - lines), '\n') + "\n\n\r\r";
}

// A memo of 10 lines of 40 from the given lines (the rest blank).
std::string memo(std::initializer_list<std::pair<int, const char*>> lines) {
  std::string m(400, ' ');
  for (const auto& [n, text] : lines) m.replace(size_t(n - 1) * 40, std::string(text).size(), text);
  return m;
}

using app::kActionChange;
using app::kActionDone;

class ListingsTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    g = DeclBuilder{DeclBuilder::kGlobalTable};
    app::install_application(g);
    for (const char* f : {"COM", "CON", "LOG", "ITM"}) open_or_create(op(f));
  }

  static Operand global(std::string_view name) { return app::global_var(name); }

  void add_company(const char* name, const char* address, const char* city, const char* state,
                   double zip, double phone, const std::string& notes = {}) {
    clear_record(op("COM"));
    set_text(op("COM:NAME"), name);
    set_text(op("COM:ADDRESS"), address);
    set_text(op("COM:CITY"), city);
    set_text(op("COM:STATE"), state);
    set_real(op("COM:ZIP"), zip);
    set_real(op("COM:PHONE"), phone);
    set_text(op("COM:NOTES"), notes);
    ADD(op("COM"));
    ASSERT_EQ(error_code(), 0) << name << ": " << error_text();
  }

  void add_contact(const char* name, const char* company, double work, double other,
                   const std::string& notes = {}) {
    clear_record(op("CON"));
    set_text(op("CON:NAME"), name);
    set_text(op("CON:COMPANY"), company);
    set_real(op("CON:WORK_PHONE"), work);
    set_real(op("CON:OTHER_PHONE"), other);
    set_text(op("CON:NOTES"), notes);
    ADD(op("CON"));
    ASSERT_EQ(error_code(), 0) << name << ": " << error_text();
  }

  void add_product(const char* name, const char* unit, double price, double qty_pd = 0,
                   double amt_pd = 0, double qty_ytd = 0, double amt_ytd = 0) {
    clear_record(op("ITM"));
    set_text(op("ITM:DESCRIPTION"), name);
    set_text(op("ITM:UNIT"), unit);
    set_real(op("ITM:PRICE"), price);
    set_real(op("ITM:QTRPRD"), qty_pd);
    set_real(op("ITM:AMTPRD"), amt_pd);
    set_real(op("ITM:QTYTD"), qty_ytd);
    set_real(op("ITM:AMTYTD"), amt_ytd);
    ADD(op("ITM"));
    ASSERT_EQ(error_code(), 0) << name << ": " << error_text();
  }

  void add_log(int month, int day, int hours, int minutes, const char* type, const char* contact,
               const char* company, const std::string& notes = {}) {
    clear_record(op("LOG"));
    set_long(op("LOG:DATE"), date_to_day(month, day, 2026));
    set_long(op("LOG:TIME"), time_to_value(hours, minutes, 0, 0));
    set_text(op("LOG:TYPE"), type);
    set_text(op("LOG:CONTACT"), contact);
    set_text(op("LOG:COMPANY"), company);
    set_text(op("LOG:NOTES"), notes);
    ADD(op("LOG"));
    ASSERT_EQ(error_code(), 0) << contact << ": " << error_text();
  }

  std::string printed() const { return slurp("PRINTER.TXT"); }
};

// --- COMPLIST -------------------------------------------------------------------

const std::string kCompanyHeader = "\n\r" + row({{33, "COMPANY LISTING"}, {72, kToday}}) + kEnd +
                                   row({{1, "NAME"}, {34, "ADDRESS"}}) +
                                   row({{1, "PHONE"}, {34, "NOTES"}}) + kRule;

// Companies in name order whatever the case; the memo prints its first line
// in the detail and, where a later line has text, every line up to it, the
// blank ones as empty notes lines.
TEST_F(ListingsTest, CompanyListingPrintsEachCompanyWithItsNotesLines) {
  add_company("Zeta Works", "1 Main St", "Springfield", "IL", 627011234, 2175551234,
              memo({{1, "Pays late"}}));
  add_company("acme Trading", "22 Harbour Rd", "Portland", "OR", 97201, 5551234,
              memo({{1, "Ask for Mr Smith"}, {7, "Closed in August"}}));
  add_company("Mid Co", "", "", "", 0, 0);
  call("COMPLIST");

  const std::string notes_blank = row({{37, ""}});
  const std::string expected =
      "\r" + kCompanyHeader +
      // acme: detail of three lines, notes lines 2 to 7
      row({{1, "acme Trading"}, {34, "22 Harbour Rd"}}) +
      row({{3, "(000)555-1234"}, {34, "Portland"}, {50, "OR"}, {56, "00009-7201"}}) +
      row({{37, "Ask for Mr Smith"}}) + notes_blank + notes_blank + notes_blank + notes_blank +
      notes_blank + row({{37, "Closed in August"}}) +
      // Mid Co: no memo, the detail only
      row({{1, "Mid Co"}}) + row({{3, "(000)000-0000"}, {56, "00000-0000"}}) + row({}) +
      // Zeta: memo line 1 only
      row({{1, "Zeta Works"}, {34, "1 Main St"}}) +
      row({{3, "(217)555-1234"}, {34, "Springfield"}, {50, "IL"}, {56, "62701-1234"}}) +
      row({{37, "Pays late"}}) + footer(58, 3 + 6 + 3 + 3);
  EXPECT_EQ(printed(), expected);
}

TEST_F(ListingsTest, NotesOnTheLastMemoLinePrintEveryLine) {
  add_company("Full", "", "", "", 0, 0, memo({{10, "last line"}}));
  call("COMPLIST");
  std::string lines = row({{1, "Full"}}) + row({{3, "(000)000-0000"}, {56, "00000-0000"}});
  for (int n = 1; n <= 9; ++n) lines += row({});
  lines += row({{37, "last line"}});
  EXPECT_EQ(printed(), "\r" + kCompanyHeader + lines + footer(58, 12));
}

// An empty file prints the page header alone, and the page is filled out.
TEST_F(ListingsTest, EmptyFilesPrintThePageHeaderOnly) {
  call("COMPLIST");
  EXPECT_EQ(printed(), "\r" + kCompanyHeader + footer(58, 0));
}

// A listing longer than a page goes on with the page header on the next
// page; a record's notes lines that do not fit follow it there.
TEST_F(ListingsTest, CompanyListingBreaksPagesAfterFiftyEightLines) {
  // 18 companies of 3 lines fill 54 lines; the 19th has notes up to line
  // 3: its detail and notes line 2 still fit, notes line 3 does not.
  auto name_of = [](int i) {
    char name[8];
    std::snprintf(name, sizeof name, "C%02d", i);
    return std::string(name);
  };
  for (int i = 0; i < 19; ++i)
    add_company(name_of(i).c_str(), "", "", "", 0, 0,
                i == 18 ? memo({{3, "third"}}) : std::string());
  call("COMPLIST");
  std::string expected = "\r" + kCompanyHeader;
  for (int i = 0; i < 19; ++i)
    expected += row({{1, name_of(i)}}) + row({{3, "(000)000-0000"}, {56, "00000-0000"}}) + row({});
  expected += row({}) + footer(58, 58) + kCompanyHeader + row({{37, "third"}}) + footer(58, 1);
  EXPECT_EQ(printed(), expected);
  EXPECT_EQ(long_of(global("PAGE")), 2);
}

// --- CONTLIST -------------------------------------------------------------------

TEST_F(ListingsTest, ContactListPrintsTwoLinesNotesAndAnEmptyLinePerContact) {
  add_contact("Mary Jones", "Zeta Works", 2175551234, 0, memo({{1, "Buyer"}, {2, "Mornings"}}));
  add_contact("Bob Brown", "acme Trading", 5551234, 5559876);
  call("CONTLIST");
  const std::string expected =
      "\r\n\r" + row({{35, "CONTACTS LIST"}, {72, kToday}}) + kEnd +
      row({{1, "NAME"}, {40, "WORK PHONE"}, {56, "OTHER PHONE"}}) +
      row({{1, "COMPANY"}, {40, "NOTES"}}) + kRule +
      row({{1, "Bob Brown"}, {40, "(000)555-1234"}, {56, "(000)555-9876"}}) +
      row({{1, "acme Trading"}}) + kEnd +
      row({{1, "Mary Jones"}, {40, "(217)555-1234"}, {56, "(000)000-0000"}}) +
      row({{1, "Zeta Works"}, {40, "Buyer"}}) + row({{40, "Mornings"}}) + kEnd + footer(58, 3 + 4);
  EXPECT_EQ(printed(), expected);
}

// --- COLABELS ---------------------------------------------------------------

// Each label is a page of five lines: three label lines, then the rest of
// the page and the footer's line feed.
TEST_F(ListingsTest, LabelsPrintOneLabelPerPageWithoutHeader) {
  add_company("Zeta Works", "1 Main St", "Springfield", "IL", 627011234, 0);
  add_company("acme Trading", "22 Harbour Rd", "Portland", "OR", 97201, 0);
  call("COLABELS");
  auto label = [](const char* name, const char* address, const char* city, const char* state,
                  const char* zip) {
    return row({{3, name}}) + row({{3, address}}) + row({{3, city}, {19, state}, {23, zip}});
  };
  const std::string page_end = "\r\n\n\n";
  EXPECT_EQ(printed(),
            "\r" + label("acme Trading", "22 Harbour Rd", "Portland", "OR", "00009-7201") +
                page_end + label("Zeta Works", "1 Main St", "Springfield", "IL", "62701-1234") +
                page_end);
}

// --- PRICES and PRODLIST ----------------------------------------------------

TEST_F(ListingsTest, PriceListingPrintsOneLinePerProduct) {
  add_product("Widget", "EA", 2.5);
  add_product("anvil", "LB", 1234.5678);
  call("PRICES");
  const std::string expected =
      "\r\n\r" + row({{28, "PRICE LISTING -"}, {44, kToday}}) + kEnd +
      row({{16, "DESCRIPTION"}, {38, "UNIT"}, {58, "PRICE"}}) + row({{16, std::string(47, '=')}}) +
      row({{16, "anvil"}, {39, "LB"}, {53, "  1234.568"}}) +
      row({{16, "Widget"}, {39, "EA"}, {53, "     2.500"}}) + footer(59, 2);
  EXPECT_EQ(printed(), expected);
}

TEST_F(ListingsTest, ProductListingPrintsPricesAndTotalsOnTwoLines) {
  add_product("Widget", "EA", 2.5, 10, 25, 120.5, 301.25);
  add_product("Gear", "BX", 12, 0, 0, 0, 0);
  call("PRODLIST");
  const std::string expected =
      "\r\n\r" + row({{28, "PRODUCT LISTING -"}, {46, kToday}}) + kEnd +
      row({{3, "DESCRIPTION"},
           {24, "UNIT"},
           {35, "PRICE"},
           {47, "PERIOD-QTY"},
           {68, "TO DATE-QTY"}}) +
      row({{47, "PERIOD-AMT"}, {68, "TO DATE-AMT"}}) + row({{3, std::string(76, '=')}}) +
      row({{3, "Gear"}, {25, "BX"}, {30, "    12.000"}, {47, "     0.000"}, {67, "       0.000"}}) +
      row({{46, "       0.00"}, {66, "         0.00"}}) +
      row({{3, "Widget"},
           {25, "EA"},
           {30, "     2.500"},
           {47, "    10.000"},
           {67, "     120.500"}}) +
      row({{46, "      25.00"}, {66, "       301.25"}}) + footer(58, 4);
  EXPECT_EQ(printed(), expected);
}

// --- LISTLOG and LOGACTIVRPT -------------------------------------------------

class LogListingTest : public ListingsTest {
 protected:
  void SetUp() override {
    ListingsTest::SetUp();
    add_log(3, 9, 14, 5, "Call", "Mary Jones", "Zeta Works", memo({{1, "Wants a quote"}}));
    add_log(2, 28, 9, 30, "Visit", "Bob Brown", "acme Trading",
            memo({{1, "Demo"}, {3, "Follow up"}}));
    add_log(3, 1, 0, 30, "Call", "Bob Brown", "acme Trading");
  }
};

TEST_F(LogListingTest, LogListingPrintsEntriesInDateAndTimeOrder) {
  call("LISTLOG");
  const std::string expected =
      "\r\n\r" + row({{36, "LOG LISTING"}, {72, kToday}}) + kEnd +
      row({{1, "DATE"}, {11, "TIME"}, {18, "TYPE"}, {40, "CONTACT"}}) +
      row({{1, "COMPANY"}, {40, "NOTES"}}) + kRule +
      row({{1, " 2/28/26"}, {11, " 9:30"}, {18, "Visit"}, {40, "Bob Brown"}}) +
      row({{3, "acme Trading"}, {40, "Demo"}}) + row({}) + row({{40, "Follow up"}}) + kEnd +
      row({{1, " 3/01/26"}, {11, " 0:30"}, {18, "Call"}, {40, "Bob Brown"}}) +
      row({{3, "acme Trading"}}) + kEnd +
      row({{1, " 3/09/26"}, {11, "14:05"}, {18, "Call"}, {40, "Mary Jones"}}) +
      row({{3, "Zeta Works"}, {40, "Wants a quote"}}) + kEnd + footer(58, 5 + 3 + 3);
  EXPECT_EQ(printed(), expected);
}

// Only the entries of the activity type in REPORT_ACTIVITY are printed,
// and the header names it.
TEST_F(LogListingTest, LogReportByActivityPrintsTheEntriesOfThatTypeOnly) {
  set_text(global("REPORT_ACTIVITY"), "Call");
  call("LOGACTIVRPT");
  const std::string header =
      "\r\n\r" +
      row({{2, "LOG REPORT             ACTIVITY:"}, {36, pad("Call", 20)}, {72, kToday}}) + kEnd +
      row({{2, "DATE     TIME   CONTACT                        COMPANY"}}) + row({{18, "NOTES"}}) +
      kRule;
  const std::string expected =
      header + row({{1, " 3/01/26"}, {11, " 0:30"}, {18, "Bob Brown"}, {50, "acme Trading"}}) +
      row({}) + kEnd +
      row({{1, " 3/09/26"}, {11, "14:05"}, {18, "Mary Jones"}, {50, "Zeta Works"}}) +
      row({{20, "Wants a quote"}}) + kEnd + footer(58, 3 + 3);
  EXPECT_EQ(printed(), expected);

  // An activity without entries prints the header alone.
  std::filesystem::remove(path("PRINTER.TXT"));
  set_text(global("REPORT_ACTIVITY"), "Letter");
  call("LOGACTIVRPT");
  std::string letter = printed();
  EXPECT_EQ(letter.find("Letter"), 38u);  // column 36 after "\r\n\r"
  EXPECT_EQ(letter.size(), header.size() + footer(58, 0).size());
}

// --- LABLPRMT -----------------------------------------------------------------

// A printer that keeps what it is sent and, at the first byte of each job,
// while the prompt is still on the screen, lets the test look at it.
class ScreenNotingPrinter final : public Printer {
 public:
  ScreenNotingPrinter(std::string* out, std::function<void()> at_job_start)
      : out_(out), at_job_start_(std::move(at_job_start)) {}
  PrintResult write(const uint8_t* data, size_t size) override {
    if (!open_) at_job_start_();
    open_ = true;
    out_->append(reinterpret_cast<const char*>(data), size);
    return {0, size};
  }
  PrintResult end_job() override {
    open_ = false;
    return {};
  }
  void discard_job() override { open_ = false; }
  bool job_open() const override { return open_; }

 private:
  std::string* out_;
  std::function<void()> at_job_start_;
  bool open_ = false;
};

class LabelsPromptTest : public ListingsTest {
 protected:
  void SetUp() override {
    ListingsTest::SetUp();
    set_printer(std::make_unique<ScreenNotingPrinter>(&sent, [this] { note_prompt(); }));
    add_company("acme", "", "", "", 0, 0);
  }

  // The prompt window as it stands: found by its title (row 2, column 16
  // of the window), then read at window positions.
  void note_prompt() {
    ++jobs;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 67; ++c)
        if (cells(r, c, 14) == "COMPANY LABELS") {
          top = r - 1;
          left = c - 15;
          texts = {cells(top + 4, left + 3, 39), cells(top + 5, left + 3, 30)};
          attrs = {hp->attr(top + 1, left + 15), hp->attr(top + 4, left + 3),
                   hp->attr(top + 6, left + 42), hp->attr(top + 7, left + 2),
                   hp->attr(top + 1, left + 14), hp->attr(top + 1, left + 29),
                   hp->attr(top + 1, left + 30)};
          return;
        }
  }

  std::string sent;
  int jobs = 0, top = 0, left = 0;
  std::vector<std::string> texts;
  std::vector<uint8_t> attrs;
};

const std::string kOneLabel = row({{3, "acme"}}) + row({}) + row({{23, "00000-0000"}}) + "\r\n\n\n";

// Enter prints a set of labels with the prompt on the screen and waits on
// the pause field again; a second Enter prints another set; Esc then ends
// the prompt.
TEST_F(LabelsPromptTest, EnterPrintsLabelsAndWaitsForTheNextSet) {
  assign_constant(kActionDone, global("ACTION"));
  keys({"Enter", "Enter", "Esc"});
  call("LABLPRMT");
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(sent, "\r" + kOneLabel + "\r" + kOneLabel);
  EXPECT_EQ(long_of(global("ACTION")), kActionChange);
  ASSERT_EQ(jobs, 2);
  ASSERT_GT(top, 0) << "the prompt was not on the screen while the labels printed";
  EXPECT_EQ(texts, (std::vector<std::string>{"Place labels in printer and press ENTER",
                                             "when ready or ESC to cancel..."}));
  // The title, the text area's first and last cells, the window below the
  // text area, the title area's first and last cells and the window after
  // it.
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0x2B, 0x70, 0x70, 0x20, 0x2B, 0x2B, 0x20}));
}

// Esc and Ctrl-Esc on the pause field leave the prompt without printing;
// Ctrl-Enter completes the screen, which prints a set of labels.
TEST_F(LabelsPromptTest, KeysOnThePauseField) {
  struct Case {
    std::vector<std::string_view> keys;
    int sets;
  } cases[] = {{{"Esc"}, 0}, {{"Ctrl-Esc"}, 0}, {{"Ctrl-Enter", "Esc"}, 1}};
  for (const auto& c : cases) {
    sent.clear();
    for (auto k : c.keys) keys({k});
    call("LABLPRMT");
    EXPECT_EQ(hp->keys_left(), 0u) << c.keys.front();
    std::string expected;
    for (int i = 0; i < c.sets; ++i) expected += "\r" + kOneLabel;
    EXPECT_EQ(sent, expected) << c.keys.front();
  }
}

TEST_F(LabelsPromptTest, PendingDeleteRequestEndsThePromptWithoutPrinting) {
  assign_constant(app::kActionDelete, global("ACTION"));
  keys({"Enter"});
  call("LABLPRMT");
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(long_of(global("ACTION")), kActionDone);
  EXPECT_EQ(sent, "");
}

}  // namespace
}  // namespace zv::test
