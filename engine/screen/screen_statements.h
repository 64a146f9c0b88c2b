// The screen statements as the application's procedures call them: every
// operand is an operand number (kOmitted for an omitted operand, which
// selects the statement's default).  Numbers are read from the operands
// through the value layer; the work is done by window.h and screen.h.
#pragma once

#include "engine/core/operand.h"

namespace zv {

// `blank_area` (row, column, rows, columns).
void blank_area(Operand row = kOmitted, Operand col = kOmitted, Operand rows = kOmitted,
                Operand cols = kOmitted);
// `scroll_area` (row, column, rows, columns, lines).
void scroll_area(Operand row = kOmitted, Operand col = kOmitted, Operand rows = kOmitted,
                 Operand cols = kOmitted, Operand lines = kOmitted);
// `set_colour` (foreground, background, border); no operand ends the forcing.
void set_colour(Operand fg = kOmitted, Operand bg = kOmitted, Operand border = kOmitted);
// `set_cursor` (row, column); either omitted hides the cursor.
void set_cursor(Operand row = kOmitted, Operand col = kOmitted);
// `center_text` (string, length): the result is pushed on the string stack.
void center_text(Operand text, Operand length);

}  // namespace zv
