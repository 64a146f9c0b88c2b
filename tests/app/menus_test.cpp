// The title screen and the menus of the real program, driven through the
// headless keyboard.  The procedures the menus lead to are replaced by
// recorders, so that each test sees exactly which procedure a choice
// called; F9 in a key script takes a snapshot of the screen at that point.

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/date.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/screen.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

// The screen as it was at one F9 of the script.
struct Snapshot {
  std::vector<std::string> rows;  // 25 rows of code page 437 characters
  std::vector<uint8_t> attrs;     // 25 x 80
  int top = 0, left = 0;          // the innermost window (0 when none)
  size_t screens = 0;             // open screens
  std::string text(int row, int col, int len) const {
    return rows[size_t(row - 1)].substr(size_t(col - 1), size_t(len));
  }
  uint8_t attr(int row, int col) const { return attrs[size_t((row - 1) * 80 + col - 1)]; }
};

class MenusTest : public IntegrationTest {
 protected:
  // Installs the program with every procedure outside the title screen
  // and the menus replaced by a recorder of its name.
  void install_program_with_recorders() {
    static const std::set<std::string_view> kOwn = {
        "KESTOVAN", "TITLE", "MAIN_MENU", "SALESMENU", "SALRPTMENU", "FILELIST", "RESTSALS"};
    defs_.clear();
    calls.clear();
    snaps.clear();
    for (const ProcedureDef& d : app::procedure_defs()) {
      ProcedureDef copy = d;
      if (!kOwn.count(d.name)) {
        std::string name(d.name);
        copy.code = [this, name] {
          calls.push_back(name);
          RETURN();
        };
      }
      defs_.push_back(copy);
    }
    global_ = DeclBuilder(DeclBuilder::kGlobalTable);
    app::declare_files(global_);
    app::declare_globals(global_);
    install_program(global_, defs_);
    set_function_key_hook([this](uint16_t code) {
      if (code != kKeyF9) return int(code);
      Snapshot s;
      for (int r = 1; r <= 25; ++r) {
        std::string row;
        for (int c = 1; c <= 80; ++c) row += char(hp->ch(r, c));
        s.rows.push_back(row);
      }
      for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) s.attrs.push_back(hp->attr(r, c));
      s.screens = open_screen_count();
      if (ScreenContext* top = top_screen()) {
        s.top = top->top;
        s.left = top->left;
      }
      snaps.push_back(std::move(s));
      return 0;
    });
  }

  // Runs the main procedure with the scripted keys; every key must be used.
  void run_program(std::initializer_list<std::string_view> script) {
    hp->push_keys(script);
    EXPECT_EQ(run_main("KESTOVAN"), 255);
    EXPECT_EQ(error.code, 0) << error.text;
    EXPECT_EQ(hp->keys_left(), 0u);
    EXPECT_TRUE(engine().call_stack.empty());
  }

  static constexpr uint16_t kKeyF9 = 2057;
  std::vector<std::string> calls;
  std::vector<Snapshot> snaps;

 private:
  DeclBuilder global_{DeclBuilder::kGlobalTable};
  std::vector<ProcedureDef> defs_;
};

// Keys from the title screen into the menus: the Downs and the Enter
// that choose an item.
std::vector<std::string_view> choose(int item) {
  std::vector<std::string_view> k(size_t(item - 1), "Down");
  k.push_back("Enter");
  return k;
}

void push(platform::HeadlessPlatform& hp, const std::vector<std::string_view>& names) {
  for (auto n : names) hp.push_key(n);
}

