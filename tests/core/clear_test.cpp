/*
 * Checks that clear_record sets records, groups, files and single values back to blanks or zeros,
 * and that subscript finds the right array element or raises the right error. The fixture declares
 * and installs a fresh set of tables, and fill() gives the values under test something other than
 * their cleared state. Subscripting leaves its element on the engine's element stack and the next
 * use of kElementTop takes it off, so the two calls belong together. The last test builds its own
 * program to show the storage order of two dimensions.
 */
#include "engine/core/clear.h"

#include <array>
#include <utility>

#include "engine/core/arithmetic.h"
#include "engine/core/decl_table.h"
#include "engine/core/subscript.h"
#include "tests/core/core_fixture.h"

namespace zv {
namespace {

using test::CoreTest;
using test::error_of;
using test::long_of;
using test::real_of;
using test::set_value;
using test::stored;
using test::text_of;

// A file-like record of 30 bytes: a name, a date, an amount, a DECIMAL and
// an array of three 4-character codes; a memo of 8 bytes; a group of global
// variables with a nested group.
class Clear : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    const std::pair<uint16_t, uint16_t> dims[] = {{3, 4}};
    uint32_t array = g.array_descriptor(dims);
    memo = g.raw_entry(std::array<uint8_t, 18>{41, 0, 0, 0, 8}, 8, 1, "F:NOTES", ' ');
    record = g.begin_record("F:RECORD", 30);
    name = g.string_field("F:NAME", 0, 6);
    date = g.long_field("F:DATE", 6);
    amount = g.real_field("F:AMOUNT", 10);
    dec = g.decimal_field("F:DEC", 18, 3, 0);
    codes = g.string_field("F:CODES", 18 + 2, 4, array);
    g.end_record();
    file = g.raw_entry(std::array<uint8_t, 12>{37}, 16, 9, "F:FILE");
    group = g.begin_group("MEMORY");
    action = g.long_var("ACTION");
    g.begin_group("INNER");
    title = g.string_var("TITLE", 4);
    g.end_group();
    g.end_group();
    // Declared right after both groups close, so a clear that ran past the group's end would wipe
    // the 9 that fill() puts here.
    after = g.long_var("AFTER");
    index = g.long_var("INDEX");
    konst = g.long_const(5);
    install();
  }

  void fill() {
    set_value(memo, string_value("MEMOTEXT"));
    set_value(name, string_value("ACME"));
    set_value(date, long_value(45000));
    set_value(amount, real_value(12.5));
    set_value(dec, real_value(-7));
    for (int i = 1; i <= 3; ++i) {
      set_value(index, long_value(i));
      const Operand subs[] = {index};
      subscript(codes, subs);
      set_value(kElementTop, string_value("C" + std::to_string(i)));
    }
    set_value(action, long_value(3));
    set_value(title, string_value("ABCD"));
    set_value(after, long_value(9));
  }
  // Overwrites INDEX as a side effect. Reading kElementTop takes the element off the stack again,
  // so calls can follow one another.
  std::string code_at(int i) {
    set_value(index, long_value(i));
    const Operand subs[] = {index};
    subscript(codes, subs);
    return text_of(kElementTop);
  }

  Operand memo, record, name, date, amount, dec, codes, file, group, action, title, after, index,
      konst;
};

TEST_F(Clear, RecordClearsEveryFieldAndArrayElement) {
  fill();
  clear_record(record);
  EXPECT_EQ(text_of(name), "      ");
  EXPECT_EQ(long_of(date), 0);
  EXPECT_EQ(real_of(amount), 0.0);
  // The -7 from fill() is stored as 80 07, with the sign in the top bit; clearing has to remove
  // the sign along with the digits.
  EXPECT_EQ(stored(dec), (std::vector<uint8_t>{0, 0}));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(code_at(i), "    ") << i;
  EXPECT_EQ(text_of(memo), "MEMOTEXT");  // the memo is not part of the record
}

