// End to end: recording sales.  A sales form looks the company and the
// product up by key, carries the sale's quantity and amount into the
// product's and the company's totals, PUTs both and ADDs the sale; a
// change applies the difference.  The sales keys put a company's sales in
// date order and the date key all sales in date order, whatever the day
// numbers' bytes.

#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "engine/fields/accept.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

class SaleTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    sale_date = g.long_var("SALE_DATE");
    old_quantity = g.real_var("OLD_QUANTITY");
    old_amount = g.real_var("OLD_AMOUNT");
    action = g.short_var("ACTION");
  }

  void add_sale(const char* company, int32_t day, const char* item, double qty, double amount) {
    clear_record(op("SAL:RECORD"));
    set_text(op("SAL:COMPANY"), company);
    set_long(op("SAL:DATE"), day);
    set_text(op("SAL:ITEM"), item);
    set_real(op("SAL:QUANTITY"), qty);
    set_real(op("SAL:AMOUNT"), amount);
    ADD(op("SAL"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }

  // Reads the file through the key from its start: company|date per record.
  std::vector<std::string> in_order(std::string_view key) {
    std::vector<std::string> out;
    SET(op(key));
    for (;;) {
      NEXT(op("SAL"));
      if (error_code() != 0) break;
      out.push_back(trimmed(op("SAL:COMPANY")) + "|" + std::to_string(long_of(op("SAL:DATE"))));
    }
    return out;
  }

  // UPD_SALES, reduced to what carries the totals: the sale's fields in a
  // window, the company and product looked up by key when their fields are
  // completed, the totals and the statements on the save field.
  void declare_sales_form() {
    install({{"MAIN", [] { RETURN(); }},
             {"UPD_SALES", [this] { sales_form(); }, false, 0,
              [this](DeclBuilder& b) {
                Operand s30 = picture(b, "@S30"), s20 = picture(b, "@S20"),
                        date = picture(b, "@D1"), n10_3 = picture(b, "@N10.3"),
                        n11_2 = picture(b, "@N11.2");
                n_flag = b.string_const("N");
                ScreenBuilder s(b, {.height = 11, .width = 53, .colour = 0x31});
                s.text(2, 17, "[ Sales Information ]", 0x3E);
                s.entry_field({.row = 2, .col = 2});
                auto field = [&](uint8_t row, Operand pic, Operand var) {
                  s.entry_field({.row = row,
                                 .col = 14,
                                 .colour = 0x3F,
                                 .highlight = 0x70,
                                 .flags = kEntryRequired,
                                 .picture = pic,
                                 .variable = var});
                };
                field(6, s30, op("SAL:COMPANY"));
                field(7, date, op("SAL:DATE"));
                field(8, s20, op("SAL:ITEM"));
                field(9, n10_3, op("SAL:QUANTITY"));
                field(10, n11_2, op("SAL:AMOUNT"));
                s.entry_field({.row = 10, .col = 25});
                form = s.finish();
              }}});
  }

  void sales_form() {
    open_screen(form);
    assign(op("SAL:QUANTITY"), old_quantity);
    assign(op("SAL:AMOUNT"), old_amount);
    if (long_of(action) == 1) assign(sale_date, op("SAL:DATE"));
    display_fields();
    for (;;) {
      accept();
      switch (current_field()) {
        case 1:
          if (last_key() == 256) {
            RETURN();
            return;
          }
          break;
        case 2:
          assign(op("SAL:COMPANY"), op("COM:NAME"));
          GET(op("COM"), op("COM:NAME_KEY"));
          lookups.push_back(error_code());
          break;
        case 4:
          assign(op("SAL:ITEM"), op("ITM:DESCRIPTION"));
          GET(op("ITM"), op("ITM:ITEMKEY"));
          lookups.push_back(error_code());
          break;
        case 7:
          save();
          set_long(action, 0);
          RETURN();
          return;
      }
    }
  }

  void save() {
    const Operand totals[][2] = {{op("SAL:QUANTITY"), op("ITM:QTRPRD")},
                                 {op("SAL:AMOUNT"), op("ITM:AMTPRD")},
                                 {op("SAL:QUANTITY"), op("ITM:QTYTD")},
                                 {op("SAL:AMOUNT"), op("ITM:AMTYTD")},
                                 {op("SAL:AMOUNT"), op("COM:SALES")}};
    const Operand old[] = {old_quantity, old_amount, old_quantity, old_amount, old_amount};
    for (size_t i = 0; i < 5; ++i) {
      add_to(totals[i][0], totals[i][1]);
      if (long_of(action) == 2) subtract_from(old[i], totals[i][1]);
    }
    if (long_of(action) == 1) {
      assign(n_flag, op("SAL:ARP"));
      assign(n_flag, op("SAL:INVP"));
    }
    PUT(op("ITM"));
    PUT(op("COM"));
    if (long_of(action) == 1) {
      ADD(op("SAL"));
      save_error = error_code();
      assign(op("SAL:DATE"), sale_date);
    } else {
      PUT(op("SAL"));
      save_error = error_code();
    }
  }

  // A product with period and year-to-date totals 10 and 200.00, a company
  // with sales 1000.00.
  void stock() {
    for (const char* f : {"SAL", "COM", "ITM"}) open_or_create(op(f));
    clear_record(op("ITM:RECORD"));
    set_text(op("ITM:DESCRIPTION"), "Widget");
    for (const char* f : {"ITM:QTRPRD", "ITM:QTYTD"}) set_real(op(f), 10);
    for (const char* f : {"ITM:AMTPRD", "ITM:AMTYTD"}) set_real(op(f), 200);
    ADD(op("ITM"));
    ASSERT_EQ(error_code(), 0) << error_text();
    clear_record(op("COM:RECORD"));
    clear_record(op("COM:NOTES"));
    set_text(op("COM:NAME"), "Acme");
    set_real(op("COM:SALES"), 1000);
    ADD(op("COM"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }

  // Reads the product and the company again from their files.
  void reread() {
    clear_record(op("ITM:RECORD"));
    set_text(op("ITM:DESCRIPTION"), "WIDGET");
    GET(op("ITM"), op("ITM:ITEMKEY"));
    ASSERT_EQ(error_code(), 0) << error_text();
    clear_record(op("COM:RECORD"));
    set_text(op("COM:NAME"), "ACME");
    GET(op("COM"), op("COM:NAME_KEY"));
    ASSERT_EQ(error_code(), 0) << error_text();
  }

  Operand sale_date = kOmitted, old_quantity = kOmitted, old_amount = kOmitted, action = kOmitted;
  Operand form = kOmitted, n_flag = kOmitted;
  std::vector<int> lookups;
  int save_error = -1;
};

TEST_F(SaleTest, AddedSaleCarriesItsTotalsAndAChangeTheDifference) {
  declare_sales_form();
  stock();
  set_long(sale_date, date_to_day(3, 9, 2026));

  // Add: 5 units for 100.00; the date offered is SALE_DATE.  Without the
  // insert flag the numbers are typed positionally: the point ends the
  // integer part.
  clear_record(op("SAL:RECORD"));
  set_long(action, 1);
  type("acme");
  keys({"Enter", "Enter"});
  type("widget");
  keys({"Enter"});
  type("5.");
  keys({"Enter"});
  type("100.");
  keys({"Enter"});
  call("UPD_SALES");
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(lookups, (std::vector<int>{0, 0}));
  EXPECT_EQ(save_error, 0) << error_text();
  EXPECT_EQ(long_of(action), 0);
  reread();
  EXPECT_DOUBLE_EQ(real_of(op("ITM:QTRPRD")), 15);
  EXPECT_DOUBLE_EQ(real_of(op("ITM:AMTPRD")), 300);
  EXPECT_DOUBLE_EQ(real_of(op("ITM:QTYTD")), 15);
  EXPECT_DOUBLE_EQ(real_of(op("ITM:AMTYTD")), 300);
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 1100);

  // The sale as stored.
  clear_record(op("SAL:RECORD"));
  SET(op("SAL:COMSALESKEY"));
  NEXT(op("SAL"));
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(trimmed(op("SAL:COMPANY")), "acme");
  EXPECT_EQ(long_of(op("SAL:DATE")), date_to_day(3, 9, 2026));
  EXPECT_EQ(trimmed(op("SAL:ITEM")), "widget");
  EXPECT_DOUBLE_EQ(real_of(op("SAL:QUANTITY")), 5);
  EXPECT_DOUBLE_EQ(real_of(op("SAL:AMOUNT")), 100);
  EXPECT_EQ(text_of(op("SAL:ARP")), "N");
  EXPECT_EQ(text_of(op("SAL:INVP")), "N");

  // Change: 7 units for 140.00.  The quantity and amount fields are
  // cleared with Ctrl-Home and typed anew.
  set_long(action, 2);
  lookups.clear();
  keys({"Enter", "Enter", "Enter", "Ctrl-Home"});
  type("7.");
  keys({"Enter", "Ctrl-Home"});
  type("140.");
  keys({"Enter"});
  call("UPD_SALES");
  EXPECT_EQ(hp->keys_left(), 0u);
  EXPECT_EQ(save_error, 0) << error_text();
  reread();
  EXPECT_DOUBLE_EQ(real_of(op("ITM:QTRPRD")), 17);
  EXPECT_DOUBLE_EQ(real_of(op("ITM:AMTPRD")), 340);
  EXPECT_DOUBLE_EQ(real_of(op("ITM:QTYTD")), 17);
  EXPECT_DOUBLE_EQ(real_of(op("ITM:AMTYTD")), 340);
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 1140);
  EXPECT_EQ(record_count(op("SAL:DATEKEY")), 1);
  for (size_t i : {0u, 1u, 4u})
    for (auto& p : check_program_file(i)) ADD_FAILURE() << p;
}

TEST_F(SaleTest, SalesKeysOrderByCompanyThenDateAndByDateThenCompany) {
  install({{"MAIN", [] { RETURN(); }}});
  open_or_create(op("SAL"));
  // Day numbers far apart and close together, so that their low bytes do
  // not sort as the numbers do.
  const int32_t d1 = date_to_day(6, 1, 1989), d2 = date_to_day(12, 31, 1999),
                d3 = date_to_day(1, 1, 2000), d4 = date_to_day(2, 29, 2024),
                d5 = date_to_day(3, 15, 2026);
  add_sale("Beta", d5, "Gear", 1, 10);
  add_sale("acme", d3, "Widget", 1, 10);
  add_sale("Acme", d1, "Bolt", 1, 10);
  add_sale("Beta", d2, "Widget", 1, 10);
  add_sale("ACME", d5, "Widget", 1, 10);
  add_sale("acme", d4, "Gear", 1, 10);
  add_sale("Beta", d1, "Bolt", 1, 10);

  auto row = [](const char* c, int32_t d) { return std::string(c) + "|" + std::to_string(d); };
  EXPECT_EQ(
      in_order("SAL:COMSALESKEY"),
      (std::vector<std::string>{row("Acme", d1), row("acme", d3), row("acme", d4), row("ACME", d5),
                                row("Beta", d1), row("Beta", d2), row("Beta", d5)}));
  EXPECT_EQ(
      in_order("SAL:DATEKEY"),
      (std::vector<std::string>{row("Acme", d1), row("Beta", d1), row("Beta", d2), row("acme", d3),
                                row("acme", d4), row("ACME", d5), row("Beta", d5)}));
  for (auto& p : check_program_file(0)) ADD_FAILURE() << p;
}

// REAL totals that were added to and taken from keep tiny remainders
// (0.1 + 0.2 - 0.3 is 5.55e-17); such a total shows as 0.00 and a new
// amount typed over it is stored positive.
TEST_F(SaleTest, TotalWithATinyRemainderIsEditedAsShown) {
  Operand form = kOmitted;
  Operand tenth = g.real_const(0.1), fifth = g.real_const(0.2), three_tenths = g.real_const(0.3);
  std::string shown;
  install({{"EDIT",
            [&] {
              open_screen(form);
              display_fields();
              shown = cells(2, 2, 11);
              accept();
              RETURN();
            },
            false, 0,
            [&](DeclBuilder& b) {
              Operand n11_2 = picture(b, "@N11.2");
              ScreenBuilder s(b, {.height = 5,
                                  .width = 40,
                                  .colour = 0x17,
                                  .row = b.long_const(1),
                                  .col = b.long_const(1)});
              s.entry_field({.row = 2,
                             .col = 2,
                             .colour = 0x1F,
                             .highlight = 0x70,
                             .picture = n11_2,
                             .variable = op("ITM:AMTPRD")});
              form = s.finish();
            }}});
  set_real(op("ITM:AMTPRD"), 0);
  add_to(tenth, op("ITM:AMTPRD"));
  add_to(fifth, op("ITM:AMTPRD"));
  subtract_from(three_tenths, op("ITM:AMTPRD"));
  ASSERT_NE(real_of(op("ITM:AMTPRD")), 0.0);
  type("250.");
  keys({"Enter"});
  call("EDIT");
  EXPECT_EQ(shown, "       0.00");
  EXPECT_DOUBLE_EQ(real_of(op("ITM:AMTPRD")), 250.0);
}

}  // namespace
}  // namespace zv::test
