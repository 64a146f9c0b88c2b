// Array elements of record fields.
#pragma once

#include <span>

#include "engine/core/operand.h"

namespace zv {

// Pushes the element of the array field named by `array` that the
// subscripts select on the element stack; the next operand 0xFFFB uses it.
// Error 21 for a wrong number of subscripts or one out of range; internal
// error 1012 when the entry is not a field.
void subscript(Operand array, std::span<const Operand> subscripts);

}  // namespace zv
