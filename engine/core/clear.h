// clear_record: every value inside x becomes blank (strings, pictures) or 0
// (numbers, dates, times).
#pragma once

#include "engine/core/operand.h"

namespace zv {

// x: a file (its memo, then its record), a record, group or report line (its
// members), an array field (every element), or any variable, field, memo or
// screen or report field.  Keys, procedures, screens and constants are left
// alone.
void clear_record(Operand x);

}  // namespace zv