// An empty folder: the six files are made, the title screen is shown over
// the main menu, Enter leaves it with ACTION 0 and SALE_DATE today.
TEST_F(MenusTest, StartShowsTheTitleOverTheMainMenu) {
  install_program_with_recorders();
  set_long(app::global_var("ACTION"), 3);
  run_program({"F9", "Enter", "F9", "Esc"});
  ASSERT_EQ(snaps.size(), 2u);
  for (const char* f : {"SALES.DAT", "COMPANY.DAT", "CONTACTS.DAT", "LOG.DAT", "SALEITEM.DAT",
                        "TYPEACT.DAT", "COMPANY.MEM", "SALES.K03"})
    EXPECT_TRUE(std::filesystem::exists(path(f))) << f;
  EXPECT_EQ(long_of(app::global_var("SALE_DATE")), date_to_day(3, 9, 2026));
  EXPECT_EQ(long_of(app::global_var("ACTION")), 0);
  EXPECT_TRUE(calls.empty());

  // The title window, 23 x 78, placed under the cleared screen's top row.
  const Snapshot& t = snaps[0];
  ASSERT_EQ(t.top, 2);
  ASSERT_EQ(t.left, 2);
  auto at = [&](int row, int col, int len) {
    return t.text(t.top + row - 1, t.left + col - 1, len);
  };
  EXPECT_EQ(at(6, 29, 22), "SALES KESTOVAN PROGRAM");
  EXPECT_EQ(at(21, 27, 26), "Press ENTER to continue...");
  EXPECT_EQ(t.attr(t.top + 20, t.left + 26), 0x1E);
  EXPECT_EQ(t.attr(t.top, t.left), 0x10);            // the frame
  EXPECT_EQ(t.attr(t.top + 22, t.left + 77), 0x10);  // its bottom right corner
  EXPECT_EQ(t.attr(t.top + 2, t.left + 22), 0x9E);   // the column before the banner
  EXPECT_EQ(t.attr(t.top + 2, t.left + 23), 0x1E);   // the banner
  EXPECT_EQ(hp->ch(1, 1), ' ');
  // The main menu is open beneath, wholly covered by the title window.
  EXPECT_EQ(t.screens, 2u);
  EXPECT_EQ(t.rows[size_t(t.top + 1)].find("Zelvantor"), std::string::npos);

  // The main menu, 20 x 38, centred across under row 1; the title window
  // has gone and the first item is highlighted.
  const Snapshot& m = snaps[1];
  ASSERT_EQ(m.top, 2);
  ASSERT_EQ(m.left, 22);
  EXPECT_EQ(m.screens, 1u);
  auto mt = [&](int row, int col, int len) {
    return m.text(m.top + row - 1, m.left + col - 1, len);
  };
  auto ma = [&](int row, int col) { return m.attr(m.top + row - 1, m.left + col - 1); };
  EXPECT_EQ(mt(2, 15, 9), "Zelvantor");
  EXPECT_EQ(ma(2, 15), 0x1E);
  EXPECT_EQ(ma(2, 1), 0x12);
  EXPECT_EQ(ma(19, 37), 0x12);
  EXPECT_EQ(mt(17, 7, 3), "Use");
  EXPECT_EQ(mt(17, 14, 19), "to point to desired");
  EXPECT_EQ(ma(17, 11), 0x1E);
  EXPECT_EQ(mt(18, 8, 18), "function and press");
  EXPECT_EQ(mt(18, 27, 5), "Enter");
  EXPECT_EQ(ma(18, 27), 0x1E);
  EXPECT_EQ(ma(18, 8), 0x17);
  EXPECT_EQ(mt(6, 13, 14), " Record Sales ");
  EXPECT_EQ(ma(6, 13), 0x07);  // highlighted
  EXPECT_EQ(mt(7, 8, 23), " Maintain Contact List ");
  EXPECT_EQ(ma(7, 8), 0x70);
  EXPECT_EQ(mt(14, 17, 6), " Quit ");
  EXPECT_EQ(ma(5, 5), 0x70);  // the painted area under the items
  EXPECT_EQ(ma(15, 33), 0x70);
  EXPECT_EQ(ma(16, 33), 0x17);
  // The shadow: the last column from row 3 and the last row from column 3
  // in 0x60; the corners beside it keep the cleared screen's colour.
  for (int r = 3; r <= 20; ++r) EXPECT_EQ(ma(r, 38), 0x60) << r;
  for (int c = 3; c <= 38; ++c) EXPECT_EQ(ma(20, c), 0x60) << c;
  for (auto [r, c] : {std::pair{1, 38}, {2, 38}, {20, 1}, {20, 2}}) {
    EXPECT_EQ(ma(r, c), 0x07) << r << "," << c;
    EXPECT_EQ(mt(r, c, 1), " ");
  }
}

