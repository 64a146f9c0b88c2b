// Raised run-time errors and the program's exit path.
//
// A statement that raises a run-time error leaves through raise_error(),
// which throws RunError.  It is caught at the top of the program (which
// shows the Program Halt report and ends with exit code 255) and only where
// the system lets the program go on.  A deliberate end of the program from
// deep inside (Esc at the Program Stop prompt, Abort at the critical-error
// prompt, a pop from an empty call stack) throws ProgramExit with the exit
// status, so that the exit routines run on the way out; a message given with
// it is written on standard error once they have run (the terminal is then
// the user's again), for an end that the user must be told about in words.
#pragma once

#include <string>

#include "engine/core/error_table.h"

namespace zv {

struct RunError {
  int code;          // an ErrorNumber (1000 and up: internal errors)
  std::string text;  // the error's own text (file name, statement, parameter...)
};

struct ProgramExit {
  int status;           // process exit status
  std::string message;  // empty: none
};

[[noreturn]] void raise_error(int code, std::string text = {});
[[noreturn]] void program_exit(int status, std::string message = {});

}  // namespace zv
