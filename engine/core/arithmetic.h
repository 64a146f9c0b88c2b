// Assignment and the arithmetic and string statements.
//
// The class of an arithmetic statement follows its destination: LONG
// destinations compute in 32 bits, SHORT and BYTE in 16 bits (both wrap),
// all others in REAL.  The destination is read first (a stack destination is
// popped first), then the other operand; the result goes back through the
// conversion matrix.  A floating-point fault gives 0, or error 26 when the
// run's math errors are fatal.
#pragma once

#include <cstdint>

#include "engine/core/operand.h"

namespace zv {

void assign(Operand source, Operand destination);
void assign_constant(int16_t n, Operand destination);
void add_to(Operand x, Operand destination);
void subtract_from(Operand x, Operand destination);
void multiply_by(int16_t n);  // the long stack top times n
void increment(Operand destination);
void decrement(Operand destination);
void negate();  // the long stack top
// Pops two texts and pushes the second popped followed by the first popped
// (cut to 255 characters).
void concatenate();
// pop_long and dup_long: engine.h.

}  // namespace zv