// Each item of each menu calls its procedure; the menus stay open, so the
// next item can be chosen afterwards.
TEST_F(MenusTest, EveryItemCallsItsProcedure) {
  struct Case {
    int submenu;  // item of the main menu that opens it (0: the main menu itself)
    int item;
    const char* called;
  } cases[] = {
      {0, 2, "SHOWCONTACTS"}, {0, 3, "SHOWCOMPANY"}, {0, 4, "SHOWITEMS"}, {0, 5, "SHOWLOG"},
      {1, 1, "COMPANYSALES"}, {1, 2, "SALESDATE"},   {1, 3, "SALESITEM"}, {6, 1, "DYPROD"},
      {6, 2, "DYACCTS"},      {6, 3, "PDSALACCT"},   {6, 4, "PDSALDATS"}, {6, 5, "SUMMSALS"},
      {7, 1, "COMPLIST"},     {7, 2, "CONTLIST"},    {7, 3, "LABLPRMT"},  {7, 4, "PRICES"},
      {7, 5, "PRODLIST"},     {7, 6, "LISTLOG"},     {8, 1, "PDRESET"},   {8, 2, "YTDRESET"},
      {8, 3, "COMPREST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.called);
    TearDown();
    SetUp();
    install_program_with_recorders();
    hp->push_key("Enter");  // the title screen
    if (c.submenu) push(*hp, choose(c.submenu));
    // The item twice: after the first call the same menu takes the keys.
    push(*hp, choose(c.item));
    push(*hp, {"Home"});
    push(*hp, choose(c.item));
    if (c.submenu) hp->push_key("Esc");
    hp->push_key("Esc");
    EXPECT_EQ(run_main("KESTOVAN"), 255);
    EXPECT_EQ(hp->keys_left(), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{c.called, c.called}));
  }
}

