// Field editors driven by scripted keys: the string editor, the picture
// editor and the text area editor.

#include "tests/screen/screen_fixture.h"

namespace zv::test {
namespace {

// Keys as a list: "<Name>" is a named key, anything else is typed text.
using Keys = std::vector<std::string>;

// Fixture for tests with a single field. The usual order is to declare the variable, open the
// screen, set the value and insert mode, queue the keys and then call accept(), which reads them;
// the checks follow once it returns.
class EditorTest : public ScreenTest {
 protected:
  // One entry field at window row 2, column 2 of a window at row 5, column
  // 5: the field starts at row 6, column 6.
  void open_one(std::string pic_text, Operand var, uint16_t flags) {
    install([&](DeclBuilder& b) {
      Operand pic = picture(b, pic_text);
      ScreenBuilder s(b, {.height = 8,
                          .width = 50,
                          .colour = 0x17,
                          .row = b.long_const(5),
                          .col = b.long_const(5)});
      s.entry_field({.row = 2,
                     .col = 2,
                     .colour = 0x1F,
                     .highlight = 0x70,
                     .flags = flags,
                     .picture = pic,
                     .variable = var});
      // Kept in a member because the screen is opened after the declarations have been installed,
      // outside this lambda.
      screen_ = s.finish();
    });
    open_screen(screen_);
  }
  // Queues the list in order. "<F2>" loses its brackets and becomes the named key F2; an entry
  // that does not both begin with < and end with > is typed as text, and so are "<" and "<>",
  // because a name needs at least one character.
  void push(const Keys& keys) {
    for (const auto& k : keys) {
      if (k.size() > 2 && k.front() == '<' && k.back() == '>')
        hp->push_key(std::string_view(k).substr(1, k.size() - 2));
      else
        hp->push_text(k);
    }
  }
  // First cell of the field on the screen: both counts start at 1, so window position 5 plus field
  // position 2 gives 5 + 2 - 1 = 6.
  static constexpr int kRow = 6, kCol = 6;
  Operand screen_ = kOmitted;
};

// One run of the string editor: the starting state, the keys, and what must be left afterwards.
struct StringCase {
  const char* name;
  const char* picture;
  uint16_t flags;
  bool insert;
  const char* initial;
  Keys keys;
  const char* expect;  // the variable afterwards, trailing blanks dropped
  // Exact number of beeps, so an unexpected refusal fails the case even if the text comes out
  // right.
  int beeps;
  // With automatic advance the field must end without Enter. Those cases queue an extra "Z" and
  // expect it to remain unread.
  size_t keys_left = 0;  // keys the editor must not have read
};

// Removes blanks at the end only, so leading blanks still count in a comparison. A string of
// nothing but blanks becomes empty.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(EditorTest, StringEditorKeys) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRST";
  // Moves the cursor from offset 0 to offset 17, which is the letter R in the alphabet text.
  const Keys right17(17, "<Right>");
  // Takes the first list by value, so right17 can be the start of several cases without being
  // changed.
  auto with = [](Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Cursor positions are offsets from 0. Tab from 17 stops at 20, just past the last character, so
  // Backspace there removes the T. Shift-Tab from 17 goes back to 16, the multiple of 8 below, and
  // "z" replaces the Q. With kEntryUpper only typed characters change: "ab" over "hello" would
  // give "ABllo" if the rest were left alone, but the expected "ABLLO" shows that the whole field
  // is raised.
  const StringCase cases[] = {
      {"overtype", "@S20", 0, false, "hello", {"J", "<Enter>"}, "Jello", 0},
      {"insert pushes right", "@S20", 0, true, "hello", {"J", "<Enter>"}, "Jhello", 0},
      {"insert refused when the end is used",
       "@S20",
       0,
       true,
       alphabet.c_str(),
       {"J", "<Enter>"},
       alphabet.c_str(),
       1},
      {"Tab at 17 goes to 20", "@S20", 0, false, alphabet.c_str(),
       with(right17, {"<Tab>", "<Backspace>", "<Enter>"}), "ABCDEFGHIJKLMNOPQRS", 0},
      {"Tab at 17 leaves with 0x1000", "@S20", kEntryAutoAdvance, false, alphabet.c_str(),
       with(right17, {"<Tab>", "Z"}), alphabet.c_str(), 0, 1},
      {"Right past the end leaves with 0x1000",
       "@S3",
       kEntryAutoAdvance,
       false,
       "abc",
       {"<Right>", "<Right>", "<Right>", "Z"},
       "abc",
       0,
       1},
      {"one character field advances by itself",
       "@S1",
       kEntryAutoAdvance,
       false,
       "",
       {"Q", "Z"},
       "Q",
       0,
       1},
      {"Esc after typing restores and stays",
       "@S20",
       0,
       false,
       "hello",
       {"xy", "<Esc>", "<Enter>"},
       "hello",
       0},
      {"upper case", "@S20", kEntryUpper, false, "hello", {"ab", "<Enter>"}, "ABLLO", 0},
      {"left-justify", "@S20", kEntryLeftJustify, false, "", {"  ab", "<Enter>"}, "ab", 0},
      {"End goes past the text", "@S20", 0, false, "hello", {"<End>", "!", "<Enter>"}, "hello!", 0},
      {"Del closes up", "@S20", 0, false, "hello", {"<Right>", "<Del>", "<Enter>"}, "hllo", 0},
      {"Backspace in insert mode closes up",
       "@S20",
       0,
       true,
       "hello",
       {"<Right>", "<Right>", "<Backspace>", "<Enter>"},
       "hllo",
       0},
      {"Left at the start beeps", "@S20", 0, false, "hello", {"<Left>", "<Enter>"}, "hello", 1},
      {"Ctrl-End blanks to the end",
       "@S20",
       0,
       false,
       "hello",
       {"<Right>", "<Right>", "<Ctrl-End>", "<Enter>"},
       "he",
       0},
      {"Ctrl-Home blanks all",
       "@S20",
       0,
       false,
       "hello",
       {"<End>", "<Ctrl-Home>", "x", "<Enter>"},
       "x",
       0},
      {"Ctrl-Enter beeps in an application ACCEPT",
       "@S20",
       0,
       false,
       "hello",
       {"x", "<Ctrl-Enter>", "<Enter>"},
       "xello",
       1},
      {"asterisk key opens a blank",
       "@S20",
       0,
       false,
       "hello",
       {"<Right>", "<KP-Star>", "<Enter>"},
       "h ello",
       0},
      {"Shift-Tab goes to the multiple of 8 below", "@S20", 0, false, alphabet.c_str(),
       with(right17, {"<Shift-Tab>", "z", "<Enter>"}), "ABCDEFGHIJKLMNOPzRST", 0},
      {"Shift-Tab at the start beeps", "@S20", 0, false, "ab", {"<Shift-Tab>", "<Enter>"}, "ab", 1},
      {"Home from the end",
       "@S20",
       0,
       false,
       "hello",
       {"<End>", "<Home>", "J", "<Enter>"},
       "Jello",
       0},
      {"Ctrl-\\ changes case and moves right",
       "@S20",
       0,
       false,
       "heLlo",
       {"<Ctrl-\\>", "<Right>", "<Ctrl-\\>", "<Enter>"},
       "Hello",
       0},
      {"Ins switches to insert", "@S20", 0, false, "hello", {"<Ins>", "J", "<Enter>"}, "Jhello", 0},
      {"Del at the end beeps",
       "@S3",
       0,
       false,
       "abc",
       {"<End>", "<End>", "<Del>", "<Enter>"},
       "abc",
       1},
      {"a required blank field flashes and stays",
       "@S20",
       kEntryRequired,
       false,
       "",
       {"<Enter>", "A", "<Enter>"},
       "A",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework runs these once per test, not once per table row, so they are called by hand
    // to give each case a new screen, new declarations and an empty key queue.
    TearDown();
    SetUp();
    // Skips "@S" and reads the length, so "@S20" gives a variable of 20 characters. Pictures in
    // this table need digits right after the S, since std::stoi throws without them.
    Operand var = g.string_var("TEXT", uint8_t(std::stoi(c.picture + 2)));
    open_one(c.picture, var, c.flags);
    set_text(var, c.initial);
    set_insert_mode(c.insert);
    // The text was set after the screen was opened, so the field is drawn again before editing
    // starts.
    display_fields();
    push(c.keys);
    accept();
    // The screen has one field, so it must still be the current one when accept() returns.
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(trimmed(text_of(var)), c.expect);
    EXPECT_EQ(beeps(), c.beeps);
    EXPECT_EQ(hp->keys_left(), c.keys_left);
  }
}

// A string picture on a numeric variable filters what is typed. The letter is refused with a beep
// and does not move the cursor, so "7" lands on the 4 of 42 and the result is 72.
TEST_F(EditorTest, NumericStringFieldTakesOnlyNumberCharacters) {
  Operand var = g.long_var("COUNT");
  open_one("@S6", var, 0);
  set_long(var, 42);
  display_fields();
  push({"a", "7", "<Enter>"});
  accept();
  EXPECT_EQ(long_of(var), 72);
  EXPECT_EQ(beeps(), 1);
}

// The editor accepts more characters than the variable holds and scrolls to keep the cursor in
// view. After six characters the four visible cells show "def" and the blank under the cursor;
// leaving stores the first four, "abcd", and shows the field from its start again.
TEST_F(EditorTest, StringEditorScrollsAPictureLongerThanItsVariable) {
  Operand var = g.string_var("CODE", 4);
  open_one("@S8", var, 0);
  std::string during;
  // accept() does not return until the field is left, so the screen can be sampled during editing
  // only from this hook, which F2 triggers. Returning 0 lets the editor carry on with the next
  // key.
  set_function_key_hook([&](uint16_t) {
    during = cells(kRow, kCol, 5);
    return 0;
  });
  push({"abcdef", "<F2>", "<Enter>"});
  accept();
  EXPECT_EQ(during.substr(0, 4), "def ");
  EXPECT_EQ(text_of(var), "abcd");
  EXPECT_EQ(cells(kRow, kCol, 4), "abcd");
}

// Enter on the blank field is refused and fills its cells with solid blocks. F2 is the next key,
// and its hook still sees the blocks; the "ok" that follows is then typed as normal text.
TEST_F(EditorTest, RequiredFieldShowsTheFlashUntilAKeyComes) {
  Operand var = g.string_var("TEXT", 4);
  open_one("@S4", var, kEntryRequired);
  std::string during;
  uint8_t attr = 0;
  set_function_key_hook([&](uint16_t) {
    during = cells(kRow, kCol, 4);
    attr = hp->attr(kRow, kCol);
    return 0;
  });
  push({"<Enter>", "<F2>", "ok", "<Enter>"});
  accept();
  EXPECT_EQ(during, std::string(4, '\xDB'));
  // 0x70 from the field's declaration plus the blink bit 0x80 gives 0xF0.
  EXPECT_EQ(attr, 0xF0);  // the highlight colour, blinking
  EXPECT_EQ(trimmed(text_of(var)), "ok");
}

// One run of the picture editor, with the stored number and the displayed text checked separately.
struct PictureCase {
  const char* name;
  const char* picture;
  uint16_t flags;
  // True selects right-to-left entry, where digits push in as on a calculator; false selects
  // positional entry, where each digit lands under the cursor. kEntryOvertype in the flags gives
  // positional entry even when this is true.
  bool insert;
  double initial;
  Keys keys;
  // The sign can be lost on the screen but not here: -7 in "@N10.3" is stored as -7 and shown as "
  // 7.000", because that picture has no place for a sign.
  double expect;
  // Its length also decides how many cells are compared, so it must be as wide as the picture.
  const char* shown;  // the field afterwards
  int beeps;
};

TEST_F(EditorTest, PictureEditorKeys) {
  // In "@N4", positional "12" fills the first two places and gives 1200, while right-to-left
  // digits gather at the right end. For Ctrl-End, 123.456 appears as "   123.456"; four Rights
  // reach the 2, and clearing from there leaves 100.000. In the exponent case "150.00E+01" is
  // 1500, and typing 05 over the exponent gives 150.00E+05, which is 15000000. With thousands
  // separators, positional "12345" fills five of the six whole places and becomes 123,450.00.
  const PictureCase cases[] = {
      {"right-to-left 1, 2, point, 5 gives 12.50",
       "@N11.2",
       0,
       true,
       0,
       {"12.5", "<Enter>"},
       12.5,
       "      12.50",
       0},
      {"positional 1, 2, point, 5 gives 12.50",
       "@N11.2",
       0,
       false,
       0,
       {"12.5", "<Enter>"},
       12.5,
       "      12.50",
       0},
      {"the overtype flag forces positional mode",
       "@N11.2",
       kEntryOvertype,
       true,
       0,
       {"12.5", "<Enter>"},
       12.5,
       "      12.50",
       0},
      {"calculator entry", "@N10.3", 0, true, 7, {"345", "<Enter>"}, 345, "   345.000", 0},
      {"Backspace drops the last digit typed",
       "@N10.3",
       0,
       true,
       0,
       {"123", "<Backspace>", "<Enter>"},
       12,
       "    12.000",
       0},
      {"minus makes it negative and completes",
       "@N10.3",
       0,
       true,
       0,
       {"7-", "9"},
       -7,
       "     7.000",
       0},
      {"Esc after a change starts again",
       "@N10.3",
       0,
       true,
       5,
       {"9", "<Esc>", "<Enter>"},
       5,
       "     5.000",
       0},
      {"required zero is refused",
       "@N10.3",
       kEntryRequired,
       true,
       0,
       {"<Enter>", "3", "<Enter>"},
       3,
       "     3.000",
       1},
      {"point past the point beeps",
       "@N11.2",
       0,
       true,
       0,
       {"1.", ".", "<Enter>"},
       1,
       "       1.00",
       1},
      {"plus makes it positive and completes", "@N10.3", 0, true, -5, {"+"}, 5, "     5.000", 0},
      {"keypad minus makes it negative",
       "@N10.3",
       0,
       true,
       0,
       {"3", "<KP-Minus>"},
       -3,
       "     3.000",
       0},
      {"Esc without a change goes back",
       "@N10.3",
       0,
       true,
       5,
       {"<Esc>", "<Enter>"},
       5,
       "     5.000",
       1},
      {"Up goes back without storing",
       "@N10.3",
       0,
       true,
       5,
       {"9", "<Up>", "<Enter>"},
       5,
       "     5.000",
       1},
      {"Ctrl-Home clears all digits",
       "@N10.3",
       0,
       false,
       5,
       {"<Ctrl-Home>", "<Enter>"},
       0,
       "     0.000",
       0},
      {"Ctrl-End clears from the cursor",
       "@N10.3",
       0,
       false,
       123.456,
       {"<Right>", "<Right>", "<Right>", "<Right>", "<Ctrl-End>", "<Enter>"},
       100,
       "   100.000",
       0},
      {"Tab goes to the next group",
       "@N10.3",
       0,
       false,
       0,
       {"<Tab>", "5", "<Enter>"},
       0.5,
       "     0.500",
       0},
      {"Shift-Tab in the first group beeps",
       "@N10.3",
       0,
       false,
       0,
       {"<Shift-Tab>", "<Enter>"},
       0,
       "     0.000",
       1},
      {"positional entry completes past the last position with 0x1000",
       "@N4",
       kEntryAutoAdvance,
       false,
       0,
       {"1234"},
       1234,
       "1234",
       0},
      {"right-to-left entry completes when full with 0x1000",
       "@N4",
       kEntryAutoAdvance,
       true,
       0,
       {"1234"},
       1234,
       "1234",
       0},
      {"a space is typed as 0", "@N4", 0, false, 0, {"1 5", "<Enter>"}, 1050, "1050", 0},
      {"Ins switches to positional entry",
       "@N4",
       0,
       true,
       0,
       {"<Ins>", "12", "<Enter>"},
       1200,
       "1200",
       0},
      {"End goes to the last position",
       "@N4",
       0,
       false,
       0,
       {"<End>", "7", "<Enter>"},
       7,
       "   7",
       0},
      {"Backspace in positional mode clears the digit before",
       "@N4",
       0,
       false,
       1234,
       {"<Right>", "<Right>", "<Backspace>", "<Enter>"},
       1034,
       "1034",
       0},
      {"a digit beyond the last position beeps",
       "@N2",
       0,
       false,
       0,
       {"123", "<Enter>"},
       12,
       "12",
       1},
      {"the point in a picture without a fraction does nothing",
       "@N5",
       0,
       true,
       0,
       {"12.3", "<Enter>"},
       123,
       "  123",
       0},
      {"Home goes to the first digit in positional mode",
       "@N4",
       0,
       false,
       0,
       {"<End>", "<Home>", "5", "<Enter>"},
       5000,
       "5000",
       0},
      {"Home stays on the entry position in right-to-left mode",
       "@N4",
       0,
       true,
       0,
       {"12", "<Home>", "3", "<Enter>"},
       123,
       " 123",
       0},
      {"Right moves into the fraction in positional mode",
       "@N6.2",
       0,
       true,
       0,
       {"12", "<Right>", "5", "<Enter>"},
       12.5,
       " 12.50",
       0},
      {"Left moves back to the digit before in positional mode",
       "@N4",
       0,
       true,
       0,
       {"12", "<Left>", "9", "<Enter>"},
       92,
       "  92",
       0},
      {"an exponent picture keeps its value",
       "@E10.2",
       0,
       false,
       1500,
       {"<Enter>"},
       1500,
       "150.00E+01",
       0},
      {"an exponent picture takes a new exponent",
       "@E10.2",
       0,
       false,
       1500,
       {"<End>", "<Left>", "05", "<Enter>"},
       15000000,
       "150.00E+05",
       0},
      {"a signed exponent picture keeps a negative value",
       "@E-10.2",
       0,
       false,
       -1500,
       {"<Enter>"},
       -1500,
       "-15.00E+02",
       0},
      {"a tiny value keeps its sign",
       "@E10.2",
       0,
       false,
       1.5e-20,
       {"<Enter>"},
       1.5e-20,
       "150.00E-22",
       0},
      {"a negative exponent stays negative",
       "@E10.2",
       0,
       false,
       0.015,
       {"<Enter>"},
       0.015,
       "150.00E-04",
       0},
      {"right-to-left entry passes over thousands separators",
       "@N,10.2",
       0,
       true,
       0,
       {"12345", "<Enter>"},
       12345,
       " 12,345.00",
       0},
      {"positional entry passes over thousands separators",
       "@N,10.2",
       0,
       false,
       0,
       {"<Home>", "12345", "<Enter>"},
       123450,
       "123,450.00",
       0},
      {"a trailing sign picture takes minus", "@N10.2-", 0, true, 0, {"42-"}, -42, "    42.00-", 0},
      {"Left at the first digit beeps",
       "@N10.3",
       0,
       false,
       0,
       {"<Left>", "<Enter>"},
       0,
       "     0.000",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // A real variable holds fractions, signs and very small values, so whatever is lost comes from
    // the editor or the picture.
    Operand var = g.real_var("AMOUNT");
    open_one(c.picture, var, c.flags);
    ValueDescriptor d;
    // Gives a descriptor of the variable itself, through which convert() below stores the initial
    // value in the variable's own type.
    fetch_operand(var, d, Access::kWrite);
    ValueDescriptor v = real_value(c.initial);
    convert(v, d);
    set_insert_mode(c.insert);
    // Nothing draws the field in this test before accept(), so the editor must fetch the initial
    // value itself. The case that presses only Enter on 1500 depends on that.
    push(c.keys);
    accept();
    // Tolerates a difference of a few units in the last place, which a number may pick up on its
    // way through text and back.
    EXPECT_DOUBLE_EQ(real_of(var), c.expect);
    EXPECT_EQ(cells(kRow, kCol, int(std::string_view(c.shown).size())), c.shown);
    // Unread keys are not checked here. The case "7-" queues a further "9" that has no effect,
    // since minus already ends the entry.
    EXPECT_EQ(beeps(), c.beeps);
  }
}

// A separator ends its group early. After "6/" the digit moves to the right end of the month and
// leaves a blank before it, and "5/" becomes "05" in the day, so the field reads " 6/05/89".
TEST_F(EditorTest, DatePictureSeparatorsMoveTheDigitsOfAGroup) {
  Operand var = g.long_var("WHEN");
  open_one("@D1", var, 0);
  set_insert_mode(false);
  push({"6/5/89", "<Enter>"});
  accept();
  EXPECT_EQ(cells(kRow, kCol, 8), " 6/05/89");
  // Zero is the value a refused date leaves behind, so any other number shows that this one was
  // accepted.
  EXPECT_NE(long_of(var), 0);
  // The stored day number shows the same date again.
  display_fields();
  // The text now comes from the stored number and not from the typed digits, which checks the
  // conversion in both directions.
  EXPECT_EQ(cells(kRow, kCol, 8), " 6/05/89");
}

// A refused date reads back as day number 0; the editor then shows it, as
// the field does once left, with blanks between the separators.
TEST_F(EditorTest, ADateOfDayZeroShowsBlanksWhileEditing) {
  Operand var = g.long_var("WHEN");
  open_one("@D1", var, 0);
  set_insert_mode(false);
  // Stays empty during the first accept(), which gets no F2, and is filled in the second one.
  std::string during;
  set_function_key_hook([&](uint16_t) {
    during = cells(kRow, kCol, 8);
    return 0;
  });
  // February has no 31st, so the entry is a complete but impossible date. The field is still left,
  // and the variable becomes 0.
  push({"02/31/26", "<Enter>"});
  accept();
  EXPECT_EQ(long_of(var), 0);
  EXPECT_EQ(cells(kRow, kCol, 8), "  /  /  ");
  // Enters the same field again with 0 stored. F2 samples it while it is being edited, and Enter
  // then leaves it unchanged.
  push({"<F2>", "<Enter>"});
  accept();
  EXPECT_EQ(during, "  /  /  ");
  EXPECT_EQ(cells(kRow, kCol, 8), "  /  /  ");
}

// The picture has ten digit places, so the tenth digit ends the entry without Enter and "Z" stays
// in the queue. The leading 0 must survive as text: the area part reads "(012)", not "( 12)".
TEST_F(EditorTest, RightToLeftPatternCompletesWhenEveryDigitIsTyped) {
  Operand var = g.string_var("PHONE", 13);
  open_one("@P(###)###-####P", var, kEntryAutoAdvance);
  set_insert_mode(true);
  push({"0123456789", "Z"});
  accept();
  EXPECT_EQ(cells(kRow, kCol, 13), "(012)345-6789");
  EXPECT_EQ(hp->keys_left(), 1u);
}

// During entry the unused whole places are blank, but the three places of the fraction show zeros,
// so a single "4" already reads as 4.000 before the field is left.
TEST_F(EditorTest, PictureEditorShowsLeadingZerosBlankWhileTyping) {
  Operand var = g.real_var("AMOUNT");
  open_one("@N10.3", var, 0);
  set_insert_mode(true);
  std::string during;
  set_function_key_hook([&](uint16_t) {
    during = cells(kRow, kCol, 10);
    return 0;
  });
  push({"4", "<F2>", "<Enter>"});
  accept();
  EXPECT_EQ(during, "     4.000");
}

// Text areas: a memo of `length` characters in a rectangle of rows x cols
// at row 6, column 6.
class TextAreaTest : public EditorTest {
 protected:
  // Builds the memo variable and its screen, opens the screen and returns the memo filled with
  // blanks. A test that needs another starting text sets it afterwards.
  Operand open_area(uint16_t length, uint8_t rows, uint8_t cols, uint16_t flags) {
    Operand memo = g.begin_group("MEMO");
    // Splits the memo into strings of at most 200 characters, since each part's length has to fit
    // in 8 bits. A length of 400 gives PART400 and PART200, 200 characters each; naming a part
    // after the characters still to come keeps the names distinct. The piece is never longer than
    // what is left, so the subtraction cannot wrap.
    for (uint16_t left = length; left > 0;) {
      uint8_t n = uint8_t(std::min<uint16_t>(left, 200));
      g.string_var("PART" + std::to_string(left), n);
      left = uint16_t(left - n);
    }
    // The group is closed before the screen is built, so the text area refers to the complete
    // memo.
    g.end_group();
    install([&](DeclBuilder& b) {
      ScreenBuilder s(b, {.height = 8,
                          .width = 50,
                          .colour = 0x17,
                          .row = b.long_const(5),
                          .col = b.long_const(5)});
      s.text_area(
          {.row = 2, .col = 2, .colour = 0x1F, .highlight = 0x70, .flags = flags, .variable = memo},
          rows, cols);
      screen_ = s.finish();
    });
    open_screen(screen_);
    // Clears the whole group at once, across the boundaries of its parts.
    set_text(memo, "");
    return memo;
  }
};

TEST_F(TextAreaTest, RequiredMemoOfBlanksFlashesAndStays) {
  // The memo has ten lines of 40. Typed blanks do not satisfy kEntryRequired, so the first attempt
  // to leave beeps and the editor stays.
  Operand memo = open_area(400, 5, 40, kEntryRequired);
  // Enter on the last line goes to column 1 first, then leaves.
  push({"   ", "<Ctrl-PgDn>", "<Enter>", "<Enter>", "A", "<Ctrl-PgDn>", "<Enter>", "<Enter>"});
  accept();
  EXPECT_EQ(beeps(), 1);
  std::string text = text_of(memo);
  // Stops the test if the memo does not have its full length.
  ASSERT_EQ(text.size(), 400u);
  // Only trailing blanks were removed, so the A stands at the very first position: the refusal put
  // the cursor back at the start.
  EXPECT_EQ(trimmed(text), "A");
}

TEST_F(TextAreaTest, ScrollsTenLinesThroughFiveRows) {
  // 400 characters in lines of 40 make ten lines, twice what the rectangle shows.
  Operand memo = open_area(400, 5, 40, 0);
  std::string top_row, bottom_row;
  // Samples the first and the fifth row of the rectangle at the moment F2 is read, right after the
  // "x".
  set_function_key_hook([&](uint16_t) {
    top_row = cells(kRow, kCol, 3);
    bottom_row = cells(kRow + 4, kCol, 3);
    return 0;
  });
  // Line 7 (index 6) gets "x": the rectangle scrolls to show lines 3-7.
  push({"top", "<Enter>", "two", "<Enter>", "3rd", "<Down>", "<Down>", "<Down>", "<Down>", "<Home>",
        "x", "<F2>", "<Ctrl-PgDn>", "<Enter>", "<Enter>"});
  accept();
  std::string text = text_of(memo);
  EXPECT_EQ(text.substr(0, 3), "top");
  // Lines follow each other without separators, so the second line starts at offset 40 and the
  // seventh at 6 * 40 = 240.
  EXPECT_EQ(text.substr(40, 3), "two");
  EXPECT_EQ(text.substr(240, 1), "x");
  EXPECT_EQ(top_row, "3rd");
  EXPECT_EQ(bottom_row.substr(0, 1), "x");
  // Leaving shows the first lines again.
  EXPECT_EQ(cells(kRow, kCol, 3), "top");
}

TEST_F(TextAreaTest, ShadePastTheEndWhileEditing) {
  open_area(90, 5, 40, 0);  // three lines, the last one 10 characters
  std::string last_line, below;
  // Reads the third row, which the text fills only in part, and the fourth, which it does not
  // reach.
  set_function_key_hook([&](uint16_t) {
    last_line = cells(kRow + 2, kCol, 40);
    below = cells(kRow + 3, kCol, 40);
    return 0;
  });
  // Esc on the only field beeps and stays; three Enters leave the last line.
  push({"<F2>", "<Esc>", "<Enter>", "<Enter>", "<Enter>"});
  accept();
  EXPECT_EQ(beeps(), 1);
  // 90 characters are two full lines and 10 more, so the remaining 30 cells of the third row are
  // shaded. Rows wholly below the text stay blank instead.
  EXPECT_EQ(last_line, std::string(10, ' ') + std::string(30, '\xB1'));
  EXPECT_EQ(below, std::string(40, ' '));
  // The shade belongs to editing only: the same 30 cells are blank once the area has been left.
  EXPECT_EQ(cells(kRow + 2, kCol + 10, 30), std::string(30, ' '));
}

// "worlds" would start in column 7 and run past column 10, so the part already typed moves to the
// second line and the last letter follows it there. kEntryLeftJustify is set in the tests that
// expect wrapping.
TEST_F(TextAreaTest, WordWrapMovesTheWholeWord) {
  Operand memo = open_area(20, 2, 10, kEntryLeftJustify);
  push({"hello worlds", "<Down>", "<Home>", "<Enter>"});
  accept();
  EXPECT_EQ(text_of(memo), "hello     worlds    ");
}

TEST_F(TextAreaTest, EscKeepsTheOldValue) {
  Operand memo = open_area(20, 2, 10, 0);
  set_text(memo, "keep");
  display_fields();
  // Esc throws away "zz" and stays in the area. The first Enter then goes to the second line and
  // the next one leaves from its column 1.
  push({"zz", "<Esc>", "<Enter>", "<Enter>"});
  accept();
  EXPECT_EQ(trimmed(text_of(memo)), "keep");
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// One run of the text area editor, with the shape of the area chosen per case.
struct AreaCase {
  const char* name;
  // May be larger than rows * cols: 60 characters in 2 rows of 10 make six lines, so the area has
  // to scroll.
  uint16_t length;
  uint8_t rows, cols;
  uint16_t flags;
  bool insert;
  const char* initial;
  Keys keys;
  const char* expect;  // the memo afterwards, trailing blanks dropped
  int beeps;
  size_t keys_left = 0;
};

// Each case leaves through Ctrl-PgDn, Ctrl-Home and Enter (the last line,
// column 1) unless it leaves by itself.
TEST_F(TextAreaTest, TextAreaKeys) {
  // Ctrl-Home only moves the cursor here. In the string editor it blanks the field, while these
  // expected texts survive it.
  const Keys leave = {"<Ctrl-PgDn>", "<Ctrl-Home>", "<Enter>"};
  // Works on its own copy of the keys and adds the leaving sequence. Cases that test how the area
  // is left give their keys without it.
  auto with = [&](Keys a) {
    a.insert(a.end(), leave.begin(), leave.end());
    return a;
  };
  const AreaCase cases[] = {
      {"upper case changes only what is typed", 20, 2, 10, kEntryUpper, false, "abc",
       with({"<End>", "d"}), "abcD", 0},
      {"overtype", 20, 2, 10, 0, false, "abc", with({"X"}), "Xbc", 0},
      {"insert", 20, 2, 10, 0, true, "abc", with({"X"}), "Xabc", 0},
      {"insert refused when the end is used", 20, 2, 10, 0, true, "abcdefghijklmnopqrst",
       with({"X"}), "abcdefghijklmnopqrst", 1},
      {"typing past the end of a line goes on at the next", 20, 2, 10, 0, false, "",
       with({"abcdefghijkl"}), "abcdefghijkl", 0},
      {"keys past the end of the text beep and are dropped", 20, 2, 10, 0, false, "",
       with({"abcdefghijklmnopqrstUVW"}), "abcdefghijklmnopqrst", 3},
      {"in insert mode too", 20, 2, 10, 0, true, "", with({"abcdefghijklmnopqrstU"}),
       "abcdefghijklmnopqrst", 1},
      {"Backspace after the end takes the last character", 20, 2, 10, 0, false, "",
       with({"abcdefghijklmnopqrst", "<Backspace>", "T"}), "abcdefghijklmnopqrsT", 0},
      {"Left after the end goes onto the last character", 20, 2, 10, 0, false, "",
       with({"abcdefghijklmnopqrst", "<Left>", "T"}), "abcdefghijklmnopqrsT", 0},
      {"Backspace at the start beeps", 20, 2, 10, 0, false, "abc", with({"<Backspace>"}), "abc", 1},
      {"Backspace closes up", 20, 2, 10, 0, false, "abcdef",
       with({"<Right>", "<Right>", "<Backspace>"}), "acdef", 0},
      {"Del closes up", 20, 2, 10, 0, false, "abcdef", with({"<Del>"}), "bcdef", 0},
      {"asterisk key opens a blank", 20, 2, 10, 0, false, "abc", with({"<Right>", "<KP-Star>"}),
       "a bc", 0},
      {"Tab to the next multiple of 10", 40, 2, 20, 0, false, "", with({"<Tab>", "x"}),
       "          x", 0},
      {"Shift-Tab back to a multiple of 10", 40, 2, 20, 0, false, "",
       with({"<Tab>", "<Right>", "<Right>", "<Shift-Tab>", "x"}), "          x", 0},
      {"Home goes to the first non-blank", 20, 2, 10, 0, false, "   abc",
       with({"<End>", "<Home>", "X"}), "   Xbc", 0},
      {"Home there goes to column 1", 20, 2, 10, 0, false, "   abc",
       with({"<End>", "<Home>", "<Home>", "X"}), "X  abc", 0},
      {"End goes past the last non-blank", 20, 2, 10, 0, false, "ab", with({"<End>", "c"}), "abc",
       0},
      {"Ctrl-End blanks to the end of the line", 20, 2, 10, 0, false, "abcdefghijKLM",
       with({"<Right>", "<Right>", "<Ctrl-End>"}), "ab        KLM", 0},
      {"Shift-keypad plus copies the character above", 20, 2, 10, 0, false, "abc",
       with({"<Down>", "<Right>", "<Shift-KP-Plus>"}), "abc        b", 0},
      {"Shift-keypad plus on the first line beeps", 20, 2, 10, 0, false, "abc",
       with({"<Shift-KP-Plus>"}), "abc", 1},
      {"Ctrl-\\ changes the case under the cursor", 20, 2, 10, 0, false, "abc", with({"<Ctrl-\\>"}),
       "Abc", 0},
      {"Left at the very start beeps", 20, 2, 10, 0, false, "abc", with({"<Left>"}), "abc", 1},
      {"Left wraps to the end of the line before", 20, 2, 10, 0, false, "",
       with({"<Down>", "<Left>", "x"}), "         x", 0},
      {"Up on the first line beeps", 20, 2, 10, 0, false, "abc", with({"<Up>"}), "abc", 1},
      {"PgUp on the first line beeps", 20, 2, 10, 0, false, "abc", with({"<PgUp>"}), "abc", 1},
      {"Down on the last line beeps and goes to column 1",
       20,
       2,
       10,
       0,
       false,
       "",
       {"<Down>", "<Right>", "<Down>", "x", "<Left>", "<Down>"},
       "          x",
       1},
      {"Enter goes to the start of the next line", 20, 2, 10, 0, false, "",
       with({"ab", "<Enter>", "c"}), "ab        c", 0},
      {"PgDn goes one rectangle down", 60, 2, 10, 0, false, "", with({"<Right>", "<PgDn>", "x"}),
       "                     x", 0},
      {"PgUp goes one rectangle up", 60, 2, 10, 0, false, "",
       with({"<PgDn>", "<PgDn>", "<PgUp>", "x"}), "                    x", 0},
      {"PgDn on the last line beeps", 20, 2, 10, 0, false, "", with({"<Down>", "<PgDn>"}), "", 1},
      {"Ctrl-PgUp goes to the first line", 60, 2, 10, 0, false, "",
       with({"<Down>", "<Down>", "<Ctrl-PgUp>", "x"}), "x", 0},
      {"word wrap keeps the cursor after the moved word", 30, 3, 10, kEntryLeftJustify, false, "",
       with({"hello wonderful!"}), "hello     wonderful!", 0},
      {"Ctrl-Right to the next word", 20, 2, 10, 0, false, "ab cd", with({"<Ctrl-Right>", "X"}),
       "ab Xd", 0},
      {"Ctrl-Left to the word before", 20, 2, 10, 0, false, "ab cd",
       with({"<End>", "<Ctrl-Left>", "X"}), "ab Xd", 0},
      {"leaves by itself past the last position with 0x1000",
       3,
       1,
       3,
       kEntryAutoAdvance,
       false,
       "",
       {"abc", "Z"},
       "abc",
       0,
       1},
      {"Right past the last position leaves with 0x1000",
       3,
       1,
       3,
       kEntryAutoAdvance,
       false,
       "xyz",
       {"<Right>", "<Right>", "<Right>", "Z"},
       "xyz",
       0,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case declares its memo again with its own length, so it needs a fixture without the
    // previous one.
    TearDown();
    SetUp();
    Operand memo = open_area(c.length, c.rows, c.cols, c.flags);
    // Replaces the blanks left by open_area(), before the editor reads the memo.
    set_text(memo, c.initial);
    set_insert_mode(c.insert);
    push(c.keys);
    // If a case does not leave the area, the script runs dry and the platform ends the program
    // with ProgramExit. Catching it reports a failure for this case and lets the remaining ones
    // run.
    try {
      accept();
    } catch (const ProgramExit&) {
      ADD_FAILURE() << "the keys ran out";
    }
    EXPECT_EQ(current_field(), 1);
    // Leading blanks are kept, so a case such as Tab also checks the column in which "x" was
    // placed.
    EXPECT_EQ(trimmed(text_of(memo)), c.expect);
    EXPECT_EQ(beeps(), c.beeps);
    // Zero shows that the area was not left before the script ended. The two automatic advance
    // cases expect 1, their unread "Z".
    EXPECT_EQ(hp->keys_left(), c.keys_left);
  }
}

}  // namespace
}  // namespace zv::test
