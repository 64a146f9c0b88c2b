// The sales reports of the real program, printed from a small set of sales
// and products and compared byte for byte; and the date prompt of the two
// daily reports driven by scripted keys.

#include <algorithm>
#include <cstdio>

#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "tests/app/integration_fixture.h"
#include "tests/app/printed_rows.h"

namespace zv::test {
namespace {

// A printer that keeps what it is sent and notes the screen at the first
// byte of each job, while the procedure that printed is still on it.
class ScreenNotingPrinter final : public Printer {
 public:
  // The three pointers are borrowed, so the platform and both containers must outlive the printer.
  ScreenNotingPrinter(platform::HeadlessPlatform* hp, std::string* out,
                      std::vector<std::string>* screens)
      : hp_(hp), out_(out), screens_(screens) {}
  // The screen is taken before the bytes are stored and only while no job is open, so a job sent
  // in many writes adds one entry. The result reports the full size as taken.
  PrintResult write(const uint8_t* data, size_t size) override {
    if (!open_) screens_->push_back(hp_->screen_text());
    open_ = true;
    out_->append(reinterpret_cast<const char*>(data), size);
    return {0, size};
  }
  // Closing the job lets the next write record a screen again. The text gathered so far stays, so
  // later jobs are appended behind it.
  PrintResult end_job() override {
    open_ = false;
    return {};
  }
  // Bytes already written by the discarded job remain in the string, so a test would still see
  // them.
  void discard_job() override { open_ = false; }
  bool job_open() const override { return open_; }

