// Program Halt: the end of the program on a run-time error.
//
// fatal_error() (and halt_on_run_error() for a RunError caught at the top
// of the program) builds the error report, writes it into the message
// window (which appends it to the dump file), appends the machine
// description, the list of open files and a dashed line to the dump file,
// and ends the program with exit status 255.  The exit routines then show
// the message window again with "Press any key to continue" and wait for a
// key before the program ends.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/run_error.h"

namespace zv {

inline constexpr int kHaltExitStatus = 255;

// Writes the report of error `code` raised at `where`, and the dump
// entries, without ending the program.  Returns the exit status to end
// with (255).  A run-time error raised while the report is being written
// is reported the same way, once.
int report_run_error(std::string_view where, int code);
inline int halt_on_run_error(const RunError& e) {
  return report_run_error(e.text, e.code);
}

// Reports the error and ends the program (throws ProgramExit{255}).
[[noreturn]] void fatal_error(std::string_view where, int code);

// True once a run-time error has started to end the program.
bool ending_on_error();

// Hooks run at the start of a run-time error report (the engine empties its
// module context stack, a host program is told the run failed...).
using HaltHook = void (*)();
void add_halt_hook(HaltHook hook);

// Installs the message window's acknowledgment as the exit routines' "show
// pending messages" step.
void install_halt_exit_step();

// Forgets the error-ending state; for tests.
void reset_halt_state();

}  // namespace zv