TEST_F(Clear, GroupReachesNestedMembersAndStopsAtItsEnd) {
  fill();
  clear_record(group);
  EXPECT_EQ(long_of(action), 0);
  EXPECT_EQ(text_of(title), "    ");
  EXPECT_EQ(long_of(after), 9);  // follows the group, not a member
}

TEST_F(Clear, FileClearsMemoThenRecord) {
  fill();
  hooks().file_parts = [&](const EntryRef& f) {
    EXPECT_EQ(f.code, kFile);
    return FileParts{resolve_operand(memo).entry, resolve_operand(record).entry};
  };
  clear_record(file);
  EXPECT_EQ(text_of(memo), "        ");
  EXPECT_EQ(text_of(name), "      ");
  EXPECT_EQ(code_at(2), "    ");
}

TEST_F(Clear, SingleValuesAndEntriesLeftAlone) {
  fill();
  clear_record(date);
  EXPECT_EQ(long_of(date), 0);
  EXPECT_EQ(text_of(name), "ACME  ");
  clear_record(konst);  // constants are left alone
  EXPECT_EQ(long_of(konst), 5);
  set_value(index, long_value(2));
  const Operand subs[] = {index};
  subscript(codes, subs);
  clear_record(kElementTop);  // one element only
  EXPECT_EQ(code_at(1), "C1  ");
  EXPECT_EQ(code_at(2), "    ");
  EXPECT_EQ(code_at(3), "C3  ");
}

TEST_F(Clear, SubscriptChecksCountRangeAndKind) {
  fill();
  Operand subs_bad[] = {index, index};
  EXPECT_EQ(error_of([&] { subscript(codes, subs_bad); }), 21);
  for (int v : {0, 4, -1}) {
    set_value(index, long_value(v));
    const Operand subs[] = {index};
    EXPECT_EQ(error_of([&] { subscript(codes, subs); }), 21) << v;
  }
  const Operand one[] = {index};
  // INDEX still holds -1 from the loop, yet the error is 1012 and not 21: the kind of ACTION is
  // refused before the range is looked at.
  EXPECT_EQ(error_of([&] { subscript(action, one); }), 1012);
  EXPECT_EQ(error_of([&] { subscript(name, one); }), 21);  // not an array
  // A refused subscript must not leave an element behind, or a later kElementTop would pick up a
  // stale one.
  EXPECT_TRUE(engine().element_stack.empty());
}

TEST(Subscript, TwoDimensionsRunFromTheLastSubscript) {
  reset_engine();
  DeclBuilder g(DeclBuilder::kGlobalTable);
  const std::pair<uint16_t, uint16_t> dims[] = {{2, 1}, {3, 2}};  // 2 x 3 BYTEs
  uint32_t array = g.array_descriptor(dims);
  g.begin_record("R", 6);
  Operand cells = g.byte_field("CELLS", 0, array);
  // Lies over the same six bytes as CELLS, which lets the test read the storage order as one text.
  Operand whole = g.string_field("WHOLE", 0, 6);
  g.end_record();
  Operand row = g.long_var("ROW"), col = g.long_var("COL");
  std::vector<ProcedureDef> procs = {{"MAIN", [] {}}};
  install_program(g, procs);
  int n = 0;
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) {
      assign_constant(int16_t(r), row);
      assign_constant(int16_t(c), col);
      const Operand subs[] = {row, col};
      subscript(cells, subs);
      // The offset is (row - 1) * 1 + (col - 1) * 2: row 2, column 1 gets 'b' at offset 1, and row
      // 1, column 2 gets 'c' at offset 2.
      assign_constant(int16_t('a' + n++), kElementTop);
    }
  ValueDescriptor d;
  fetch_operand(whole, d, Access::kRead);
  EXPECT_EQ(value_as_text(d), "abcdef");  // first dimension fastest in storage
  // clear_record walks the elements in that order too.
  clear_record(cells);
  fetch_operand(whole, d, Access::kRead);
  // Zero bytes, not blanks: the cells are cleared as BYTEs, though they are read here through a
  // string.
  EXPECT_EQ(value_as_text(d), std::string(6, '\0'));
  reset_engine();
}

}  // namespace
}  // namespace zv
