/*
 * Checks how the arithmetic operations choose a number class, wrap around and use the evaluation
 * stacks. Operands are declared in g first, install() comes next, and only then are values set and
 * computed. An operation changes a variable in place; where the destination is a stack top, the
 * result is left on that stack for the test to pop.
 */
#include "engine/core/arithmetic.h"

#include <limits>

#include "tests/core/core_fixture.h"

namespace zv {
namespace {

using test::CoreTest;
using test::error_of;
using test::long_of;
using test::real_of;
using test::set_value;
using test::text_of;

class Arithmetic : public CoreTest {};

TEST_F(Arithmetic, ClassFollowsTheDestination) {
  Operand l = g.long_var("L");
  Operand sh = g.short_var("SH");
  Operand b = g.byte_var("B");
  Operand r = g.real_var("R");
  Operand d = g.decimal_var("D", 5, 2);
  Operand s = g.string_var("S", 6);
  Operand half = g.real_const(0.5);
  Operand big = g.long_const(std::numeric_limits<int32_t>::max());
  install();

  set_value(l, long_value(1));
  add_to(half, l);  // the half is taken as a LONG: 0
  EXPECT_EQ(long_of(l), 1);
  add_to(big, l);  // wraps
  EXPECT_EQ(long_of(l), std::numeric_limits<int32_t>::min());

  // 32767 is the largest SHORT, so adding 1 wraps to -32768 instead of widening to LONG.
  set_value(sh, short_value(32767));
  increment(sh);
  EXPECT_EQ(long_of(sh), -32768);

  set_value(b, byte_value(0));
  decrement(b);  // SHORT class, then the low 8 bits
  EXPECT_EQ(long_of(b), 255);

  // With a REAL destination the half keeps its fraction: 1 + 0.5 = 1.5, then two subtractions
  // leave 0.5.
  set_value(r, real_value(1));
  add_to(half, r);
  EXPECT_DOUBLE_EQ(real_of(r), 1.5);
  subtract_from(half, r);
  subtract_from(half, r);
  EXPECT_DOUBLE_EQ(real_of(r), 0.5);

  set_value(d, real_value(1.25));
  add_to(half, d);
  EXPECT_DOUBLE_EQ(real_of(d), 1.75);

  // A REAL result stored into a string becomes its text.
  set_value(s, string_value("2.5"));
  add_to(half, s);
  EXPECT_EQ(text_of(s), "3     ");
}

TEST_F(Arithmetic, StackForms) {
  Operand l = g.long_var("L");
  install();
  push_long(6);
  multiply_by(7);
  EXPECT_EQ(pop_long(), 42);
  push_long(5);
  negate();
  EXPECT_EQ(pop_long(), -5);
  push_long(std::numeric_limits<int32_t>::min());
  negate();  // wraps
  EXPECT_EQ(pop_long(), std::numeric_limits<int32_t>::min());
  push_long(3);
  dup_long();
  EXPECT_EQ(pop_long(), 3);
  EXPECT_EQ(pop_long(), 3);

  // The destination is read (popped) first, then the other operand.
  push_long(10);  // the other operand
  push_long(1);   // the destination
  // The result goes back on the same stack: 1 is popped, then 10, and -9 is pushed, so one pop
  // empties it.
  subtract_from(kLongTop, kLongTop);
  EXPECT_EQ(pop_long(), 1 - 10);
  EXPECT_TRUE(engine().long_stack.empty());

  set_value(l, long_value(4));
  push_real(0.25);
  add_to(l, kRealTop);
  EXPECT_DOUBLE_EQ(pop_real(), 4.25);
}

TEST_F(Arithmetic, ConcatenateKeepsTheOrderAndCutsTo255) {
  install();
  push_string("AB");
  push_string("CD");
  concatenate();
  EXPECT_EQ(pop_string(), "ABCD");
  push_string(std::string(200, 'a'));
  push_string(std::string(100, 'b'));
  concatenate();
  std::string joined = pop_string();
  EXPECT_EQ(joined.size(), 255u);
  // 200 + 100 characters are cut to 255, all the a's and 55 b's, so the last 60 are 5 a's and 55
  // b's.
  EXPECT_EQ(joined.substr(195), std::string(5, 'a') + std::string(55, 'b'));
}

TEST_F(Arithmetic, FloatingPointFaultGivesZeroOrError26) {
  Operand r = g.real_var("R");
  Operand huge = g.real_const(std::numeric_limits<double>::max());
  install();
  set_value(r, real_value(std::numeric_limits<double>::max()));
  add_to(huge, r);
  EXPECT_EQ(real_of(r), 0.0);

  settings().math_errors_fatal = true;
  // The first addition left 0 in R, and 0 plus the maximum does not overflow, so R is filled
  // again.
  set_value(r, real_value(std::numeric_limits<double>::max()));
  EXPECT_EQ(error_of([&] { add_to(huge, r); }), 26);
}

TEST_F(Arithmetic, AssignConstant) {
  Operand s = g.string_var("S", 4);
  Operand r = g.real_var("R");
  install();
  assign_constant(-12, s);
  EXPECT_EQ(text_of(s), "-12 ");
  assign_constant(3, r);
  EXPECT_DOUBLE_EQ(real_of(r), 3.0);
  assign_constant(9, kLongTop);
  EXPECT_EQ(pop_long(), 9);
}

}  // namespace
}  // namespace zv
