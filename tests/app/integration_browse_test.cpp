// End to end: a company browse list.  The table of a point field over a
// repeated row is filled from COMPANY.DAT read with SET and NEXT in key
// order; Down past the bottom row scrolls the table (scroll_area) and shows
// the next record, PgDn fills the next page, Enter chooses a row.

#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/fields/accept.h"
#include "engine/fields/menu_field.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "engine/screen/screen_statements.h"
#include "engine/windows/help_window.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

constexpr int kRows = 9;

class BrowseTest : public IntegrationTest {
 protected:
  // Companies added in this order; the list shows them in key order
  // (upper-cased names).
  void add_companies(const std::vector<std::pair<std::string, std::string>>& companies) {
    open_or_create(op("COM"));
    for (const auto& [name, city] : companies) {
      clear_record(op("COM:RECORD"));
      set_text(op("COM:NAME"), name);
      set_text(op("COM:CITY"), city);
      ADD(op("COM"));
      ASSERT_EQ(error_code(), 0) << name << ": " << error_text();
    }
  }

  // BROWSE: a window of 15 x 54 at row 3, column 5; the table at window
  // row 5, column 3: 9 rows of the name (30) and at column 34 the city (15),
  // the bar 49 wide.  It runs until Enter or Esc and notes the choice.
  void declare_browse() {
    install({{"BROWSE", [this] { browse_body(); }, false, 0,
              [this](DeclBuilder& b) {
                index = b.long_var("ROWINDEX");
                table_row = b.long_const(7);
                table_col = b.long_const(7);
                table_rows = b.long_const(kRows);
                table_cols = b.long_const(49);
                one = b.long_const(1);
                ScreenBuilder s(b, {.height = 15,
                                    .width = 54,
                                    .colour = 0x17,
                                    .row = b.long_const(3),
                                    .col = b.long_const(5)});
                s.text(1, 20, "Company List", 0x17);
                s.begin_repeat(5, 3, kRows, 1, 1, 0, index);
                name_cell = s.string_var(5, 3, 30, 0x17);
                city_cell = s.string_var(5, 34, 15, 0x17);
                s.point_field({.row = 5, .col = 3, .highlight = 0x70}, 1, 49);
                s.end_repeat();
                screen = s.finish();
              }}});
  }

  void show_row(int32_t k) {
    set_long(index, k);
    assign(op("COM:NAME"), name_cell);
    assign(op("COM:CITY"), city_cell);
  }

  // Fills the page from the file position; rows past the end are blanked.
  void fill_page() {
    for (int32_t k = 1; k <= kRows; ++k) {
      if (file_eof(op("COM"))) {
        set_long(index, k);
        set_text(name_cell, "");
        set_text(city_cell, "");
        continue;
      }
      NEXT(op("COM"));
      show_row(k);
    }
    set_long(index, 1);
  }

  void browse_body() {
    open_screen(screen);
    SET(op("COM:NAME_KEY"));
    fill_page();
    alert_key();
    alert_key(kKeyF1);
    for (;;) {
      accept();
      const uint16_t key = last_key();
      if (key == kKeyEsc) break;
      if (key == kKeyF1) {
        f1_screens.push_back(hp->screen_text());
        continue;
      }
      if (key == kKeyEnter) {
        choice = menu_choice();
        chosen_index = long_of(index);
        break;
      }
      if (key == kKeyDown && menu_choice() == 0 && !file_eof(op("COM"))) {
        scroll_area(table_row, table_col, table_rows, table_cols, one);
        NEXT(op("COM"));
        show_row(kRows);
        pages.push_back(page());
      } else if (key == kKeyPgDn && !file_eof(op("COM"))) {
        fill_page();
        pages.push_back(page());
      }
    }
    pages.push_back(page());
    row4_attr = hp->attr(10, 7);
    RETURN();
  }

  // The table's rows as shown: name and city.
  std::vector<std::string> page() const {
    std::vector<std::string> rows;
    for (int r = 0; r < kRows; ++r)
      rows.push_back(cells(7 + r, 7, 30) + "|" + cells(7 + r, 38, 15));
    return rows;
  }
  static std::string row(std::string name, std::string city) {
    name.resize(30, ' ');
    city.resize(15, ' ');
    return name + "|" + city;
  }

  Operand index = kOmitted, name_cell = kOmitted, city_cell = kOmitted, screen = kOmitted;
  Operand table_row = kOmitted, table_col = kOmitted, table_rows = kOmitted, table_cols = kOmitted,
          one = kOmitted;
  uint8_t row4_attr = 0;
  std::vector<std::string> f1_screens;
  int choice = -1;
  int32_t chosen_index = -1;
  std::vector<std::vector<std::string>> pages;
};

