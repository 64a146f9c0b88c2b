// Start-up and end of the program.
//
// run_program() is the whole life of the process between main() and the
// exit status:
//
//   1. read the program's options (command_line.h): --help prints the usage
//      and --version the version on standard output and end with 0; an
//      unknown option is a usage error: a message on standard error and 2.
//      Nothing else has happened yet: no file is touched, the terminal is
//      left alone;
//   2. register the first exit routine (restores the terminal);
//   3. read the other arguments into the start-up parameters; more than 18
//      items print "\r\nToo many arguments on the command line!\r\n" on the
//      console and end with 255.  This is done before the terminal is taken
//      over so that the message stays readable;
//   4. when the platform can choose no backend (standard input or output is
//      not a terminal and ZV_PLATFORM does not ask for the headless one), a
//      one-line message on standard error and 2;
//   5. take the terminal (the platform backend: screen, keyboard, signal
//      handling and terminal modes, all restored by the first exit routine);
//   6. set up the engine state: no open screens or files, no returned
//      error, the settings applied from the parameter slots, the dump file
//      "TAMBRIX.DMP" in the current directory; register the second exit
//      routine; create the evaluation stacks.  Memory that cannot be had
//      here prints "\r\nNot enough memory to run\r\n" and ends with 255;
//   7. run the start module, which calls the main procedure.
//
// The end: a normal return of the start module gives 255 (the low byte of
// the -1 that a procedure's RETURN leaves); ProgramExit gives its status
// (and its message, on standard error after the exit routines); a run-time
// error is reported by the run-error report and gives 255.  The exit
// routines run exactly once on every one of these paths.
//
// What a DOS start-up does besides and has no counterpart here: the DOS
// version check, the resident host program's settings block, the
// interrupt vectors (the platform's signal handlers take their place), the
// enlarged file handle table and the console device mode (the platform's
// terminal modes).  No multitasker is looked for.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

#include "engine/core/run_error.h"

namespace zv {

inline constexpr std::string_view kNotEnoughMemoryMessage = "\r\nNot enough memory to run\r\n";
inline constexpr int kNormalEndStatus = 255;
inline constexpr int kRunErrorStatus = 255;
inline constexpr int kStartupFailureStatus = 255;
inline constexpr int kUsageStatus = 2;  // a usage error, or no terminal to run on

struct ProgramParts {
  // Runs the main procedure (the start module's single call).
  std::function<void()> start_module;
  // Reports a run-time error that reached the top of the program (the
  // Program Halt window).  Called before the exit routines.
  std::function<void(const RunError&)> report_run_error;
  // Where the start-up messages go; standard output.
  std::FILE* console = stdout;
  // The program's name in its messages, its version (--version prints the
  // name and the version) and its usage text (--help).
  std::string_view name = "zelvantor";
  std::string_view version;
  std::string_view usage;
};

// Runs the program and gives the process exit status (0-255).
int run_program(int argc, const char* const* argv, const ProgramParts& parts);

// The run-error report used until the Program Halt window is given: the
// error's code and text on standard error.
void report_run_error_on_stderr(const RunError& error);

}  // namespace zv
