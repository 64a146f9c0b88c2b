// Process entry of zelvantor: runs the engine's start-up and the sales
// program in the current directory, which holds the data files.
#include "app/procedures.h"
#include "engine/core/decl_builder.h"
#include "engine/core/procedure_table.h"
#include "engine/core/run_error.h"
#include "engine/core/startup.h"
#include "engine/fields/field_handlers.h"
#include "engine/screen/video.h"
#include "engine/windows/halt.h"
#include "engine/windows/help_window.h"
#include "engine/windows/keyboard_wiring.h"
#include "engine/windows/wait_window.h"
#include "zv_version.h"

namespace {

// Nothing in this file reads these options, parameters or variables: the text is only handed on
// through parts.usage. Editing it changes no behaviour, so an option or a default changed in the
// code that reads it has to be changed here by hand as well. The adjacent literals join into one
// string at compile time, which is why each piece carries its own \n.
constexpr std::string_view kUsage =
    "Usage: zelvantor [OPTION] [PARAMETER...]\n"
    "Zelvantor, a sales database for small businesses.\n"
    "\n"
    "Start it in its data folder: the folder that holds, or is to hold, the data\n"
    "files COMPANY.DAT, CONTACTS.DAT, SALEITEM.DAT, SALES.DAT, LOG.DAT and\n"
    "TYPEACT.DAT with their key files (.K01, .K02, ...) and memo files (.MEM).\n"
    "Missing files are created at start.  Printed output goes to PRINTER.TXT and\n"
    "error reports to TAMBRIX.DMP in the same folder.\n"
    "\n"
    "Options:\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Parameters (at most 18 items), each a switch (/B, or /BE for two), a\n"
    "keyword (B=N) or a value in the order X V B E L S M C F:\n"
    "  V=MINUTES  blank the screen after so many idle minutes; 0 or /V: never\n"
    "             (default 10)\n"
    "  B=Y|N      beep (default Y; /B: off)\n"
    "  E=Y|N      enhanced keyboard, F11 and F12 (/E: on; default N)\n"
    "  L=Y|N      Num Lock on in number fields (default Y; /L: off)\n"
    "  S=Y|N      pause the error message window when it is full (default Y;\n"
    "             /S: off)\n"
    "  M=Y|N      a floating-point fault ends the program (/M: on; default N:\n"
    "             the result is 0)\n"
    "  C=Y|N      never show the Program Stop prompt (/C: on; default N)\n"
    "  F=Y        no video retrace wait (/F: the same)\n"
    "  X          kept, not used\n"
    "\n"
    "Environment:\n"
    "  ZV_PRINTER   where printed output goes: unset, appended to PRINTER.TXT;\n"
    "               pdf:DIR, one PDF file a report in DIR; csv:DIR, one CSV file\n"
    "               a report in DIR; preview[:DEST], shown\n"
    "               on screen first, then printed to DEST, saved or dropped;\n"
    "               |COMMAND, each report piped to COMMAND (ZV_PRINTER='|lp');\n"
    "               anything else, a file or device to append to\n"
    "  ZV_PRINTER_CHARSET\n"
    "               cp437 or utf-8 (default: cp437 to a file, utf-8 to a command)\n"
    "  ZV_PAPER     a4 or letter, for PDF printouts (default: the locale's)\n"
    "  ESCDELAY     milliseconds a lone Esc waits for the rest of a key sequence\n"
    "               (default 100)\n"
    "  ZV_CHARSET   utf8, dec or ascii: how the PC's characters are written;\n"
    "               unset: the terminal is asked whether it decodes UTF-8\n"
    "  ZV_PALETTE   vga: the PC's 16 colours as 24-bit colours; terminal: the\n"
    "               terminal's own 16; unset: vga where COLORTERM says truecolor\n"
    "  TERM         the kind of terminal; one that cannot place the cursor (dumb)\n"
    "               is refused\n"
    "  TBXVID       Y...: no video retrace wait\n"
    "  ZV_CACHE_KB  memory for the caches of the open files in kilobytes (default:\n"
    "               the files' size, at least 32768, at most a quarter of the\n"
    "               memory available; 0: no caching)\n"
    "  ZV_PLATFORM  terminal, or headless for runs without a terminal (tests);\n"
    "               unset: standard input and output must be a terminal\n"
    "  ZV_KEYS, ZV_SCREEN_OUT\n"
    "               headless runs: the keys to type, and a file that receives the\n"
    "               last screen as text\n"
    "  PATH         searched for the help file TAMBRIX.HLP when it is not in the\n"
    "               data folder nor beside the program\n"
    "\n"
    "Keys: arrows and Enter choose from a menu, Esc goes back, F1 shows help on\n"
    "the item or field the cursor is on.  In a list Ins adds a record, Enter\n"
    "changes it, Del deletes it, and typing finds it.  In a form Enter goes to the\n"
    "next field, Ctrl-Enter (or Ctrl-J) saves the record from any field, and\n"
    "Ctrl-] leaves the form without saving.  A terminal of 26 rows or more shows\n"
    "the keys that work where the cursor is on its bottom row.\n"
    "\n"
    "Exit status: 255 after a normal end and after a run-time error; 0 when the\n"
    "program is ended at its Program Stop prompt; 1 when a data file cannot be\n"
    "opened or created; 2 for a usage error or when there is no terminal.\n";

// The report of a run-time error that reaches the top of the program: the
// Program Halt window and the dump file entry.
void report_run_error(const zv::RunError& error) {
  // The wrapper has the plain function shape stored in ProgramParts, so the engine can call it
  // without this file handling any exception itself.
  zv::halt_on_run_error(error);
}

// The start module: the program's declarations and procedures are put in
// place, then the main procedure is called.
void start_module() {
  // The calls from here to the help key hook run before anything is declared or any procedure is
  // entered, so no screen opens without them. No result is looked at here.
  zv::video_setup();
  zv::install_keyboard();
  zv::install_lock_wait_window();
  zv::install_halt_exit_step();
  zv::install_menu_handlers();
  // Help topics are declared by the screens and menu items themselves, "LABLPRMT" for the labels
  // prompt for example, so a new screen needs no change here.
  zv::install_help_key_hook();
  // The builder is a local of this function, so it stays alive until run_start_module below has
  // returned or thrown.
  zv::DeclBuilder global(zv::DeclBuilder::kGlobalTable);
  // Has to precede the run: procedures call one another by name, as in call("COLABELS"), and open
  // screens through operands that stay kOmitted until their declare_ functions have filled them
  // in.
  zv::app::install_application(global);
  // The program's work happens inside this call. Nothing is returned from here, so the exit status
  // cannot be taken from start_module.
  zv::run_start_module();
}

}  // namespace

// Looks at no argument itself: argc and argv go to run_program unchanged, together with the parts
// that belong to this program.
int main(int argc, char** argv) {
  zv::ProgramParts parts;
  // Only the function's address is stored. No set-up step has run at this point; run_program
  // decides when to call it.
  parts.start_module = start_module;
  parts.report_run_error = report_run_error;
  // The same constant is shown on the TITLE screen, so both change together.
  parts.version = zv::kVersion;
  parts.usage = kUsage;
  // The value returned becomes the process's exit status, and the last paragraph of kUsage lists
  // its meanings. parts is a local of main and so outlives the whole call.
  return zv::run_program(argc, argv, parts);
}