const std::vector<std::pair<std::string, std::string>> kTwelve = {
    {"Kappa Mills", "Boston"}, {"alpha foods", "Austin"}, {"Lambda Tools", "Dallas"},
    {"Beta Works", "Denver"},  {"Iota Paper", "Miami"},   {"gamma & Co", "Tulsa"},
    {"Delta Farms", "Reno"},   {"Theta Glass", "Omaha"},  {"epsilon Inc", "Provo"},
    {"Zeta Motors", "Macon"},  {"Eta Supply", "Akron"},   {"Mu Textiles", "Salem"},
};

TEST_F(BrowseTest, TableIsFilledInKeyOrderAndEnterChoosesTheHighlightedRow) {
  declare_browse();
  add_companies(kTwelve);
  keys({"Down", "Down", "Down", "Enter"});
  call("BROWSE");
  EXPECT_EQ(choice, 4);
  EXPECT_EQ(chosen_index, 4);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> expected = {
      row("alpha foods", "Austin"), row("Beta Works", "Denver"),  row("Delta Farms", "Reno"),
      row("epsilon Inc", "Provo"),  row("Eta Supply", "Akron"),   row("gamma & Co", "Tulsa"),
      row("Iota Paper", "Miami"),   row("Kappa Mills", "Boston"), row("Lambda Tools", "Dallas"),
  };
  EXPECT_EQ(pages[0], expected);
  // The bar stood on row 4 while Enter was read; it is gone now and the
  // row has the table's colour again.
  EXPECT_EQ(row4_attr, 0x17);
  // RETURN closed the list: the cells beneath are back.
  EXPECT_EQ(cells(10, 7, 30), std::string(30, ' '));
}

TEST_F(BrowseTest, DownPastTheBottomScrollsAndPgDnShowsTheNextPage) {
  declare_browse();
  add_companies(kTwelve);
  // Eight Downs reach row 9, the ninth runs off the page: one line scrolls.
  for (int i = 0; i < 9; ++i) keys({"Down"});
  keys({"PgDn", "Down", "Down", "Enter"});
  call("BROWSE");
  ASSERT_EQ(pages.size(), 3u);
  const std::vector<std::string> scrolled = {
      row("Beta Works", "Denver"),  row("Delta Farms", "Reno"),    row("epsilon Inc", "Provo"),
      row("Eta Supply", "Akron"),   row("gamma & Co", "Tulsa"),    row("Iota Paper", "Miami"),
      row("Kappa Mills", "Boston"), row("Lambda Tools", "Dallas"), row("Mu Textiles", "Salem"),
  };
  EXPECT_EQ(pages[0], scrolled);
  // PgDn: the next page holds the last two companies, the rest blank.
  std::vector<std::string> last(kRows, row("", ""));
  last[0] = row("Theta Glass", "Omaha");
  last[1] = row("Zeta Motors", "Macon");
  EXPECT_EQ(pages[1], last);
  // The bar never stands on a blank row: Down on row 2 runs off the page
  // as at the bottom; at the end of the file nothing scrolls, and Enter
  // chooses row 2.
  EXPECT_EQ(pages[2], last);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(chosen_index, 2);
}

// The locator of a browse list: the letters typed so far go into the key's
// field, SET(key, key) positions at the first company not below them, NEXT
// reads it; past the last company NEXT fails and PREVIOUS gives the last.
TEST_F(BrowseTest, LocatorFindsTheFirstCompanyNotBelowTheTypedLetters) {
  declare_browse();
  add_companies(kTwelve);
  struct Case {
    const char* typed;
    const char* found;
  } cases[] = {
      {"a", "alpha foods"},
      {"ACM", "alpha foods"},
      {"AM", "Beta Works"},
      {"e", "epsilon Inc"},
      {"eta", "Eta Supply"},
      {"GAMMA &", "gamma & Co"},
      {"lambda tools", "Lambda Tools"},
      {"mz", "Theta Glass"},
      {"zz", "Zeta Motors"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    clear_record(op("COM:RECORD"));
    set_text(op("COM:NAME"), c.typed);
    SET(op("COM:NAME_KEY"), op("COM:NAME_KEY"));
    if (file_eof(op("COM")))
      PREVIOUS(op("COM"));
    else
      NEXT(op("COM"));
    ASSERT_EQ(error_code(), 0) << error_text();
    EXPECT_EQ(trimmed(op("COM:NAME")), c.found);
  }
}

// The program names no help topics: with the engine's help key installed,
// F1 reaches the list (which opens its own help window) and no help box
// is shown.
TEST_F(BrowseTest, F1WithoutAHelpTopicReachesTheList) {
  declare_browse();
  add_companies(kTwelve);
  install_help_key_hook();
  keys({"Down", "F1", "Enter"});
  call("BROWSE");
  ASSERT_EQ(f1_screens.size(), 1u);
  EXPECT_EQ(f1_screens[0].find("help"), std::string::npos) << f1_screens[0];
  EXPECT_EQ(choice, 2);  // the bar stayed on row 2
  EXPECT_EQ(hp->keys_left(), 0u);
}

}  // namespace
}  // namespace zv::test
