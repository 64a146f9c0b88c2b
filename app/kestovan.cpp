// KESTOVAN, the main procedure: clears the screen, opens the six files
// (creating those that are missing), checks and repairs them when the last
// run did not close them or a key file is missing, runs the main menu and
// ends the program when it returns.
#include "app/files.h"
#include "app/procedures.h"
#include "engine/core/error_state.h"
#include "engine/data/record_operands.h"
#include "engine/screen/repair_window.h"
#include "engine/screen/screen_statements.h"

namespace zv::app {

namespace {

// KESTOVAN's own constants: the colours of the cleared screen and the error
// code of a missing file.
struct Constants {
  Operand white = kOmitted, black = kOmitted;
};

Constants& constants() {
  static Constants c;
  return c;
}

}  // namespace

void declare_kestovan(DeclBuilder& local) {
  constants().white = local.byte_const(7);
  constants().black = local.byte_const(0);
}

void KESTOVAN() {
  const Constants& c = constants();
  set_colour(c.white, c.black);
  blank_area();
  set_colour();
  const ProgramFiles& f = program_files();
  std::vector<FileControlBlock*> blocks;
  std::vector<int> open_errors;
  for (const DeclaredFile* file : {&f.sales, &f.company, &f.contacts, &f.log, &f.items, &f.types}) {
    OPEN(file->file);
    open_errors.push_back(error_code());
    if (error_code() == 2) CREATE(file->file);
    blocks.push_back(&file_control_block(file->file));
  }
  check_files_at_start(blocks, open_errors);
  call("MAIN_MENU");
  RETURN();
}

}  // namespace zv::app
