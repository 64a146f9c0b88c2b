// The exit routines: what runs at every end of the program, whatever the
// path (normal end of the main procedure, a deliberate program_exit(), a
// run-time error after its report, SIGTERM or SIGHUP).
//
// There are two routines.  The first one is registered at the very start of
// start-up and restores the machine; the second one is registered once the
// engine state is set up and tidies the engine.  At an exit the second one
// runs first:
//
//   second routine   kCloseFiles     close every open data file
//                    kShowMessages   show pending run-time messages and wait
//                                    for a key
//                    kPlaceCursor    place the cursor on row 25, column 1
//   first routine    kRestoreMachine restore the terminal (Num Lock, cursor,
//                                    signal handling, terminal modes)
//
// Each step is one hook that the layer owning the work sets (the data files
// set kCloseFiles at the first OPEN, the error window kShowMessages, the
// platform kPlaceCursor and kRestoreMachine); an unset step does nothing.
// Setting a step again replaces its hook.
//
// run_exit_routines() runs the steps at most once per run; later calls do
// nothing.  A step that throws does not keep the later steps from running.
#pragma once

#include <functional>

namespace zv {

enum class ExitStep {
  kCloseFiles,
  kShowMessages,
  kPlaceCursor,
  kRestoreMachine,
};

using ExitHook = std::function<void()>;

void set_exit_step(ExitStep step, ExitHook hook);

// Start-up marks each routine registered at its point of the start-up; an
// exit before the second one is registered runs only the first.
void register_first_exit_routine();
void register_second_exit_routine();

// Runs the registered routines, the second one first.  Only the first call
// of a run does anything.
void run_exit_routines();

// True once run_exit_routines() has started.
bool exit_routines_ran();

// Forgets every hook and registration; for tests.
void reset_exit_routines();

}  // namespace zv
