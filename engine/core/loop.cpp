/*
 * Runs the loop head and the jump-table choice on operands fetched as descriptors. The condition
 * stack carries the first-pass mark in and the finished flag out.
 */
#include "engine/core/loop.h"

#include "engine/core/engine.h"
#include "engine/core/value.h"

namespace zv {

void loop_test(Operand variable, Operand step, Operand limit) {
  EvalStack& conditions = engine().condition_stack;
  // 0xFF on top marks the first pass; it is dropped so that later passes advance the variable.
  bool first_pass = !conditions.empty() && *conditions.top() == 0xFF;
  if (first_pass) conditions.drop();

  ValueDescriptor var, s, lim;
  fetch_operand(variable, var, Access::kReadWrite);
  bool has_step = step != kOmitted;
  if (has_step) fetch_operand(step, s, Access::kRead);
  fetch_operand(limit, lim, Access::kRead);

  bool finished;
  if (is_integer_type(var.type)) {
    int32_t by = has_step ? value_as_long(s) : 1;
    int32_t to = value_as_long(lim);
    int32_t v = value_as_long(var);
    if (!first_pass) {
      // Adding as unsigned makes an overflow wrap instead of being undefined.
      v = int32_t(uint32_t(v) + uint32_t(by));
      ValueDescriptor t = long_value(v);
      convert(t, var);
    }
    // With step 1 and limit 3, the value 4 ends the loop; a step of 0 is tested like a negative
    // one.
    finished = by > 0 ? v > to : v < to;
  } else {
    double by = has_step ? value_as_real(s) : 1.0;
    double to = value_as_real(lim);
    double v = value_as_real(var);
    if (!first_pass) {
      v += by;
      ValueDescriptor t = real_value(v);
      convert(t, var);
    }
    finished = by > 0 ? v > to : v < to;
  }
  push_condition(finished ? 1 : 0);
}

int execute_table(Operand x, uint16_t n) {
  ValueDescriptor d;
  fetch_operand(x, d, Access::kRead);
  uint16_t v = uint16_t(value_as_short(d));
  return (v >= 1 && v <= n) ? v : 0;
}

}  // namespace zv
