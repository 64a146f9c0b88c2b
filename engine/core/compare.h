// The relation statements: compare and truth on operands.
#pragma once

#include <cstdint>

#include "engine/core/operand.h"

namespace zv {

// Sets the compare result of a against b.
void compare(Operand a, Operand b);
// Sets the compare result of a against the immediate SHORT n.
void compare_immediate(Operand a, int16_t n);
// Sets the compare result from x and pushes 1 on the condition stack when it
// is not 0, else 0.
void truth(Operand x);

}  // namespace zv
