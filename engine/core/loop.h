// Counted loops and jump tables.
//
// A counted loop sets its variable to the start value, runs push_true, and
// at the head of every pass runs loop_test and leaves when if_true says so:
//   assign(start, I); push_true();
//   for (;;) { loop_test(I, kOmitted, limit); if (if_true()) break; ... }
#pragma once

#include <cstdint>

#include "engine/core/operand.h"

namespace zv {

// Advances the variable by step (kOmitted: 1) except on the first pass, and
// pushes 1 when the loop is finished, else 0.
void loop_test(Operand variable, Operand step, Operand limit);
// x read as an unsigned SHORT: x when 1 <= x <= n (the branch to take),
// else 0 (continue after the table).
int execute_table(Operand x, uint16_t n);

}  // namespace zv
