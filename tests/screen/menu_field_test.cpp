// Menu fields and point fields driven by scripted keys through ACCEPT.

#include "engine/fields/menu_field.h"

#include "engine/fields/field_handlers.h"
#include "engine/fields/point_field.h"
#include "engine/screen/key_codes.h"
#include "tests/screen/screen_fixture.h"

namespace zv::test {
namespace {

// Scripted keys and the state expected after ACCEPT. A choice of 0 means that the menu was left
// without choosing. Field 1 is the entry field before the menu and field 2 the menu itself, so the
// field number shows in which direction it was left.
struct MenuCase {
  const char* name;
  std::vector<std::string_view> keys;
  int choice;  // menu_choice afterwards
  int field;   // current_field afterwards
  int beeps = 0;
  size_t keys_left = 0;
};

class MenuFieldTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    install_menu_handlers();
  }

  // The main menu of the sales program: an invisible first field, then the
  // menu field and its nine items, in a window at row 3, column 20.
  void open_main_menu(uint16_t menu_flags = 0, bool with_variable = false) {
    install([&](DeclBuilder& b) {
      // Must come before the menu field, which takes the variable as an operand. Its 30 characters
      // have room for the longest item text, which has 23.
      if (with_variable) choice_var_ = b.string_var("CHOICE", 30);
      ScreenBuilder s(b, {.height = 20,
                          .width = 38,
                          .colour = 0x17,
                          .row = b.long_const(3),
                          .col = b.long_const(20)});
      s.paint(5, 5, 11, 29, 0x70);
      // Gives the menu a field before it, so that Esc or Up on the first item has somewhere to go
      // back to.
      s.entry_field({.row = 18, .col = 32});
      s.menu_field({.row = 18,
                    .col = 32,
                    .flags = menu_flags,
                    .variable = with_variable ? choice_var_ : kOmitted});
      // Row and column of each item, in the order of kMainItems. The texts start at different
      // columns but overlap from row to row: the first covers columns 13-26 and the second 8-30,
      // which is what Down follows.
      const std::pair<int, int> pos[] = {{6, 13},  {7, 8},   {8, 13},  {9, 12}, {10, 12},
                                         {11, 12}, {12, 12}, {13, 13}, {14, 17}};
      for (size_t i = 0; i < 9; ++i)
        s.menu_item(uint8_t(pos[i].first), uint8_t(pos[i].second), kMainItems[i], 0x70, 0x07);
      screen_ = s.finish();
    });
    open_screen(screen_);
  }
  // ACCEPT from the menu field (field 2).
  void accept_menu() {
    // Starting at field 2 keeps the entry field from taking the scripted keys meant for the menu.
    select_field_number(2);
    accept();
  }
  // The blanks around the texts belong to the items; the selection key is the first character that
  // is not blank. The first and the eighth item both begin with R, which the tests use to follow
  // the search from the current item and round the end.
  static constexpr const char* kMainItems[9] = {
      " Record Sales ",  " Maintain Contact List ", " Company File ",
      " Products File ", " Log Activities ",        " Sales Reports ",
      " File Listings ", " Reset Sales ",           " Quit "};

  Operand screen_ = kOmitted;
  Operand choice_var_ = kOmitted;
};

