#include "engine/windows/halt.h"

#include <new>
#include <vector>

#include "engine/core/date.h"
#include "engine/core/dump_file.h"
#include "engine/core/error_state.h"
#include "engine/core/error_table.h"
#include "engine/core/exit_routines.h"
#include "engine/core/fatal_report.h"
#include "engine/core/machine_info.h"
#include "engine/core/time_value.h"
#include "engine/data/open_files.h"
#include "engine/windows/message_window.h"

namespace zv {
namespace {

bool g_ending_on_error = false;
int g_report_depth = 0;

std::vector<HaltHook>& hooks() {
  static std::vector<HaltHook> h;
  return h;
}

// The engine's list of open files as the dump lists it: the data file
// manager's files first, then whatever other layers add (report outputs).
std::vector<DumpFileEntry> all_open_files() {
  std::vector<DumpFileEntry> all;
  for (const OpenFileEntry& f : open_files()) {
    DumpFileEntry e;
    e.handle = f.fd;
    e.path = f.path;
    switch (f.kind) {
      case OpenFileKind::Data:
        e.kind = DumpFileKind::kDataFile;
        e.mode = 'O';
        break;
      case OpenFileKind::Key:
        e.kind = DumpFileKind::kKeyFile;
        break;
      case OpenFileKind::Memo:
        e.kind = DumpFileKind::kMemoFile;
        break;
    }
    all.push_back(std::move(e));
  }
  auto rest = dump_open_files();
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

void write_report(std::string_view where, int code) {
  g_ending_on_error = true;
  for (HaltHook h : hooks())
    if (h) h();
  DosErrorState dos{last_dos_error(), last_extended_error()};
  FatalReport r =
      build_fatal_report(where, code, dos, own_message(), report_date_text(), report_time_text());
  set_message_help_topic(r.code_string);
  message_window_write(r.text);
  std::string tail = format_machine_lines(describe_machine());
  tail += format_dump_open_files(all_open_files());
  tail += kDumpSeparator;
  append_to_dump(tail);
}

}  // namespace

int report_run_error(std::string_view where, int code) {
  // A run-time error inside the report (a failing hook, memory running out)
  // is reported in its turn; deeper nesting gives up on the report.
  if (g_report_depth >= 2) return kHaltExitStatus;
  ++g_report_depth;
  try {
    write_report(where, code);
  } catch (const RunError& inner) {
    if (g_report_depth < 2) report_run_error(inner.text, inner.code);
  } catch (const std::bad_alloc&) {
    if (g_report_depth < 2) report_run_error("", kInsufficientMemory);
  }
  --g_report_depth;
  return kHaltExitStatus;
}

void fatal_error(std::string_view where, int code) {
  report_run_error(where, code);
  program_exit(kHaltExitStatus);
}

bool ending_on_error() {
  return g_ending_on_error;
}

void add_halt_hook(HaltHook hook) {
  hooks().push_back(hook);
}

void install_halt_exit_step() {
  set_exit_step(ExitStep::kShowMessages, [] {
    try {
      message_window_acknowledge();
    } catch (const ProgramExit&) {
      // A termination request while waiting: the program is ending anyway.
    }
  });
}

void reset_halt_state() {
  g_ending_on_error = false;
  g_report_depth = 0;
  hooks().clear();
}

}  // namespace zv
