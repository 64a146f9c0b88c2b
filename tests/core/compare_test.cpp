/*
 * Checks how two values are ordered and how the outcome reaches program logic. compare returns -1,
 * 0 or 1 and also leaves it in the engine's compare_result. The relation functions read that
 * result and push a condition, which the logic functions combine and if_true or if_false take off.
 * Conditions come off the stack in reverse order of pushing, and the expectations follow that.
 */
#include "engine/core/compare.h"

#include "engine/core/condition.h"
#include "tests/core/core_fixture.h"

namespace zv {
namespace {

using test::CoreTest;
using test::set_value;

class Compare : public CoreTest {};

// Within the common length bytes rank as unsigned, so C4 is above 'A'. Beyond the end of the
// shorter text, a blank stands for the missing character and outranks both 01 and C4, as it would
// with signed bytes.
TEST_F(Compare, TextsIgnoreTrailingBlanks) {
  struct Case {
    const char *a, *b;
    int8_t result;
  } cases[] = {
      {"ABC", "ABC   ", 0},  {"ABC   ", "ABC", 0}, {"ABC", "ABCD", -1},
      {"ABCD", "ABC", 1},    {"abc", "ABC", 1},  // bytes compare as they are
      {"ABC", "ABC\x01", 1},                     // a control character makes the longer smaller
      {"ABC", "ABC\xC4", 1},                     // so does a character from 0x80
      {"\xC4", "A", 1},                          // unsigned bytes
      {"", "   ", 0},
  };
  for (const auto& c : cases) {
    ValueDescriptor a = string_value(c.a), b = string_value(c.b);
    EXPECT_EQ(compare(a, b), c.result) << "'" << c.a << "' vs '" << c.b << "'";
    EXPECT_EQ(engine().compare_result, c.result);
  }
}

// Several pairs would come out equal if the wider side were narrowed: 70000 cut to 16 bits is
// 4464, and 65535 becomes -1. "10" against 9 gives 1 as numbers but would give -1 as texts.
TEST_F(Compare, NumbersByTheLeftType) {
  struct Case {
    ValueDescriptor a, b;
    int8_t result;
  } cases[] = {
      {long_value(-1), long_value(1), -1},
      {long_value(70000), short_value(4464), 1},
      {short_value(-1), long_value(65535), -1},  // SHORT against LONG, signed
      {byte_value(255), short_value(-1), 1},     // BYTE is unsigned
      {short_value(2), real_value(2.5), -1},
      {long_value(3), real_value(2.9), 1},
      {real_value(0.1 + 0.2), real_value(0.3), 1},
      {string_value("10"), long_value(9), 1},  // a string against a number: numerically
      {string_value("abc"), real_value(0), 0},
      {long_value(9), string_value("10"), -1},
      {decimal_value(5, 2, 1.25), real_value(1.25), 0},
  };
  for (auto& c : cases) EXPECT_EQ(compare(c.a, c.b), c.result);
}

TEST_F(Compare, RelationsPushTheirCondition) {
  struct Case {
    int8_t result;
    uint8_t eq, ne, lt, gt, le;
  } cases[] = {{-1, 0, 1, 1, 0, 1}, {0, 1, 0, 0, 0, 1}, {1, 0, 1, 0, 1, 0}};
  install();
  for (const auto& c : cases) {
    // Set by hand once per case: the five relations read it in turn, so none of them may change
    // it.
    engine().compare_result = c.result;
    is_equal();
    is_not_equal();
    is_less();
    is_greater();
    is_less_or_equal();
    EXPECT_EQ(pop_condition(), c.le);
    EXPECT_EQ(pop_condition(), c.gt);
    EXPECT_EQ(pop_condition(), c.lt);
    EXPECT_EQ(pop_condition(), c.ne);
    EXPECT_EQ(pop_condition(), c.eq);
  }
}

TEST_F(Compare, StatementFormsAndTruth) {
  Operand name = g.string_var("NAME", 10);
  Operand n = g.long_var("N");
  install();
  set_value(n, long_value(5));
  compare_immediate(n, 5);
  EXPECT_EQ(engine().compare_result, 0);
  push_long(4);
  compare(kLongTop, n);
  EXPECT_EQ(engine().compare_result, -1);
  EXPECT_TRUE(engine().long_stack.empty());  // the stack operand was popped

  truth(name);  // blanks
  EXPECT_EQ(pop_condition(), 0);
  EXPECT_EQ(engine().compare_result, 0);
  set_value(name, string_value("  X"));
  truth(name);
  EXPECT_EQ(pop_condition(), 1);
  set_value(n, long_value(-3));
  // Truth means not zero: -3 counts as true although its comparison with zero leaves -1.
  truth(n);
  EXPECT_EQ(pop_condition(), 1);
  EXPECT_EQ(engine().compare_result, -1);
}

TEST_F(Compare, ConditionStackLogic) {
  install();
  push_condition(1);
  push_condition(0);
  cond_and();
  EXPECT_EQ(pop_condition(), 0);
  push_condition(1);
  push_condition(0);
  cond_or();
  EXPECT_EQ(pop_condition(), 1);
  push_true();
  cond_not();
  EXPECT_EQ(pop_condition(), 0);
  push_condition(0);
  cond_not();
  EXPECT_EQ(pop_condition(), 1);
  // if_true takes only 1; the loop marker 0xFF is not true.
  push_condition(1);
  EXPECT_TRUE(if_true());
  // The value from push_true passes neither if_true nor if_false, but both still take it off, as
  // the empty stack at the end shows.
  push_true();
  EXPECT_FALSE(if_true());
  push_condition(0);
  EXPECT_TRUE(if_false());
  push_true();
  EXPECT_FALSE(if_false());
  EXPECT_TRUE(engine().condition_stack.empty());
}

}  // namespace
}  // namespace zv
