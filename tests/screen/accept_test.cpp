// ACCEPT moves between fields: backward moves, fields without a picture,
// alerted keys, select_field, repeat groups, and the field statements.

#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "engine/screen/key_codes.h"
#include "tests/screen/screen_fixture.h"

namespace zv::test {
namespace {

class AcceptTest : public ScreenTest {
 protected:
  // A window at row 3, column 3 whose fields are declared by `fields`.
  void open(std::function<void(ScreenBuilder&)> fields) {
    install([&](DeclBuilder& b) {
      s5 = picture(b, "@S5");
      s10 = picture(b, "@S10");
      n5 = picture(b, "@N5");
      d1 = picture(b, "@D1");
      t1 = picture(b, "@T1");
      n10_3 = picture(b, "@N10.3");
      before = b.short_const(-16385);
      ScreenBuilder s(b, {.height = 12,
                          .width = 60,
                          .colour = 0x17,
                          .row = b.long_const(3),
                          .col = b.long_const(3)});
      fields(s);
      screen_ = s.finish();
    });
    open_screen(screen_);
  }
  // Pictures are declared before the screen: a screen's entries follow one
  // another in the table.
  Operand s5 = kOmitted, s10 = kOmitted, n5 = kOmitted, d1 = kOmitted, t1 = kOmitted,
          n10_3 = kOmitted;
  Operand before = kOmitted;  // a backward-field operand: the field before
  FieldDescription entry(uint8_t row, Operand pic, Operand var) {
    return {
        .row = row, .col = 2, .colour = 0x1F, .highlight = 0x70, .picture = pic, .variable = var};
  }
  Operand screen_ = kOmitted;
};

TEST_F(AcceptTest, UpOnTheFirstFieldBeepsAndStays) {
  Operand a = g.string_var("A", 5);
  open([&](ScreenBuilder& s) { s.entry_field(entry(2, s5, a)); });
  keys({"Up", "x", "Enter"});
  accept();
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(current_field(), 1);
  EXPECT_EQ(text_of(a), "x    ");
}

TEST_F(AcceptTest, FieldsWithoutAPictureCompleteAtOnce) {
  Operand a = g.string_var("A", 5);
  open([&](ScreenBuilder& s) {
    s.entry_field({.row = 2, .col = 2});  // invisible first field
    s.entry_field(entry(3, s5, a));
    s.entry_field({.row = 4, .col = 2});  // invisible last field
  });
  accept();
  EXPECT_EQ(current_field(), 1);
  keys({"Enter"});
  accept();
  EXPECT_EQ(current_field(), 2);
  EXPECT_EQ(hp->keys_left(), 0u);
  accept();
  EXPECT_EQ(current_field(), 3);
  accept();  // after the last field, field 1 again
  EXPECT_EQ(current_field(), 1);
  EXPECT_EQ(field_count(), 3);
}

TEST_F(AcceptTest, GoingBackPastTheFirstFieldCompletesItWithTheKeyThatWentBack) {
  Operand a = g.string_var("A", 5), b2 = g.string_var("B", 5);
  open([&](ScreenBuilder& s) {
    s.entry_field({.row = 2, .col = 2});
    s.entry_field(entry(3, s5, a));
    s.entry_field(entry(4, s5, b2));
  });
  accept();  // field 1 completes at once
  keys({"Enter"});
  accept();
  EXPECT_EQ(current_field(), 2);
  // Esc in the unchanged field 3 goes back to field 2 (entered); Esc there
  // goes back past field 1, which is never a place to stop.
  keys({"Esc", "Esc"});
  accept();
  EXPECT_EQ(current_field(), 1);
  EXPECT_EQ(last_key(), kKeyEsc);
  EXPECT_EQ(beeps(), 0);
}

TEST_F(AcceptTest, EscAfterTypingRestoresThenAnotherEscGoesBack) {
  Operand a = g.string_var("A", 5), b2 = g.string_var("B", 5);
  open([&](ScreenBuilder& s) {
    s.entry_field(entry(2, s5, a));
    s.entry_field(entry(3, s5, b2));
  });
  keys({"Enter"});
  accept();
  set_text(b2, "old");
  display_fields();
  type("new");
  keys({"Esc", "Esc", "Enter"});
  accept();
  EXPECT_EQ(current_field(), 1);  // back in field 1, completed there
  EXPECT_EQ(text_of(b2), "old  ");
  EXPECT_EQ(cells(5, 4, 5), "old  ");
}

TEST_F(AcceptTest, AlertedKeyEndsAcceptWithoutStoring) {
  Operand a = g.string_var("A", 5), b2 = g.string_var("B", 5);
  open([&](ScreenBuilder& s) {
    s.entry_field(entry(2, s5, a));
    s.entry_field(entry(3, s5, b2));
  });
  alert_key(kKeyCtrlEsc);
  alert_key(kKeyCtrlEnter);
  type("abc");
  keys({"Ctrl-Enter"});
  accept();
  EXPECT_EQ(current_field(), 1);
  EXPECT_EQ(last_key(), kKeyCtrlEnter);
  EXPECT_EQ(text_of(a), "     ");
  update_fields();  // the edited text is the field's own value
  EXPECT_EQ(text_of(a), "abc  ");
}

TEST_F(AcceptTest, AlertedKeyLeavesARequiredBlankField) {
  Operand a = g.string_var("A", 5);
  open([&](ScreenBuilder& s) {
    FieldDescription f = entry(2, s5, a);
    f.flags = kEntryRequired;
    s.entry_field(f);
  });
  alert_key(kKeyCtrlEsc);
  keys({"Ctrl-Esc"});
  accept();
  EXPECT_EQ(current_field(), 1);
  EXPECT_EQ(beeps(), 0);
}

TEST_F(AcceptTest, FieldReferences) {
  struct Case {
    int n, last, count, expect;
  } cases[] = {
      {2, 1, 3, 2},      {7, 1, 3, 3},  // beyond the last: the last
      {0, 2, 3, 2},                     // the field last completed
      {-16383, 2, 3, 3},                // last + 1
      {-16385, 2, 3, 1},                // last - 1
      {-16387, 2, 3, 1},                // below 1 counts as 1
  };
  for (const auto& c : cases)
    EXPECT_EQ(field_reference(c.n, c.last, c.count), c.expect) << c.n << " after " << c.last;
}

TEST_F(AcceptTest, SelectFieldChoosesTheStartAndBackwardFieldOperands) {
  Operand a = g.string_var("A", 5), b2 = g.string_var("B", 5), c3 = g.string_var("C", 5);
  open([&](ScreenBuilder& s) {
    s.entry_field(entry(2, s5, a));
    s.entry_field(entry(3, s5, b2));
    FieldDescription f = entry(4, s5, c3);
    f.back = before;  // relative to field 3: field 2
    s.entry_field(f);
  });
  select_field_number(3);
  keys({"Up", "Enter"});  // back from field 3 through its backward operand: field 2
  accept();
  EXPECT_EQ(current_field(), 2);
  select_field_number(-16384);  // the field last completed
  keys({"Enter"});
  accept();
  EXPECT_EQ(current_field(), 2);
  EXPECT_EQ(hp->keys_left(), 0u);
}

TEST_F(AcceptTest, RepeatedFieldsAreEnteredCopyByCopy) {
  Operand idx = g.long_var("IDX"), a = g.string_var("A", 5);
  open([&](ScreenBuilder& s) {
    s.begin_repeat(2, 2, 3, 1, 1, 0, idx);
    s.entry_field(entry(2, s5, a));
    s.end_repeat();
  });
  set_long(idx, 1);
  type("one");
  keys({"Enter"});
  accept();
  EXPECT_EQ(cells(4, 4, 3), "one");
  type("two");
  keys({"Enter"});
  accept();  // the index is raised when the field is entered again
  EXPECT_EQ(long_of(idx), 2);
  EXPECT_EQ(cells(5, 4, 3), "two");
  EXPECT_EQ(field_row(), 5);
  // Up on copy 3 goes back to copy 2 of the same field.
  keys({"Up", "Enter"});
  accept();
  EXPECT_EQ(long_of(idx), 2);
  EXPECT_EQ(current_field(), 1);
}

TEST_F(AcceptTest, DisplayUpdateAndEraseWorkOnRanges) {
  Operand a = g.string_var("A", 5), b2 = g.long_var("B"), c3 = g.string_var("C", 5);
  open([&](ScreenBuilder& s) {
    s.entry_field(entry(2, s5, a));
    s.entry_field(entry(3, n5, b2));
    s.entry_field(entry(4, s5, c3));
  });
  set_text(a, "aa");
  set_long(b2, 42);
  set_text(c3, "cc");
  display_fields();
  EXPECT_EQ(cells(4, 4, 5), "aa   ");
  EXPECT_EQ(cells(5, 4, 5), "   42");
  EXPECT_EQ(cells(6, 4, 5), "cc   ");
  EXPECT_EQ(hp->attr(4, 4), 0x1F);

  erase_field_range(2, 2);
  EXPECT_EQ(long_of(b2), 0);
  EXPECT_EQ(cells(5, 4, 5), "     ");
  EXPECT_EQ(text_of(a), "aa   ");

  // The screen text goes back into the variables, in either order of the
  // operands.
  hp->cell(4, 4).ch = 'z';
  hp->cell(6, 4).ch = 'y';
  set_text(a, "");
  set_text(c3, "");
  ScreenContext* s = top_screen();
  for (auto& f : s->fields) f.has_value.assign(f.has_value.size(), 0);
  update_field_range(3, 1);
  EXPECT_EQ(text_of(a), "za   ");
  EXPECT_EQ(text_of(c3), "yc   ");
}

// A field whose text the user left as it was shown stores nothing, through
// update_fields or through its editor: reading the text back would change
// a date of 1900 (two-digit year), a time's seconds, a number's digits
// beyond the picture, a string's characters beyond it.  A changed text is
// stored.
TEST_F(AcceptTest, UnchangedFieldsKeepTheirExactValues) {
  Operand date = g.long_var("DATE"), time = g.long_var("TIME"), real = g.real_var("REAL"),
          name = g.string_var("NAME", 10), memo = g.string_var("MEMO", 20);
  open([&](ScreenBuilder& s) {
    s.entry_field(entry(2, d1, date));
    s.entry_field(entry(3, t1, time));
    s.entry_field(entry(4, n10_3, real));
    s.entry_field(entry(5, s5, name));
    s.text_area({.row = 6, .col = 2, .variable = memo}, 2, 10);
  });
  const int32_t old_date = date_to_day(2, 28, 1900);
  const int32_t old_time = time_to_value(9, 30, 15, 0);
  auto set_values = [&] {
    set_long(date, old_date);
    set_long(time, old_time);
    set_real(real, 1.23456);
    set_text(name, "Long name!");
    set_text(memo, "first line  second");
  };
  auto expect_kept = [&] {
    EXPECT_EQ(long_of(date), old_date);
    EXPECT_EQ(long_of(time), old_time);
    EXPECT_DOUBLE_EQ(real_of(real), 1.23456);
    EXPECT_EQ(text_of(name), "Long name!");
    EXPECT_EQ(text_of(memo), "first line  second  ");
  };
  set_values();
  display_fields();
  EXPECT_EQ(cells(4, 4, 8), " 2/28/00");
  {
    SCOPED_TRACE("update_fields");
    update_fields();
    expect_kept();
  }
  {
    SCOPED_TRACE("Enter through every field");
    keys({"Enter", "Enter", "Enter", "Enter", "Enter", "Enter"});
    for (int f = 1; f <= 5; ++f) accept();
    EXPECT_EQ(hp->keys_left(), 0u);
    expect_kept();
    update_fields();
    expect_kept();
  }
  {
    SCOPED_TRACE("typed texts are stored");
    select_field_number(1);
    set_insert_mode(false);
    type("060589");  // positional entry over the date's digits
    keys({"Enter"});
    accept();
    EXPECT_EQ(long_of(date), date_to_day(6, 5, 1989));
    keys({"Home"});
    type("x");
    keys({"Enter"});
    select_field_number(4);
    accept();
    EXPECT_EQ(text_of(name), "xong      ");
  }
}

TEST_F(AcceptTest, AcceptWithoutAScreenIsError58) {
  install([](DeclBuilder&) {});
  try {
    accept();
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 58);
  }
  EXPECT_EQ(current_field(), 0);
  EXPECT_EQ(field_count(), 0);
}

TEST_F(AcceptTest, FieldPositionsAreAbsolute) {
  Operand a = g.string_var("A", 8);
  Operand field = kOmitted;
  open([&](ScreenBuilder& s) {
    field = s.entry_field(entry(2, s10, a));
    s.text_area({.row = 5, .col = 4, .variable = a}, 3, 20);
  });
  EXPECT_EQ(field_row(screen_), 3);
  EXPECT_EQ(field_col(screen_), 3);
  EXPECT_EQ(field_rows(screen_), 12);
  EXPECT_EQ(field_cols(screen_), 60);
  EXPECT_EQ(field_row(field), 4);
  EXPECT_EQ(field_col(field), 4);
  EXPECT_EQ(field_cols(field), 8);  // the shorter of picture and variable
  install([](DeclBuilder&) {});
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// A form as the application declares one: a name, an amount and a memo.
TEST_F(AcceptTest, FormOfEntryPictureAndMemoFieldsIsEditedFieldByField) {
  Operand name = g.string_var("NAME", 20), amount = g.real_var("AMOUNT");
  Operand notes = g.begin_group("NOTES");
  g.string_var("NOTES1", 200);
  g.string_var("NOTES2", 200);
  g.end_group();
  Operand form = kOmitted;
  install([&](DeclBuilder& b) {
    Operand s20 = picture(b, "@S20"), money = picture(b, "@N10.2");
    ScreenBuilder s(b, {.height = 12, .width = 50, .colour = 0x1E});
    s.text(2, 3, "Name", 0x1E);
    s.entry_field(
        {.row = 2, .col = 12, .colour = 0x1F, .highlight = 0x70, .picture = s20, .variable = name});
    s.text(3, 3, "Amount", 0x1E);
    s.entry_field({.row = 3,
                   .col = 12,
                   .colour = 0x1F,
                   .highlight = 0x70,
                   .picture = money,
                   .variable = amount});
    s.text_area({.row = 5, .col = 3, .colour = 0x1F, .highlight = 0x70, .variable = notes}, 5, 40);
    form = s.finish();
  });
  set_text(notes, "");
  open_screen(form);
  ScreenContext* s = top_screen();
  ASSERT_NE(s, nullptr);
  type("ACME Ltd");
  keys({"Enter"});
  accept();
  EXPECT_EQ(current_field(), 1);
  type("12.5");
  keys({"Enter"});
  accept();
  EXPECT_EQ(current_field(), 2);
  type("call back");
  keys({"Ctrl-PgDn", "Enter", "Enter"});
  accept();
  EXPECT_EQ(current_field(), 3);

  EXPECT_EQ(text_of(name).substr(0, 8), "ACME Ltd");
  EXPECT_DOUBLE_EQ(real_of(amount), 12.5);
  EXPECT_EQ(text_of(notes).substr(0, 9), "call back");
  EXPECT_EQ(cells(s->top + 2, s->left + 11, 10), "     12.50");
  EXPECT_EQ(cells(s->top + 4, s->left + 2, 9), "call back");
  EXPECT_EQ(hp->attr(s->top + 4, s->left + 2), 0x1F);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Going back from the first field of the second copy of a two-field group
// lands on the last field of the first copy, which was entered: moving on
// to the next copy is not a start chosen by select_field.
TEST_F(AcceptTest, BackFromTheNextCopyReachesTheLastFieldOfTheCopyBefore) {
  Operand idx = g.long_var("IDX"), a = g.string_var("A", 5), b2 = g.string_var("B", 5),
          c3 = g.string_var("C", 5), d4 = g.string_var("D", 5);
  open([&](ScreenBuilder& s) {
    s.entry_field(entry(2, s5, a));
    s.begin_repeat(3, 2, 2, 1, 2, 0, idx);
    s.entry_field(entry(3, s5, b2));
    s.entry_field(entry(4, s5, c3));
    s.end_repeat();
    s.entry_field(entry(8, s5, d4));
  });
  set_long(idx, 1);
  for (int n = 1; n <= 3; ++n) {
    keys({"Enter"});
    accept();
    EXPECT_EQ(current_field(), n);
  }
  // Field 2, copy 2: Up goes to field 3 of copy 1.
  keys({"Up", "Enter"});
  accept();
  EXPECT_EQ(current_field(), 3);
  EXPECT_EQ(long_of(idx), 1);
  EXPECT_EQ(field_row(), 6);
  EXPECT_EQ(hp->keys_left(), 0u);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// select_field away from where ACCEPT left off: the fields in between are no
// longer entered, so a backward move passes over them.
TEST_F(AcceptTest, SelectFieldAwayResetsTheFieldsInBetween) {
  Operand v[4] = {g.string_var("A", 5), g.string_var("B", 5), g.string_var("C", 5),
                  g.string_var("D", 5)};
  open([&](ScreenBuilder& s) {
    for (int i = 0; i < 4; ++i) s.entry_field(entry(uint8_t(2 + i), s5, v[i]));
  });
  for (int n = 1; n <= 3; ++n) {
    keys({"Enter"});
    accept();
  }
  select_field_number(1);  // fields 2 and 3 are no longer entered
  keys({"Enter"});
  accept();
  EXPECT_EQ(current_field(), 1);
  select_field_number(4);  // field 3 too
  keys({"Up", "Enter"});
  accept();
  EXPECT_EQ(current_field(), 1);
  EXPECT_EQ(hp->keys_left(), 0u);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// The pause field shows its prompt over the cells, waits for one key and
// puts the cells back; Esc goes back, any other key completes it.
TEST_F(AcceptTest, PauseFieldShowsItsPromptForOneKey) {
  Operand a = g.string_var("A", 5), prompt = g.string_var("PROMPT", 5);
  open([&](ScreenBuilder& s) {
    s.entry_field(entry(2, s5, a));
    s.pause_field({.row = 2, .col = 10, .colour = 0x4F, .variable = prompt});
  });
  set_text(prompt, "Press");
  std::string during;
  uint8_t attr = 0;
  set_function_key_hook([&](uint16_t) {
    during = cells(4, 12, 5);
    attr = hp->attr(4, 12);
    return 0;
  });
  keys({"Enter"});
  accept();
  const std::string before = cells(4, 12, 5);
  keys({"F2", "Esc", "Enter", "F2", "x"});
  accept();  // Esc: back to field 1, completed there
  EXPECT_EQ(current_field(), 1);
  EXPECT_EQ(during, "Press");
  EXPECT_EQ(attr, 0x4F);
  EXPECT_EQ(cells(4, 12, 5), before);
  accept();  // the pause field again: x completes it
  EXPECT_EQ(current_field(), 2);
  EXPECT_EQ(cells(4, 12, 5), before);
  EXPECT_EQ(hp->keys_left(), 0u);
}

// An alerted key ends numeric and text area fields too: the variable keeps
// its value, the edited text stays the field's own value.
TEST_F(AcceptTest, AlertedKeyEndsPictureAndTextAreaFieldsWithoutStoring) {
  Operand n = g.long_var("N"), memo = g.string_var("MEMO", 20);
  open([&](ScreenBuilder& s) {
    s.entry_field(entry(2, n5, n));
    s.text_area({.row = 4, .col = 2, .variable = memo}, 2, 10);
  });
  set_long(n, 7);
  display_fields();
  alert_key(kKeyFBase + 10, kKeyFBase + 9);  // a reversed range
  set_insert_mode(true);
  keys({"4", "2", "F10"});
  accept();
  EXPECT_EQ(current_field(), 1);
  EXPECT_EQ(last_key(), kKeyFBase + 10);
  EXPECT_EQ(long_of(n), 7);
  keys({"h", "i", "F9"});
  accept();  // the alerted key arrives as Enter, and still ends the text area
  EXPECT_EQ(current_field(), 2);
  EXPECT_EQ(last_key(), kKeyFBase + 9);
  EXPECT_EQ(text_of(memo), std::string(20, ' '));
  update_fields();
  EXPECT_EQ(long_of(n), 42);
  EXPECT_EQ(text_of(memo).substr(0, 3), "hi ");
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Field ranges read as select_field reads its operand: 0 the field last
// completed, negative relative to it, beyond the last the last, either order.
TEST_F(AcceptTest, FieldRangeOperandsAreReadLikeSelectField) {
  Operand v[3] = {g.string_var("A", 5), g.string_var("B", 5), g.string_var("C", 5)};
  Operand zero = g.short_const(0), before = g.short_const(-16385), far = g.short_const(99),
          one = g.short_const(1);
  open([&](ScreenBuilder& s) {
    for (int i = 0; i < 3; ++i) s.entry_field(entry(uint8_t(2 + i), s5, v[i]));
  });
  keys({"Enter", "Enter"});
  accept();
  accept();  // field 2 completed last
  auto shown = [&] {
    std::string out;
    for (int r = 4; r <= 6; ++r) out += cells(r, 4, 1);
    return out;
  };
  for (int i = 0; i < 3; ++i) set_text(v[i], std::string(1, char('a' + i)));
  display_fields(zero);
  EXPECT_EQ(shown(), " b ");
  display_fields(far, before);  // fields 1 to 3, given in reverse
  EXPECT_EQ(shown(), "abc");
  erase_fields(before, zero);  // fields 1 and 2
  EXPECT_EQ(shown(), "  c");
  EXPECT_EQ(text_of(v[0]), "     ");
  EXPECT_EQ(text_of(v[2]), "c    ");
  set_text(v[2], "");
  update_fields(far);  // the last field alone
  EXPECT_EQ(text_of(v[2]), "c    ");
  EXPECT_EQ(text_of(v[0]), "     ");
  set_text(v[0], "x");
  display_fields(one);
  EXPECT_EQ(shown(), "x c");
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Copies of a group fill a column downwards first, then the next column;
// a field number gives the copy the index names.
TEST_F(AcceptTest, RepeatedCopiesFillColumnsDownFirst) {
  Operand idx = g.long_var("IDX"), a = g.string_var("A", 5), num = g.long_var("NUM");
  open([&](ScreenBuilder& s) {
    s.entry_field(entry(1, s5, a));
    s.begin_repeat(3, 2, 3, 2, 2, 20, idx);
    s.entry_field(entry(3, s5, a));
    s.end_repeat();
  });
  set_long(num, 2);
  const struct {
    int index, row, col;
  } cases[] = {{1, 5, 4}, {2, 7, 4}, {3, 9, 4}, {4, 5, 24}, {6, 9, 24}, {0, 5, 4}, {7, 5, 4}};
  for (const auto& c : cases) {
    set_long(idx, c.index);
    EXPECT_EQ(field_row(num), c.row) << c.index;
    EXPECT_EQ(field_col(num), c.col) << c.index;
  }
  EXPECT_EQ(field_rows(num), 1);
  EXPECT_EQ(field_count(), 2);
}

}  // namespace
}  // namespace zv::test