TEST_F(MenuFieldTest, MainMenuKeys) {
  const MenuCase cases[] = {
      {"Enter on the first item", {"Enter"}, 1, 2},
      {"Down follows the overlapping item", {"Down", "Enter"}, 2, 2},
      {"Down Down Up", {"Down", "Down", "Up", "Enter"}, 2, 2},
      {"Down from the contact item to the company item", {"Down", "Down", "Enter"}, 3, 2},
      {"End", {"End", "Enter"}, 9, 2},
      {"Home after End", {"End", "Home", "Enter"}, 1, 2},
      {"Tab and Shift-Tab", {"Tab", "Tab", "Shift-Tab", "Enter"}, 2, 2},
      {"selection key in lower case", {"m", "Enter"}, 2, 2},
      {"selection key in upper case", {"C", "Enter"}, 3, 2},
      {"selection key searches after the current item", {"r", "Enter"}, 8, 2},
      {"and wraps round to the first", {"r", "r", "Enter"}, 1, 2},
      {"a letter that begins no item beeps", {"z", "Enter"}, 1, 2, 1},
      {"Up on the first item leaves backwards", {"Up"}, 0, 1},
      {"Esc leaves backwards", {"Down", "Esc"}, 0, 1},
      {"Down on the last item leaves forwards without a choice", {"End", "Down"}, 0, 2},
      {"Tab after the last item leaves forwards", {"End", "Tab"}, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own screen and asks for the headless platform again, so that the
    // highlight, unread keys and beeps of one case do not count in the next.
    close_all_screens();
    hp = &platform::use_headless();
    open_main_menu();
    for (auto k : c.keys) hp->push_key(k);
    accept_menu();
    EXPECT_EQ(menu_choice(), c.choice);
    EXPECT_EQ(current_field(), c.field);
    EXPECT_EQ(beeps(), c.beeps);
    EXPECT_EQ(hp->keys_left(), c.keys_left);
  }
}

TEST_F(MenuFieldTest, SelectionKeysFollowTheFirstNonBlankCharacter) {
  open_main_menu();
  ScreenContext* s = top_screen();
  // These assertions stop the test before a null pointer is followed or an item beyond the list is
  // read.
  ASSERT_NE(s, nullptr);
  FieldRecord* menu = s->field(2);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 9u);
  const char keys[] = {'r', 'm', 'c', 'p', 'l', 's', 'f', 'r', 'q'};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(menu_item_key(*s, menu->items[i]), keys[i]) << i;
}

