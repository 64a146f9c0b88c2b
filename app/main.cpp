// Process entry of zelvantor: runs the engine's start-up and the sales
// program in the current directory, which holds the data files.
#include "engine/core/run_error.h"
#include "engine/core/startup.h"

namespace {

// The report of a run-time error that reaches the top of the program.
void report_run_error(const zv::RunError& error) {
  zv::report_run_error_on_stderr(error);
}

// The start module: a single call of the main procedure.
void start_module() {}

}  // namespace

int main(int argc, char** argv) {
  zv::ProgramParts parts;
  parts.start_module = start_module;
  parts.report_run_error = report_run_error;
  return zv::run_program(argc, argv, parts);
}
