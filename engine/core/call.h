// Procedure calls and RETURN.
//
// call_procedure pushes a CallFrame, makes the called procedure's module
// current, binds the arguments and calls the procedure's C++ function.  The
// function ends with RETURN, which pops the frame again and restores the
// caller's module; when the function comes back, call_procedure checks that
// its frame is gone (error 50 "MISSING RETURN" otherwise) and returns the
// statement result of that RETURN.  A function's result is then on the long,
// real or string stack, where the caller's next statement takes it (operand
// 0xFFFE, 0xFFFD or 0xFFFC).
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/operand.h"

namespace zv {

// Calls the procedure named by `procedure` (a global operand of a code-7
// entry) with `arguments` (first argument first) and `kind` (0 procedure;
// 1, 2, 3 function giving LONG, REAL, STRING).  Errors: 22 "%d DEFINED - %d
// PASSED", 57 and 61 "PARAMETER %d", 8 when no frame can be pushed.
int call_procedure(std::span<const Operand> arguments, Operand procedure, uint8_t kind);

// RETURN: flag 0 and value 0xFFFF return from a procedure; flag 0 and an
// operand return its value from a function; a non-zero flag returns the
// value operand's number itself as a SHORT.  Closes the returning
// procedure's screens.  Returns the frame kind minus 1.  Popping an empty
// call stack ends the program with exit code 0.
int RETURN(uint16_t flag = 0, Operand value = kOmitted);

}  // namespace zv