TEST_F(MenuFieldTest, WrapFlagGoesRoundBothEnds) {
  const MenuCase cases[] = {
      {"Down on the last item goes to the first", {"End", "Down", "Enter"}, 1, 2},
      {"Up on the first item goes to the last", {"Up", "Enter"}, 9, 2},
      {"Tab after the last item goes to the first", {"End", "Tab", "Enter"}, 1, 2},
      {"Shift-Tab before the first goes to the last", {"Shift-Tab", "Enter"}, 9, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    close_all_screens();
    hp = &platform::use_headless();
    // With the wrap flag the same keys that leave the menu in MainMenuKeys go round to the other
    // end. Each case therefore ends with Enter, since the menu is still waiting for a key.
    open_main_menu(kMenuWrap);
    for (auto k : c.keys) hp->push_key(k);
    accept_menu();
    EXPECT_EQ(menu_choice(), c.choice);
    EXPECT_EQ(current_field(), c.field);
  }
}

TEST_F(MenuFieldTest, VariableGivesTheStartAndReceivesTheChoice) {
  open_main_menu(0, true);
  // The text of the third item makes the menu start there, so one Down reaches item 4.
  set_text(choice_var_, " Company File ");
  keys({"Down", "Enter"});
  accept_menu();
  EXPECT_EQ(menu_choice(), 4);
  std::string v = text_of(choice_var_);
  // The variable is longer than the item, so only the 15 characters of the item text are compared.
  EXPECT_EQ(v.substr(0, 15), " Products File ");
  // An alerted key ends the field without a choice; the variable stays.
  alert_key(kKeyCtrlEnter);
  keys({"Down", "Ctrl-Enter"});
  accept_menu();
  EXPECT_EQ(menu_choice(), 0);
  EXPECT_EQ(last_key(), kKeyCtrlEnter);
  // The second ACCEPT started on item 4 and Down moved to item 5, yet the text of item 4 is still
  // there: moving the highlight does not store anything, only a choice does.
  EXPECT_EQ(text_of(choice_var_).substr(0, 15), " Products File ");
}

TEST_F(MenuFieldTest, HighlightWhileWaitingAndColoursPutBack) {
  open_main_menu();
  // Row 3 + 6 - 1 = 8, column 20 + 13 - 1 = 32: the first item.
  uint8_t normal = hp->attr(8, 32);
  hp->push_keys({"Down"});
  hp->push_keys({"Enter"});
  accept_menu();
  EXPECT_EQ(hp->attr(8, 32), normal);
  // The second item, chosen here, starts at row 3 + 7 - 1 = 9 and column 20 + 8 - 1 = 27. Both
  // items must show the normal colour again, the one left by Down and the one left by Enter.
  EXPECT_EQ(hp->attr(9, 27), normal);
}

// A menu that is the only field of its screen, so accept() starts in it without a field being
// selected first.
class SmallMenuTest : public MenuFieldTest {
 protected:
  // One row of two items (and, when asked, a blank item between them).
  void open_row(uint16_t flags, bool blank_middle = false) {
    install([&](DeclBuilder& b) {
      ScreenBuilder s(b, {.height = 5,
                          .width = 40,
                          .colour = 0x17,
                          .row = b.long_const(10),
                          .col = b.long_const(10)});
      s.menu_field({.row = 1, .col = 1, .flags = flags});
      s.menu_item(3, 3, " Yes ", 0x70, 0x07);
      // A blank item still takes a number, so " No " is item 3 when it is present and item 2
      // otherwise.
      if (blank_middle) s.menu_item(3, 12, "     ", 0x70, 0x07);
      s.menu_item(3, 20, " No ", 0x70, 0x07);
      screen_ = s.finish();
    });
    open_screen(screen_);
  }
};

TEST_F(SmallMenuTest, TwoItemsOnARowWrap) {
  open_row(0);
  // Right and Left go round within the row although the wrap flag is not set; that flag matters
  // for the keys that would otherwise leave the menu.
  keys({"Right", "Right", "Enter"});
  accept();
  EXPECT_EQ(menu_choice(), 1);  // Right from the right one wraps to the left one
  keys({"Left", "Enter"});
  accept();
  EXPECT_EQ(menu_choice(), 2);
}

TEST_F(SmallMenuTest, ChooseOnKeyAndBlankItemsPassedOver) {
  open_row(kMenuChooseOnKey, true);
  // With kMenuChooseOnKey the letter both finds the item and chooses it, so no Enter is scripted.
  keys({"n"});
  accept();
  EXPECT_EQ(menu_choice(), 3);
  EXPECT_EQ(hp->keys_left(), 0u);
  // Without a variable the menu starts on item 1 again and not on the last choice. From item 3,
  // Tab would have left the menu with a choice of 0.
  keys({"Tab", "Enter"});  // the blank item is passed over
  accept();
  EXPECT_EQ(menu_choice(), 3);
  keys({"Right", "Enter"});
  accept();
  EXPECT_EQ(menu_choice(), 3);
}

TEST_F(SmallMenuTest, AllBlankMenuIsPassedOver) {
  install([&](DeclBuilder& b) {
    ScreenBuilder s(b, {.height = 5, .width = 40, .colour = 0x17});
    s.menu_field({.row = 1, .col = 1});
    s.menu_item(3, 3, "   ", 0x70, 0x07);
    screen_ = s.finish();
  });
  open_screen(screen_);
  // No key is scripted, so a menu that waited for one would end the test with ProgramExit.
  accept();
  EXPECT_EQ(current_field(), 1);
  EXPECT_EQ(menu_choice(), 0);
}

// --- point fields ---------------------------------------------------------------

class PointFieldTest : public MenuFieldTest {
 protected:
  // A table of 9 rows of 10 characters in a window at row 5, column 10, a
  // point field over it; rows first..filled of each column hold text.
  void open_table(int filled, uint16_t flags = 0, int across = 1, int first = 1) {
    install([&](DeclBuilder& b) {
      index_ = b.long_var("ROWINDEX");
      ScreenBuilder s(b, {.height = 12,
                          .width = 60,
                          .colour = 0x17,
                          .row = b.long_const(5),
                          .col = b.long_const(10)});
      // The cell and the point field have to be declared between begin_repeat and end_repeat, so
      // that both are repeated over the 9 rows and the given number of columns, with index_
      // telling which element is meant.
      s.begin_repeat(2, 2, 9, uint8_t(across), 1, 20, index_);
      cell_ = s.string_var(2, 2, 10, 0x17);
      s.point_field({.row = 2, .col = 2, .highlight = 0x70, .flags = flags}, 1, 10);
      s.end_repeat();
      screen_ = s.finish();
    });
    open_screen(screen_);
    for (int k = 1; k <= 9 * across; ++k) {
      // The cell is reached through the index variable, so it has to be set before each text is
      // stored. Elements are numbered down each column first: in two columns, k = 13 is (13 - 1) %
      // 9 + 1 = row 4 of the second column.
      set_long(index_, k);
      const int row = (k - 1) % 9 + 1;
      set_text(cell_, row >= first && row <= filled ? "ROW " + std::to_string(k) : "");
    }
    // The loop leaves the index on the last element, and the point field takes its starting row
    // from it.
    set_long(index_, 1);
  }
  Operand index_ = kOmitted, cell_ = kOmitted;
};

// One run of the point field. The counts filled and first apply to each column, while start and
// index number the elements across the whole table. The last key tells which key ended the field,
// also when nothing was chosen.
struct PointCase {
  const char* name;
  int filled;
  int start;  // index variable at entry
  std::vector<std::string_view> keys;
  int index;   // afterwards
  int choice;  // menu_choice afterwards
  uint16_t last;
  int beeps = 0;
  int across = 1;
  int first = 1;  // first row of each column that holds text
};

// Up and Down stay within their column and stop at its filled rows. With two columns and rows 7-9
// blank, Down on row 6 leaves the field and does not go on to element 10. A start index that is
// out of range or on a blank row moves to the first filled row before a key is read.
TEST_F(PointFieldTest, KeysMoveOverFilledRowsAndChooseOrLeave) {
  const PointCase cases[] = {
      {"Enter on row 4", 9, 1, {"Down", "Down", "Down", "Enter"}, 4, 4, kKeyEnter},
      {"Up on row 1 runs off the top", 9, 1, {"Up"}, 1, 0, kKeyUp},
      {"Down on row 9 runs off the bottom", 9, 9, {"Down"}, 9, 0, kKeyDown},
      {"index 0 starts on row 1", 9, 0, {"Enter"}, 1, 1, kKeyEnter},
      {"an index beyond the rows starts on row 1", 9, 12, {"Enter"}, 1, 1, kKeyEnter},
      {"page keys choose the highlighted row", 9, 3, {"PgDn"}, 3, 3, kKeyPgDn},
      {"Ctrl-PgUp chooses too", 9, 5, {"Ctrl-PgUp"}, 5, 5, kKeyCtrlPgUp},
      {"a character chooses", 9, 2, {"x"}, 2, 2, 'x'},
      {"blank rows 7-9: Down on row 6 is the bottom", 6, 6, {"Down"}, 6, 0, kKeyDown},
      {"blank rows 7-9: End goes to row 6", 6, 1, {"End", "Enter"}, 6, 6, kKeyEnter},
      {"a blank start row moves to the first filled one", 6, 8, {"Enter"}, 1, 1, kKeyEnter},
      {"Tab off the end", 9, 9, {"Tab"}, 9, 0, kKeyTab},
      {"Home", 9, 7, {"Home", "Enter"}, 1, 1, kKeyEnter},
      {"a function key beeps", 9, 2, {"F5", "Enter"}, 2, 2, kKeyEnter, 1},
      {"blank rows 1-3: Up on row 4 is the top", 9, 4, {"Up"}, 4, 0, kKeyUp, 0, 1, 4},
      {"two columns, rows 7-9 blank: Down on row 6 is the bottom",
       6,
       6,
       {"Down"},
       6,
       0,
       kKeyDown,
       0,
       2},
      {"two columns, rows 1-3 blank: Up on row 13 is the top",
       9,
       13,
       {"Up"},
       13,
       0,
       kKeyUp,
       0,
       2,
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    close_all_screens();
    hp = &platform::use_headless();
    open_table(c.filled, 0, c.across, c.first);
    // Comes after open_table, which uses the index to fill the cells and sets it to 1.
    set_long(index_, c.start);
    for (auto k : c.keys) hp->push_key(k);
    EXPECT_NO_THROW(accept()) << "the field asked for more keys than scripted";
    EXPECT_EQ(long_of(index_), c.index);
    EXPECT_EQ(menu_choice(), c.choice);
    EXPECT_EQ(last_key(), c.last);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(beeps(), c.beeps);
  }
}

TEST_F(PointFieldTest, EscGoesBackAndNothingIsStored) {
  open_table(9);
  set_long(index_, 3);
  keys({"Down", "Esc"});
  // Going back from the only field makes it current again: Enter then
  // chooses row 1 (the index was not changed by the way back).
  keys({"Enter"});
  accept();
  // Down had moved the highlight to row 4, but Esc does not store that. The index is still 3 when
  // the field is entered again, so Enter chooses row 3.
  EXPECT_EQ(menu_choice(), 3);
  EXPECT_EQ(beeps(), 1);  // no field before it
}

TEST_F(PointFieldTest, WrapAndColumns) {
  open_table(9, kMenuWrap);
  set_long(index_, 9);
  keys({"Down", "Enter"});
  accept();
  EXPECT_EQ(menu_choice(), 1);
  // The choice was stored in the index, so this ACCEPT starts on row 1 and Up goes round to row 9.
  keys({"Up", "Enter"});
  accept();
  EXPECT_EQ(menu_choice(), 9);

  close_all_screens();
  // No column has more than 9 rows, so a count of 18 leaves no cell blank. Moving right adds 9 to
  // the element number: from 3 to 12.
  open_table(18, 0, 2);
  set_long(index_, 3);
  keys({"Right", "Enter"});
  accept();
  EXPECT_EQ(menu_choice(), 12);  // same row of the next column
  keys({"Right", "Enter"});
  accept();
  EXPECT_EQ(menu_choice(), 3);  // from the last column back to the first
}

TEST_F(PointFieldTest, AllBlankIsPassedOverWithTheIndexKept) {
  open_table(0);
  set_long(index_, 4);
  accept();
  EXPECT_EQ(long_of(index_), 4);
  EXPECT_EQ(menu_choice(), 0);
  EXPECT_EQ(hp->keys_left(), 0u);
}

// Tests the movement rule by itself. The elements run 1-3 down the first column and 4-6 down the
// second, so Right from 2 gives 5, and Up from 4 with wrap goes to 6, the foot of the same column.
// point_step is told nothing about blank rows, so passing over them is left to its caller.
TEST(PointStep, MovesOfAThreeByTwoTable) {
  struct Case {
    int key, n;
    bool wrap;
    PointStep::Kind kind;
    int to;
  } cases[] = {
      {kKeyDown, 1, false, PointStep::kMove, 2},     {kKeyDown, 3, false, PointStep::kLeave, 0},
      {kKeyDown, 3, true, PointStep::kMove, 1},      {kKeyUp, 4, false, PointStep::kLeave, 0},
      {kKeyUp, 4, true, PointStep::kMove, 6},        {kKeyRight, 2, false, PointStep::kMove, 5},
      {kKeyRight, 5, false, PointStep::kMove, 2},    {kKeyLeft, 2, false, PointStep::kMove, 5},
      {kKeyTab, 6, false, PointStep::kLeave, 0},     {kKeyTab, 6, true, PointStep::kMove, 1},
      {kKeyShiftTab, 1, false, PointStep::kBack, 0}, {kKeyShiftTab, 1, true, PointStep::kMove, 6},
      {kKeyEnd, 2, false, PointStep::kMove, 6},      {kKeyDel, 2, false, PointStep::kChoose, 2},
      {kKeyF1 + 1, 2, false, PointStep::kBeep, 0},
  };
  for (const auto& c : cases) {
    PointStep st = point_step(c.key, c.n, 3, 2, c.wrap);
    EXPECT_EQ(st.kind, c.kind) << c.key << " from " << c.n;
    // The target has a meaning only for a move or a choice; the 0 in the other rows is a filler
    // and is not compared.
    if (c.kind == PointStep::kMove || c.kind == PointStep::kChoose) {
      EXPECT_EQ(st.to, c.to) << c.key << " from " << c.n;
    }
  }
}

}  // namespace
}  // namespace zv::test