 private:
  platform::HeadlessPlatform* hp_;
  std::string* out_;
  std::vector<std::string>* screens_;
  bool open_ = false;
};

// --- the expected text ---------------------------------------------------------

// The end of a page holding `lines` lines below its header.
std::string page_end(int lines, int page_length = 57) {
  // The rest of the page is filled with line feeds: 12 lines of 57 leave 45 of them, a full page
  // leaves none. `lines` must not exceed `page_length`, because a negative difference would turn
  // into a huge size_t.
  return "\r" + std::string(size_t(page_length - lines), '\n') + "\n\n\r\r";
}

// The "\r" that starts a job is left out here and put in front by the tests, so the same header
// also serves a second page, where it follows directly on page_end().
std::string daily_header(const std::string& title, const std::string& date,
                         const std::string& headings) {
  return "\n\n\r" + row({{28, title}, {46, date}}) + kEnd + headings + kRule;
}

// Two heading rows mirror the two kinds of body row: product and unit open a group, while account,
// quantity and amount belong to the sales below it.
std::string product_day_header(const std::string& date) {
  return daily_header("PRODUCT SALES FOR", date,
                      row({{1, "PRODUCT"}, {23, "UNIT"}}) +
                          row({{8, "ACCOUNT"}, {59, "QUANTITY"}, {74, "AMOUNT"}}));
}

std::string account_day_header(const std::string& date) {
  return daily_header("ACCOUNT SALES FOR", date,
                      row({{1, "ACCOUNT"}}) +
                          row({{11, "PRODUCT"}, {33, "UNIT"}, {56, "QUANTITY"}, {74, "AMOUNT"}}));
}

// The text is two lines long, the leading kEnd and the row itself, and both count in the number
// given to page_end().
std::string total_sales(const std::string& amount) {
  return kEnd + row({{31, "* * * * *  TOTAL SALES"}, {67, amount}});
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// --- the fixture ---------------------------------------------------------------

class SalesReportTest : public IntegrationTest {
 protected:
  // The base fixture comes first because it provides `hp`. The application's declarations must be
  // installed before SAL and ITM are named, and both files must be open before a test adds
  // records.
  void SetUp() override {
    IntegrationTest::SetUp();
    set_printer(std::make_unique<ScreenNotingPrinter>(hp, &printed, &print_screens));
    g = DeclBuilder{DeclBuilder::kGlobalTable};
    app::install_application(g);
    open_or_create(op("SAL"));
    open_or_create(op("ITM"));
    day = date_to_day(3, 9, 2026);  // the fixture's today
  }

  static Operand global(std::string_view name) { return app::global_var(name); }

  // Clearing the record first keeps values of the previous product out of fields that are not set
  // here. A failed ASSERT leaves only this helper; the calling test runs on.
  void add_product(const char* name, const char* unit, double qty_pd, double amt_pd, double qty_ytd,
                   double amt_ytd) {
    clear_record(op("ITM:RECORD"));
    set_text(op("ITM:DESCRIPTION"), name);
    set_text(op("ITM:UNIT"), unit);
    set_real(op("ITM:QTRPRD"), qty_pd);
    set_real(op("ITM:AMTPRD"), amt_pd);
    set_real(op("ITM:QTYTD"), qty_ytd);
    set_real(op("ITM:AMTYTD"), amt_ytd);
    ADD(op("ITM"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }

  // Sales that share company and date are expected in the reports in the order they were added, so
  // the order of the calls matters to the expected text.
  void add_sale(const char* company, int32_t date, const char* item, double qty, double amount) {
    clear_record(op("SAL:RECORD"));
    set_text(op("SAL:COMPANY"), company);
    set_long(op("SAL:DATE"), date);
    set_text(op("SAL:ITEM"), item);
    set_real(op("SAL:QUANTITY"), qty);
    set_real(op("SAL:AMOUNT"), amount);
    ADD(op("SAL"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }

  // Sales of three days, the day before and after the report day
  // interleaved with it in every key; "Gear" is no product any more.
  void add_sample() {
    // The period figures are stored in the product record, not derived from the sales below. Bolt
    // holds 113.5 while its three sales add up to 112.5, so the summary's 113.50 shows which
    // source it prints.
    add_product("Widget", "EA", 3.5, 8.75, 40, 400.5);
    add_product("Bolt", "BX", 20, 113.5, 25, 2000);
    // The report day adds up to 5 + 3.75 + 12.5 + 100 = 121.25, and the days around it add 99 and
    // 1, which gives 221.25 for the whole period.
    add_sale("Acme Trading", day, "Widget", 2, 5);
    add_sale("Zeta Ltd", day, "Widget", 1.5, 3.75);
    add_sale("Acme Trading", day - 1, "Bolt", 9, 99);
    add_sale("Beta Co", day, "Bolt", 10, 12.5);
    add_sale("Beta Co", day + 1, "Bolt", 1, 1);
    add_sale("Acme Trading", day, "Gear", 1, 100);
  }

  // Gathers the output of all jobs of a test, so a test that prints two reports and compares each
  // one in full has to clear it in between.
  std::string printed;
  // Holds one screen for each print job, in printing order.
  std::vector<std::string> print_screens;
  int32_t day = 0;
};

// --- the daily reports ---------------------------------------------------------

TEST_F(SalesReportTest, DayByProductGroupsTheDaysSalesAndSkipsOtherDays) {
  add_sample();
  set_long(global("REPORT_DATE"), day);
  call("DYPRODRP");
  const std::string expected =
      "\r" + product_day_header(" 3/09/26") +
      // Bolt: the sales of the day before and after are not printed
      row({{1, "Bolt"}, {24, "BX"}}) +
      row({{8, "Beta Co"}, {57, "    10.000"}, {69, "      12.50"}}) +
      row({{35, "* * *  ITEM TOTALS"}, {56, "     10.000"}, {68, "       12.50"}}) +
      // a sale whose product is gone has a blank unit
      row({{1, "Gear"}}) + row({{8, "Acme Trading"}, {57, "     1.000"}, {69, "     100.00"}}) +
      row({{35, "* * *  ITEM TOTALS"}, {56, "      1.000"}, {68, "      100.00"}}) +
      row({{1, "Widget"}, {24, "EA"}}) +
      row({{8, "Acme Trading"}, {57, "     2.000"}, {69, "       5.00"}}) +
      row({{8, "Zeta Ltd"}, {57, "     1.500"}, {69, "       3.75"}}) +
      row({{35, "* * *  ITEM TOTALS"}, {56, "      3.500"}, {68, "        8.75"}}) +
      total_sales("       121.25") + page_end(12);
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(long_of(global("PAGE")), 1);
}

TEST_F(SalesReportTest, DayByAccountFormsOneGroupPerCompany) {
  add_sample();
  set_long(global("REPORT_DATE"), day);
  call("DYACCTRP");
  const std::string expected =
      "\r" + account_day_header(" 3/09/26") +
      // two sales of one company on one day: one group, one subtotal
      row({{1, "Acme Trading"}}) +
      row({{11, "Widget"}, {34, "EA"}, {54, "     2.000"}, {69, "       5.00"}}) +
      row({{11, "Gear"}, {54, "     1.000"}, {69, "     100.00"}}) +
      row({{35, "* * *  ITEM TOTAL"}, {68, "      105.00"}}) + row({{1, "Beta Co"}}) +
      row({{11, "Bolt"}, {34, "BX"}, {54, "    10.000"}, {69, "      12.50"}}) +
      row({{35, "* * *  ITEM TOTAL"}, {68, "       12.50"}}) + row({{1, "Zeta Ltd"}}) +
      row({{11, "Widget"}, {34, "EA"}, {54, "     1.500"}, {69, "       3.75"}}) +
      row({{35, "* * *  ITEM TOTAL"}, {68, "        3.75"}}) + total_sales("       121.25") +
      page_end(12);
  EXPECT_EQ(printed, expected);
}

TEST_F(SalesReportTest, DailyReportOfADayWithoutSalesPrintsHeaderAndZeroTotal) {
  add_sample();
  set_long(global("REPORT_DATE"), day + 5);
  call("DYPRODRP");
  EXPECT_EQ(printed,
            "\r" + product_day_header(" 3/14/26") + total_sales("         0.00") + page_end(2));
  printed.clear();
  call("DYACCTRP");
  EXPECT_EQ(printed,
            "\r" + account_day_header(" 3/14/26") + total_sales("         0.00") + page_end(2));
}

TEST_F(SalesReportTest, LongDailyReportBreaksThePageAfterFiftySevenLines) {
  add_product("Widget", "EA", 0, 0, 0, 0);
  for (int i = 0; i < 60; ++i) add_sale("Acme Trading", day, "Widget", 1, 2);
  set_long(global("REPORT_DATE"), day);
  call("DYPRODRP");
  const std::string detail = row({{8, "Acme Trading"}, {57, "     1.000"}, {69, "       2.00"}});
  std::string expected = "\r" + product_day_header(" 3/09/26") + row({{1, "Widget"}, {24, "EA"}});
  for (int i = 0; i < 56; ++i) expected += detail;
  // the page is full: footer, the next page's header, the rest
  expected += page_end(57) + product_day_header(" 3/09/26");
  for (int i = 0; i < 4; ++i) expected += detail;
  expected += row({{35, "* * *  ITEM TOTALS"}, {56, "     60.000"}, {68, "      120.00"}}) +
              total_sales("       120.00") + page_end(7);
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(long_of(global("PAGE")), 2);
}

// A day's sales read from the date key come out in the order of the
// report's own key: walked here with NEXT and filtered on the day, as a
// report that reads every sale would.  Companies and products differ in
// case only (one group each), a company starts with a byte below the blank,
// and the day before and after hold sales of the same companies.  Names
// that differ in case only are one group with one subtotal.
TEST_F(SalesReportTest, DayReportsPrintTheDaysSalesInTheirKeysOrder) {
  const char* companies[] = {"zulu", "\x01 Early", "acme", "ACME", "Beta Co", "Acme"};
  const char* items[] = {"bolt", "Axle", "Bolt", "Widget"};
  for (int i = 0; i < 30; ++i)
    add_sale(companies[i % 6], day - 1 + (i / 6) % 3, items[(i * 7) % 4], i + 1, 2.5 * i);
  auto quantity = [](double q) {
    char b[16];
    std::snprintf(b, sizeof b, "%10.3f", q);
    return std::string(b);
  };
  struct Case {
    const char* report;
    const char* key;
    const char* shown;  // the field each detail row shows besides the quantity
    int shown_at, quantity_at;
    const char* subtotal;
    size_t groups;
  };
  for (const Case& c :
       {Case{"DYPRODRP", "SAL:ITEMKEY", "SAL:COMPANY", 8, 57, "* * *  ITEM TOTALS", 3},
        Case{"DYACCTRP", "SAL:COMSALESKEY", "SAL:ITEM", 11, 54, "* * *  ITEM TOTAL", 4}}) {
    SCOPED_TRACE(c.report);
    std::vector<std::string> expected, other_days;
    SET(op(c.key));
    for (NEXT(op("SAL")); error_code() == 0; NEXT(op("SAL"))) {
      // A control byte of a value prints as a blank.
      std::string shown = trimmed(op(c.shown));
      for (char& ch : shown)
        if (uint8_t(ch) < 0x20) ch = ' ';
      std::string detail =
          row({{c.shown_at, shown}, {c.quantity_at, quantity(real_of(op("SAL:QUANTITY")))}})
              .substr(0, size_t(c.quantity_at + 9));
      (long_of(op("SAL:DATE")) == day ? expected : other_days).push_back(detail);
    }
    ASSERT_EQ(expected.size(), 12u);
    printed.clear();
    set_long(global("REPORT_DATE"), day);
    call(c.report);
    size_t at = 0;
    for (const std::string& r : expected) {
      at = printed.find(r, at);
      ASSERT_NE(at, std::string::npos) << r;
    }
    for (const std::string& r : other_days) EXPECT_EQ(printed.find(r), std::string::npos) << r;
    EXPECT_EQ(occurrences(printed, c.subtotal), c.groups);
  }
}

// --- the period reports ----------------------------------------------------------

TEST_F(SalesReportTest, PeriodByAccountPrintsEverySaleWithTodaysDate) {
  add_sample();
  // SALE_DATE is not set, since the period reports take sales of all days; the date in the header
  // is the current one.
  call("PDSALACCT");
  // An empty unit stands for a sale whose product is no longer on file.
  auto detail = [](const char* item, const char* unit, const char* qty, const char* amount) {
    return row({{21, item}, {44, unit}, {55, qty}, {69, amount}});
  };
  auto subtotal = [](const char* amount) { return row({{23, "* * *  ITEM TOTAL"}, {68, amount}}); };
  // Within a company the sales run by date, so Acme's Bolt of 3/08 comes before the Widget of
  // 3/09. The groups take 5 + 4 + 3 lines and the total 2, hence page_end(14).
  const std::string expected =
      "\r\n\n\r" + row({{28, "PERIOD SALES BY ACCOUNTS"}, {72, " 3/09/26"}}) + kEnd +
      row({{1, "ACCOUNT"}}) +
      row({{21, "PRODUCT"}, {43, "UNIT"}, {57, "QUANTITY"}, {74, "AMOUNT"}}) + kRule +
      row({{1, "Acme Trading"}}) + detail("Bolt", "BX", "     9.000", "      99.00") +
      detail("Widget", "EA", "     2.000", "       5.00") +
      detail("Gear", "", "     1.000", "     100.00") + subtotal("      204.00") +
      row({{1, "Beta Co"}}) + detail("Bolt", "BX", "    10.000", "      12.50") +
      detail("Bolt", "BX", "     1.000", "       1.00") + subtotal("       13.50") +
      row({{1, "Zeta Ltd"}}) + detail("Widget", "EA", "     1.500", "       3.75") +
      subtotal("        3.75") + total_sales("       221.25") + page_end(14);
  EXPECT_EQ(printed, expected);
}

TEST_F(SalesReportTest, PeriodByDatePrintsOneGroupPerDay) {
  add_sample();
  call("PDSALDATS");
  auto detail = [](const char* item, const char* unit, const char* company, const char* qty,
                   const char* amount) {
    return row({{1, item}, {23, unit}, {27, company}, {58, qty}, {69, amount}});
  };
  auto subtotal = [](const char* amount) { return row({{37, "* * *  TOTALS"}, {67, amount}}); };
  // Within a day the sales run by company. The day groups take 3 + 6 + 3 lines and the period
  // total 2, again 14, and 99.00 + 121.25 + 1.00 gives the same 221.25 as the report by account.
  const std::string expected =
      "\r\n\n\r" + row({{32, "PERIOD SALES BY DATES"}, {72, " 3/09/26"}}) + kEnd +
      row({{1, "DATE"}}) +
      row({{1, "PRODUCT"}, {22, "UNIT"}, {29, "ACCOUNT"}, {60, "QUANTITY"}, {74, "AMOUNT"}}) +
      kRule + row({{1, " 3/08/26"}}) +
      detail("Bolt", "BX", "Acme Trading", "     9.000", "      99.00") +
      subtotal("        99.00") + row({{1, " 3/09/26"}}) +
      detail("Widget", "EA", "Acme Trading", "     2.000", "       5.00") +
      detail("Gear", "", "Acme Trading", "     1.000", "     100.00") +
      detail("Bolt", "BX", "Beta Co", "    10.000", "      12.50") +
      detail("Widget", "EA", "Zeta Ltd", "     1.500", "       3.75") + subtotal("       121.25") +
      row({{1, " 3/10/26"}}) + detail("Bolt", "BX", "Beta Co", "     1.000", "       1.00") +
      subtotal("         1.00") + kEnd +
      row({{33, "* * * * *  PERIOD TOTAL"}, {66, "        221.25"}}) + page_end(14);
  EXPECT_EQ(printed, expected);
}

// A total is a number of its line's text: each sale is added to what the
// text reads back as, rounded to the text's decimals, so three sales of
// half a cent make three cents (their exact sum would print two).
TEST_F(SalesReportTest, TotalsAddToTheValueTheirTextReadsBackAs) {
  for (int i = 0; i < 3; ++i) add_sale("Acme Trading", day, "Widget", 0.0005, 0.005);
  call("PDSALACCT");
  EXPECT_NE(printed.find(row({{23, "* * *  ITEM TOTAL"}, {68, "        0.03"}})),
            std::string::npos);
  EXPECT_NE(printed.find(total_sales("         0.03")), std::string::npos);
  printed.clear();
  set_long(global("REPORT_DATE"), day);
  call("DYPRODRP");
  EXPECT_NE(
      printed.find(row({{35, "* * *  ITEM TOTALS"}, {56, "      0.003"}, {68, "        0.03"}})),
      std::string::npos);
}

TEST_F(SalesReportTest, PeriodReportsOfAnEmptySalesFilePrintHeadersAndZeroTotals) {
  add_product("Widget", "EA", 0, 0, 0, 0);
  call("PDSALACCT");
  EXPECT_EQ(occurrences(printed, "PERIOD SALES BY ACCOUNTS"), 1u);
  // Only the end of the report is matched: with no groups, the two lines of the total are all that
  // stands below the header.
  EXPECT_NE(printed.find(total_sales("         0.00") + page_end(2)), std::string::npos);
  printed.clear();
  call("PDSALDATS");
  EXPECT_EQ(occurrences(printed, "PERIOD SALES BY DATES"), 1u);
  EXPECT_NE(printed.find(kEnd + row({{33, "* * * * *  PERIOD TOTAL"}, {66, "          0.00"}}) +
                         page_end(2)),
            std::string::npos);
}

// --- the product summary --------------------------------------------------------

TEST_F(SalesReportTest, ProductSummaryListsEveryProductWithBothTotals) {
  add_sample();
  call("SUMMSALS");
  // This header is two lines shorter than the one of the daily reports: one line feed fewer at the
  // top and no blank line after the title.
  const std::string header = "\n\r" + row({{1, "PRODUCT SALES TO DATE"}, {72, " 3/09/26"}}) +
                             row({{30, "------- PERIOD ------      ------- TO DATE -------"}}) +
                             row({{1, "PRODUCT"},
                                  {22, "UNIT"},
                                  {30, "QUANTITY"},
                                  {45, "AMOUNT"},
                                  {57, "QUANTITY"},
                                  {74, "AMOUNT"}}) +
                             kRule;
  // Gear is missing because the list is made from product records, not from sales. Six lines count
  // below the header, the three blank ones included, and the page holds 59 lines instead of 57
  // because of the shorter header.
  const std::string expected =
      "\r" + header + kEnd +
      row({{1, "Bolt"},
           {23, "BX"},
           {28, "    20.000"},
           {40, "     113.50"},
           {53, "      25.000"},
           {67, "      2000.00"}}) +
      row({{1, "Widget"},
           {23, "EA"},
           {28, "     3.500"},
           {40, "       8.75"},
           {53, "      40.000"},
           {67, "       400.50"}}) +
      kEnd + row({{15, "* * *  TOTALS"}, {37, "        122.25"}, {66, "       2400.50"}}) + kEnd +
      page_end(6, 59);
  EXPECT_EQ(printed, expected);
}

// --- the date prompt ----------------------------------------------------------------

TEST_F(SalesReportTest, DatePromptPrintsOneReportPerDateUntilEsc) {
  add_sample();
  set_long(global("REPORT_DATE"), day);
  keys({"Enter"});  // the date shown: today
  type(" 3/10/26");
  keys({"Enter", "Esc"});
  call("DYPROD");
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(occurrences(printed, "PRODUCT SALES FOR"), 2u);
  EXPECT_NE(printed.find(row({{28, "PRODUCT SALES FOR"}, {46, " 3/09/26"}})), std::string::npos);
  EXPECT_NE(printed.find(row({{28, "PRODUCT SALES FOR"}, {46, " 3/10/26"}})), std::string::npos);
  // The second report starts its totals afresh.
  EXPECT_NE(printed.find(total_sales("         1.00")), std::string::npos);
  EXPECT_EQ(long_of(global("REPORT_DATE")), day + 1);
  EXPECT_EQ(long_of(global("ACTION")), 2);
  // The prompt was on the screen while the report printed.
  ASSERT_FALSE(print_screens.empty());
  const std::string& shown = print_screens.front();
  EXPECT_NE(shown.find("DATE OF SALES TO PRINT"), std::string::npos);
  EXPECT_NE(shown.find("Date:   3/09/26"), std::string::npos);
  EXPECT_NE(shown.find("\u2554" + std::string() + "\u2550"), std::string::npos);  // frame top
  EXPECT_NE(shown.find("\u2560"), std::string::npos);  // separator under the title
  // RETURN closed it.
  EXPECT_EQ(hp->screen_text().find("DATE OF SALES TO PRINT"), std::string::npos);
}

TEST_F(SalesReportTest, DatePromptOfTheAccountsReportPrintsIt) {
  add_sample();
  set_long(global("REPORT_DATE"), day);
  keys({"Enter", "Esc"});
  call("DYACCTS");
  EXPECT_EQ(occurrences(printed, "ACCOUNT SALES FOR"), 1u);
  EXPECT_EQ(occurrences(printed, "PRODUCT SALES FOR"), 0u);
}

TEST_F(SalesReportTest, DatePromptRefusesAnEmptyDate) {
  add_sample();
  set_long(global("REPORT_DATE"), 0);
  keys({"Enter"});       // no date: a beep, the date field again
  keys({"Ctrl-Enter"});  // Ctrl-Enter does not print without a date either
  type(" 3/09/26");
  keys({"Enter", "Esc"});
  call("DYPROD");
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(occurrences(printed, "PRODUCT SALES FOR"), 1u);
  EXPECT_NE(printed.find(" 3/09/26"), std::string::npos);
}

TEST_F(SalesReportTest, DatePromptLeavesWithoutPrinting) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> keys;
    int action_before, action_after;
  } cases[] = {
      {"Ctrl-Esc", {"Ctrl-Esc"}, 0, 0},
      {"Esc", {"Esc"}, 0, 0},
      // a delete request reaching the print field is cleared and ends it
      {"delete request", {"Enter"}, 3, 0},
  };
  add_sample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printed.clear();
    set_long(global("REPORT_DATE"), day);
    set_long(global("ACTION"), c.action_before);
    keys(c.keys);
    call("DYPROD");
    EXPECT_EQ(hp->keys_left(), 0u);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(long_of(global("ACTION")), c.action_after);
  }
}

}  // namespace
}  // namespace zv::test
