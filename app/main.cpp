// Process entry of zelvantor: runs the engine's start-up and the sales
// program in the current directory, which holds the data files.
#include "app/procedures.h"
#include "engine/core/decl_builder.h"
#include "engine/core/procedure_table.h"
#include "engine/core/run_error.h"
#include "engine/core/startup.h"
#include "engine/screen/halt.h"
#include "engine/screen/help_window.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/menu_field.h"
#include "engine/screen/video.h"

namespace {

// The report of a run-time error that reaches the top of the program: the
// Program Halt window and the dump file entry.
void report_run_error(const zv::RunError& error) {
  zv::halt_on_run_error(error);
}

// The start module: the program's declarations and procedures are put in
// place, then the main procedure is called.
void start_module() {
  zv::video_setup();
  zv::install_keyboard();
  zv::install_halt_exit_step();
  zv::install_menu_handlers();
  zv::install_help_key_hook();
  zv::DeclBuilder global(zv::DeclBuilder::kGlobalTable);
  zv::app::install_application(global);
  zv::run_start_module();
}

}  // namespace

int main(int argc, char** argv) {
  zv::ProgramParts parts;
  parts.start_module = start_module;
  parts.report_run_error = report_run_error;
  return zv::run_program(argc, argv, parts);
}
