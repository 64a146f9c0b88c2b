// End to end: a product listing printed from SALEITEM.DAT read in key
// order, with a page header that shows the global PAGE, a detail line of
// string and picture fields of the record and a page footer, through the
// default printer (a file sink); the printed bytes are compared whole.

#include "engine/core/clear.h"
#include "engine/screen/report.h"
#include "engine/screen/report_builder.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

class ReportRunTest : public IntegrationTest {
 protected:
  void declare_listing(uint8_t page_length) {
    page = g.short_var("PAGE");
    line = g.short_var("LINE");
    install({{"PRODLIST", [this] { listing_body(); }, false, 0,
              [this, page_length](DeclBuilder& b) {
                Operand n3 = picture(b, "@N3"), n10_3 = picture(b, "@N10.3"),
                        n13_2 = picture(b, "@N13.2");
                ReportBuilder rb(
                    b, "PRODLIST",
                    {.page_length = page_length, .line_count = line, .page_count = page});
                ReportLine head(&b);
                head.literal("PRODUCT LIST").at(30).literal("PAGE").at(35).picture_field(page, n3);
                head.end_row();
                head.literal("Product").at(24).literal("Unit").at(31).literal("Price").end_row();
                rb.header(head);
                ReportLine detail(&b);
                detail.string_field(op("ITM:DESCRIPTION"), 20)
                    .at(24)
                    .string_field(op("ITM:UNIT"), 2)
                    .at(28)
                    .picture_field(op("ITM:PRICE"), n10_3)
                    .at(40)
                    .picture_field(op("ITM:AMTYTD"), n13_2)
                    .end_row();
                detail_line = rb.line(detail);
                ReportLine foot(&b);
                foot.raw("\n").at(30).literal("- END OF PAGE -").end_row();
                rb.footer(foot);
                report = rb.report();
              }}});
  }

  void listing_body() {
    SET(op("ITM:ITEMKEY"));
    open_report(report);
    while (!file_eof(op("ITM"))) {
      NEXT(op("ITM"));
      if (error_code() != 0) break;
      print_line(detail_line);
    }
    close_report(report);
    RETURN();
  }

  void add_product(const char* name, const char* unit, double price, double ytd) {
    clear_record(op("ITM:RECORD"));
    set_text(op("ITM:DESCRIPTION"), name);
    set_text(op("ITM:UNIT"), unit);
    set_real(op("ITM:PRICE"), price);
    set_real(op("ITM:AMTYTD"), ytd);
    ADD(op("ITM"));
    ASSERT_EQ(error_code(), 0) << name << ": " << error_text();
  }

  static std::string pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  }

  Operand page = kOmitted, line = kOmitted, report = kOmitted, detail_line = kOmitted;
};

TEST_F(ReportRunTest, ProductListingOfTwoPagesMatchesTheGoldenText) {
  declare_listing(3);
  open_or_create(op("ITM"));
  add_product("Widget", "EA", 2.5, 1234.5);
  add_product("bolt", "BX", 0.125, 10);
  add_product("Gear", "EA", 12, 0);
  add_product("Anvil", "LB", 99.999, 100000.25);
  call("PRODLIST");

  const std::string end = "\n\r\r";
  auto header = [&](const char* n) {
    return pad("PRODUCT LIST", 29) + "PAGE " + n + end + pad("Product", 23) + "Unit   Price" + end;
  };
  auto detail = [&](const char* name, const char* unit, const char* price, const char* ytd) {
    return pad(name, 23) + unit + "  " + price + "  " + ytd + end;
  };
  const std::string footer = "\n" + std::string(29, ' ') + "- END OF PAGE -" + end;
  const std::string expected =
      header("  1") + detail("Anvil", "LB", "    99.999", "    100000.25") +
      detail("bolt", "BX", "     0.125", "        10.00") +
      detail("Gear", "EA", "    12.000", "         0.00") +
      // the fourth line does not fit: footer, next page
      "\r" + footer + header("  2") + detail("Widget", "EA", "     2.500", "      1234.50") +
      // close_report fills the last page out
      "\r\n\n" + footer;
  std::string printed = slurp("PRINTER.TXT");
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(long_of(page), 2);
  // Page 2 counted from 1: header 2, one detail, 2 lines filled out,
  // footer 2.
  EXPECT_EQ(long_of(line), 1 + 2 + 1 + 2 + 2);
}

TEST_F(ReportRunTest, EmptyFilePrintsOnePageOfHeaderAndFooter) {
  declare_listing(3);
  open_or_create(op("ITM"));
  call("PRODLIST");
  const std::string end = "\n\r\r";
  const std::string footer = "\n" + std::string(29, ' ') + "- END OF PAGE -" + end;
  // The page is filled out: three empty lines before the footer.
  const std::string expected = pad("PRODUCT LIST", 29) + "PAGE   1" + end + pad("Product", 23) +
                               "Unit   Price" + end + "\r\n\n\n" + footer;
  EXPECT_EQ(slurp("PRINTER.TXT"), expected);
}

}  // namespace
}  // namespace zv::test