// Esc, Ctrl-Esc and " Quit " on the main menu end the program; Esc and
// Ctrl-Esc in a sub-menu (the sales menu has no exit item) and " Exit "
// go back to the main menu, which goes on.
TEST_F(MenusTest, LeavingMenus) {
  struct Case {
    const char* what;
    std::vector<std::string_view> keys;
    bool back;  // came back to the main menu, which then chose its second item
  } cases[] = {
      {"Esc on the main menu", {"Esc"}, false},
      {"Ctrl-Esc on the main menu", {"Ctrl-Esc"}, false},
      {"Quit", choose(9), false},
      {"Q for Quit", {"q", "Enter"}, false},
      {"Esc in the sales menu", {"Enter", "Esc", "Down", "Enter", "Esc"}, true},
      {"Ctrl-Esc in the sales menu", {"Enter", "Ctrl-Esc", "Down", "Enter", "Esc"}, true},
      {"Exit of the reports menu", {"s", "Enter", "e", "Enter", "Down", "Enter", "Ctrl-Esc"}, true},
      {"Exit of the listings menu", {"f", "Enter", "End", "Enter", "Down", "Enter", "Esc"}, true},
      {"Exit of the resets menu", {"r", "Enter", "e", "Enter", "Down", "Enter", "Esc"}, true},
      {"Esc in the resets menu", {"r", "Enter", "Esc", "Down", "Enter", "Esc"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    install_program_with_recorders();
    hp->push_key("Enter");
    push(*hp, c.keys);
    EXPECT_EQ(run_main("KESTOVAN"), 255);
    EXPECT_EQ(hp->keys_left(), 0u);
    EXPECT_TRUE(engine().call_stack.empty());
    EXPECT_EQ(open_screen_count(), 0u);
    EXPECT_EQ(calls,
              c.back ? std::vector<std::string>{"SHOWCONTACTS"} : std::vector<std::string>{});
  }
}

// Keys that choose nothing leave the main menu waiting: Up on the first
// item goes back to the invisible first field, which completes again; Down
// on the last item leaves the menu field without a choice; Ctrl-Enter takes
// the fields and puts the cursor on the menu field again; a letter that
// begins no item beeps.  None of them calls a procedure or ends the menu.
TEST_F(MenusTest, KeysThatChooseNothing) {
  struct Case {
    const char* what;
    std::vector<std::string_view> keys;
    int beeps;
  } cases[] = {
      {"Up on the first item", {"Up"}, 0},
      {"Down on the last item", {"End", "Down"}, 0},
      {"Ctrl-Enter", {"Down", "Down", "Ctrl-Enter"}, 0},
      {"a letter of no item", {"x"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    install_program_with_recorders();
    hp->push_key("Enter");
    push(*hp, c.keys);
    // Then: the highlight is on the first item again, Enter chooses it.
    push(*hp, {"F9", "Enter", "Esc", "Esc"});
    EXPECT_EQ(run_main("KESTOVAN"), 255);
    EXPECT_EQ(hp->keys_left(), 0u);
    EXPECT_EQ(beeps(), c.beeps);
    EXPECT_EQ(calls, std::vector<std::string>{});
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0].attr(snaps[0].top + 5, snaps[0].left + 12), 0x07);
  }
}

// The sub-menus' windows: size, colours, frame, title and items, each
// placed beside the main menu item that opened it.
TEST_F(MenusTest, SubMenuScreens) {
  struct Item {
    int row, col;
    const char* text;
  };
  struct Case {
    int opened_by;
    int top, left;  // where the window is placed beside the item
    int height, width;
    uint8_t colour, frame_colour, title_colour;
    uint8_t frame_corner;  // top left corner character
    int title_col;
    const char* title;
    std::vector<Item> items;
    bool shadow;
  } cases[] = {
      {1,
       8,
       48,
       14,
       31,
       0x47,
       0x42,
       0x4E,
       0xDA,
       10,
       "Update Sales",
       {{6, 7, " Sales by Company "}, {8, 9, " Sales by Date "}, {10, 6, " Sales by Item Sold "}},
       true},
      {6,
       5,
       22,
       17,
       38,
       0x2F,
       0x2E,
       0x2C,
       0xC9,
       14,
       "SALES REPORTS",
       {{5, 8, " Day Sales by Products "},
        {6, 8, " Day Sales by Accounts "},
        {9, 7, " Period Sales by Accounts "},
        {10, 7, " Period Sales by Dates "},
        {12, 9, " Total Product Sales "},
        {15, 17, " Exit "}},
       false},
      {7,
       6,
       48,
       15,
       32,
       0x3E,
       0x3F,
       0x39,
       0xC9,
       11,
       "FILE LISTINGS",
       {{5, 12, " Companies "},
        {6, 12, " Contacts "},
        {7, 13, " Labels "},
        {8, 11, " Price List "},
        {9, 12, " Products "},
        {10, 14, " Log "},
        {13, 14, " Exit "}},
       false},
      {8,
       15,
       22,
       11,
       37,
       0x4E,
       0x4F,
       0x4E,
       0xC9,
       15,
       "RESET SALES",
       {{5, 13, " Period Sales "},
        {6, 13, " Year To Date "},
        {7, 13, " Company Sales "},
        {9, 17, " Exit "}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TearDown();
    SetUp();
    install_program_with_recorders();
    hp->push_key("Enter");
    push(*hp, choose(c.opened_by));
    push(*hp, {"F9", "Esc", "Esc"});
    EXPECT_EQ(run_main("KESTOVAN"), 255);
    ASSERT_EQ(snaps.size(), 1u);
    const Snapshot& s = snaps[0];
    EXPECT_EQ(s.top, c.top);
    EXPECT_EQ(s.left, c.left);
    auto text = [&](int row, int col, int len) {
      return s.text(s.top + row - 1, s.left + col - 1, len);
    };
    auto attr = [&](int row, int col) { return s.attr(s.top + row - 1, s.left + col - 1); };
    EXPECT_EQ(attr(4, 2), c.colour);
    EXPECT_EQ(attr(1, 1), c.frame_colour);
    EXPECT_EQ(uint8_t(text(1, 1, 1)[0]), c.frame_corner);
    EXPECT_EQ(text(2, c.title_col, int(strlen(c.title))), c.title);
    EXPECT_EQ(attr(2, c.title_col), c.title_colour);
    for (size_t i = 0; i < c.items.size(); ++i) {
      const Item& it = c.items[i];
      EXPECT_EQ(text(it.row, it.col, int(strlen(it.text))), it.text);
      EXPECT_EQ(attr(it.row, it.col), i == 0 ? 0x07 : 0x70) << it.text;
    }
    const int frame_right = c.shadow ? c.width - 1 : c.width;
    EXPECT_EQ(attr(c.height - (c.shadow ? 1 : 0), frame_right), c.frame_colour);
    if (c.shadow) {
      EXPECT_EQ(attr(3, c.width), 0x60);
      EXPECT_EQ(attr(c.height, 3), 0x60);
      EXPECT_EQ(attr(1, c.width), 0x07);  // the cleared screen beneath
    }
  }
}

// The title screen alone: its keys, ACTION after it and the working date.
TEST_F(MenusTest, TitleScreenKeys) {
  struct Case {
    const char* what;
    std::vector<std::string_view> keys;
    int action;  // ACTION afterwards (set to 3 before)
  } cases[] = {
      {"Enter", {"Enter"}, 0},           {"a character, then Enter", {"x", "Enter"}, 0},
      {"Ctrl-Enter", {"Ctrl-Enter"}, 0}, {"Esc", {"Esc"}, 3},
      {"Ctrl-Esc", {"Ctrl-Esc"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    install_program_with_recorders();
    set_long(app::global_var("ACTION"), 3);
    set_long(app::global_var("SALE_DATE"), 1);
    set_long(app::global_var("REPORT_DATE"), 1);
    push(*hp, c.keys);
    call("TITLE");
    EXPECT_EQ(hp->keys_left(), 0u);
    EXPECT_EQ(long_of(app::global_var("ACTION")), c.action);
    for (const char* date : {"SALE_DATE", "REPORT_DATE"})
      EXPECT_EQ(long_of(app::global_var(date)), date_to_day(3, 9, 2026)) << date;
    EXPECT_EQ(open_screen_count(), 0u);
    EXPECT_EQ(beeps(), 0);
  }
}

// The title screen's Esc and Ctrl-Esc leave it for the main menu, which
// goes on: only keys read by the main menu itself end it.
TEST_F(MenusTest, LeavingTheTitleScreenKeepsTheMainMenu) {
  for (std::string_view key : {"Esc", "Ctrl-Esc"}) {
    SCOPED_TRACE(key);
    TearDown();
    SetUp();
    install_program_with_recorders();
    push(*hp, {key, "Down", "Enter", "Esc"});
    EXPECT_EQ(run_main("KESTOVAN"), 255);
    EXPECT_EQ(hp->keys_left(), 0u);
    EXPECT_EQ(calls, std::vector<std::string>{"SHOWCONTACTS"});
  }
}

// Each entry into the main menu shows the title screen again and takes
// the working date anew.
TEST_F(MenusTest, EveryEntryIntoTheMainMenuShowsTheTitle) {
  install_program_with_recorders();
  open_or_create(op("SAL"));
  keys({"F9", "Enter", "Esc", "F9", "Enter", "Esc"});
  call("MAIN_MENU");
  clock_ = FixedClock(LocalDate{2026, 3, 10}, LocalTime{9, 0, 0, 0});
  set_clock(&clock_);
  call("MAIN_MENU");
  ASSERT_EQ(snaps.size(), 2u);
  for (const Snapshot& s : snaps)
    EXPECT_NE(s.rows[s.top + 4].find("SALES KESTOVAN PROGRAM"), std::string::npos);
  EXPECT_EQ(long_of(app::global_var("SALE_DATE")), date_to_day(3, 10, 2026));
}
}  // namespace
}  // namespace zv::test
