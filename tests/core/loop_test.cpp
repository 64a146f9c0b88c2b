/*
 * Checks the counted loop and the branch selection of an execute table. A loop assigns its start
 * value, pushes a true condition and then calls loop_test before every pass; if_true takes the
 * result and ends the loop when it is true. The condition stack is shared by nested loops, so a
 * finished loop must leave nothing of its own on it.
 */
#include "engine/core/loop.h"

#include <vector>

#include "engine/core/arithmetic.h"
#include "engine/core/condition.h"
#include "tests/core/core_fixture.h"

namespace zv {
namespace {

using test::CoreTest;
using test::long_of;
using test::set_value;

class Loops : public CoreTest {};

// Runs the loop the way translated code does and records the variable's
// value in every pass.
std::vector<double> passes(Operand var, ValueDescriptor start, Operand step, Operand limit) {
  std::vector<double> seen;
  ValueDescriptor d;
  fetch_operand(var, d, Access::kWrite);
  // Converting into the variable's own type lets the same helper drive LONG, BYTE and REAL loops.
  convert(start, d);
  // Marks the first pass: the start value is tested without adding the step, so a loop from 1
  // really begins at 1.
  push_true();
  // No case needs more than five passes; the bound turns an endless loop into a failed comparison
  // instead of a hang.
  for (int guard = 0; guard < 20; ++guard) {
    loop_test(var, step, limit);
    if (if_true()) break;
    ValueDescriptor v;
    fetch_operand(var, v, Access::kRead);
    seen.push_back(value_as_real(v));
  }
  return seen;
}

TEST_F(Loops, CountedLoops) {
  Operand i = g.long_var("I");
  Operand b = g.byte_var("B");
  Operand r = g.real_var("R");
  Operand one = g.long_const(1), three = g.long_const(3), minus_one = g.short_const(-1);
  Operand half = g.real_const(0.5);
  install();
  struct Case {
    Operand var;
    ValueDescriptor start;
    Operand step, limit;
    std::vector<double> seen;
  } cases[] = {
      {i, long_value(1), kOmitted, three, {1, 2, 3}},
      {i, long_value(3), minus_one, one, {3, 2, 1}},
      {i, long_value(5), kOmitted, one, {}},
      {i, long_value(3), kOmitted, three, {3}},
      {b, long_value(1), kOmitted, three, {1, 2, 3}},
      {r, real_value(1), half, three, {1, 1.5, 2, 2.5, 3}},
      {r, real_value(1), kOmitted, three, {1, 2, 3}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(passes(c.var, c.start, c.step, c.limit), c.seen);
    EXPECT_TRUE(engine().condition_stack.empty());
  }
}

TEST_F(Loops, NestedLoopsKeepTheirOwnFirstPass) {
  Operand i = g.long_var("I"), j = g.long_var("J");
  Operand two = g.long_const(2);
  install();
  int inner = 0;
  assign_constant(1, i);
  push_true();
  for (;;) {
    loop_test(i, kOmitted, two);
    if (if_true()) break;
    assign_constant(1, j);
    push_true();
    for (;;) {
      loop_test(j, kOmitted, two);
      if (if_true()) break;
      ++inner;
    }
  }
  // Two outer passes times two inner ones. The outer variable ends one step past its limit of 2.
  EXPECT_EQ(inner, 4);
  EXPECT_EQ(long_of(i), 3);
}

TEST_F(Loops, ExecuteTable) {
  Operand x = g.short_var("X");
  install();
  struct Case {
    int16_t x;
    int branch;
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {-1, 0}, {-32768, 0}};
  // With three branches, 1 to 3 select themselves and other values give 0.
  for (const auto& c : cases) {
    set_value(x, short_value(c.x));
    EXPECT_EQ(execute_table(x, 3), c.branch) << c.x;
  }
}

}  // namespace
}  // namespace zv
