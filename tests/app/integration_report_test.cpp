// End to end: a product listing printed from SALEITEM.DAT read in key
// order, with a page header that shows the global PAGE, a detail line of
// string and picture fields of the record and a page footer, through the
// default printer (a file sink); the printed bytes are compared whole.

#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/report/report.h"
#include "engine/report/report_builder.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

// Prints listings through the report engine and compares the whole printer file with a text built
// by hand. A declaration callback builds the lines and leaves their handles in operands; the
// procedure body then reads records through a key and prints from the shared record buffer. The
// listing must be declared and the file opened before the procedure is called, since the body
// relies on both. Records are added out of name order, so the output also proves that reading
// follows the key.
class ReportRunTest : public IntegrationTest {
 protected:
  void declare_listing(uint8_t page_length) {
    page = g.short_var("PAGE");
    line = g.short_var("LINE");
    // The page length is captured by copy, so the declaration callback does not depend on this
    // function's argument still being alive. The line and page counters are created before it
    // because the report options take them.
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
                // Columns count from 1: the unit fills 24 and 25, the price 28 to 37 and the
                // year-to-date amount 40 to 52, which leaves two blanks between neighbours.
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
    // Positions the file at the start of the product key; without it the reading order would not
    // be set here.
    SET(op("ITM:ITEMKEY"));
    open_report(report);
    while (!file_eof(op("ITM"))) {
      NEXT(op("ITM"));
      // Leaves before printing, so a failed read cannot print the buffer's contents as another
      // product.
      if (error_code() != 0) break;
      print_line(detail_line);
    }
    close_report(report);
    RETURN();
  }

  void add_product(const char* name, const char* unit, double price, double ytd) {
    // The record buffer is shared by successive adds, so it is cleared to keep one product's
    // values out of the next.
    clear_record(op("ITM:RECORD"));
    set_text(op("ITM:DESCRIPTION"), name);
    set_text(op("ITM:UNIT"), unit);
    set_real(op("ITM:PRICE"), price);
    set_real(op("ITM:AMTYTD"), ytd);
    ADD(op("ITM"));
    // A fatal assertion in a helper returns from the helper only; the calling test goes on and is
    // still marked as failed.
    ASSERT_EQ(error_code(), 0) << name << ": " << error_text();
  }

  static std::string pad(std::string s, size_t n) {
    // Also cuts a text longer than n, so n must be at least the text's length.
    s.resize(n, ' ');
    return s;
  }

  Operand page = kOmitted, line = kOmitted, report = kOmitted, detail_line = kOmitted;
};

TEST_F(ReportRunTest, ProductListingOfTwoPagesMatchesTheGoldenText) {
  // Three detail lines fit on a page besides header and footer, so four products need a second
  // page.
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
  // "bolt" comes between "Anvil" and "Gear", so the key ignores case; plain byte order would put
  // it last.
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

// A company listing without pages: name, telephone and ZIP code through
// their patterns, the sales amount, and a total line whose picture
// variable the program adds each company's sales into.
TEST_F(ReportRunTest, CompanyListingWithPatternsAndAnAccumulatedTotal) {
  // The local detail_line hides the fixture's member of the same name. The callbacks capture these
  // locals by reference, which works because the call happens within this test.
  Operand detail_line = kOmitted, total_line = kOmitted, total = kOmitted, rpt = kOmitted;
  install({{"COMPLIST",
            [&] {
              SET(op("COM:NAME_KEY"));
              open_report(rpt);
              set_text(total, "");
              for (;;) {
                NEXT(op("COM"));
                // The end of the file shows up here as an error from NEXT, which is what ends the
                // loop.
                if (error_code() != 0) break;
                print_line(detail_line);
                // Runs once per company read: 0.25 + 100000 + 1234.5 gives the 101234.75 of the
                // total line.
                add_to(op("COM:SALES"), total);
              }
              print_line(total_line);
              close_report(rpt);
              RETURN();
            },
            false, 0,
            [&](DeclBuilder& b) {
              Operand phone = picture(b, "@P(###)###-####P"), zip = picture(b, "@P#####-####P"),
                      n14_2 = picture(b, "@N14.2");
              ReportBuilder rb(b, "COMPLIST", {});
              ReportLine d(&b);
              d.string_field(op("COM:NAME"), 12)
                  .at(14)
                  .picture_field(op("COM:PHONE"), phone)
                  .at(29)
                  .picture_field(op("COM:ZIP"), zip)
                  .at(40)
                  .picture_field(op("COM:SALES"), n14_2)
                  .end_row();
              detail_line = rb.line(d);
              ReportLine t(&b);
              t.at(29).literal("TOTAL").at(40).text_picture(n14_2, 14, "TOTAL").end_row();
              total_line = rb.line(t);
              // Looks up the variable by the label given to text_picture, so that line must be
              // built first.
              total = b.operand("TOTAL");
              rpt = rb.report();
            }}});
  open_or_create(op("COM"));
  struct Row {
    const char* name;
    double phone, zip, sales;
  } rows[] = {{"Zeta", 2125551234, 123456789, 1234.5},
              {"acme", 5551234, 2134, 0.25},
              {"Mid Co", 0, 0, 100000}};
  for (const auto& r : rows) {
    clear_record(op("COM:RECORD"));
    set_text(op("COM:NAME"), r.name);
    set_real(op("COM:PHONE"), r.phone);
    set_real(op("COM:ZIP"), r.zip);
    set_real(op("COM:SALES"), r.sales);
    ADD(op("COM"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  call("COMPLIST");
  const std::string end = "\n\r\r";
  // With no page options there is no header, footer or filling out, so the file ends right after
  // the total line.
  EXPECT_EQ(slurp("PRINTER.TXT"),
            "acme         (000)555-1234  00000-2134           0.25" + end +
                "Mid Co       (000)000-0000  00000-0000      100000.00" + end +
                "Zeta         (212)555-1234  12345-6789        1234.50" + end +
                std::string(28, ' ') + "TOTAL      " + "     101234.75" + end);
}

}  // namespace
}  // namespace zv::test
