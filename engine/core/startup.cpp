#include "engine/core/startup.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "engine/core/command_line.h"
#include "engine/core/dump_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_state.h"
#include "engine/core/exit_routines.h"
#include "engine/core/settings.h"
#include "platform/platform.h"

namespace zv {

namespace {

void write_console(std::FILE* console, std::string_view text) {
  if (!console) return;
  std::fwrite(text.data(), 1, text.size(), console);
  std::fflush(console);
}

// Takes the terminal and installs what ends the program tidily.  The
// platform layer restores the terminal; this layer registers that as the
// first exit routine's step.
void take_machine() {
  platform::Platform& p = platform::platform();
  (void)p;
  set_exit_step(ExitStep::kRestoreMachine, [] {
    platform::Platform& machine = platform::platform();
    machine.flush();
    machine.restore();
  });
}

// The dump file lies in the directory the program was started in, whatever
// the program does later.
std::string dump_path_in_current_directory() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) return std::string(kDumpFileName);
  return (dir / kDumpFileName).string();
}

void set_up_engine_state(const StartupParameters& params) {
  reset_error_state();
  platform::clear_break();
  Settings& s = settings();
  s = Settings{};
  apply_settings(s, params);
  set_dump_file_name(dump_path_in_current_directory());
  set_exit_step(ExitStep::kPlaceCursor, [] {
    platform::Platform& machine = platform::platform();
    machine.set_cursor_pos(25, 1);
    machine.flush();
  });
  register_second_exit_routine();
  // The evaluation stacks and the call stack, empty.
  reset_engine();
}

// Runs `body`; a run-time error or a deliberate end of the program that
// leaves it becomes the exit status.
int run_guarded(const std::function<void()>& body, const ProgramParts& parts,
                std::string& exit_message) {
  try {
    body();
    return kNormalEndStatus;
  } catch (const ProgramExit& e) {
    exit_message = e.message;
    return e.status & 0xFF;
  } catch (const RunError& e) {
    try {
      if (parts.report_run_error)
        parts.report_run_error(e);
      else
        report_run_error_on_stderr(e);
    } catch (...) {
      // The report itself failed; the program ends as the error says.
    }
    return kRunErrorStatus;
  } catch (const std::bad_alloc&) {
    try {
      RunError e{8, {}};
      if (parts.report_run_error)
        parts.report_run_error(e);
      else
        report_run_error_on_stderr(e);
    } catch (...) {
    }
    return kRunErrorStatus;
  } catch (const std::exception& e) {
    // A fault of the program itself: say what it was and end as after a
    // run-time error.
    std::fprintf(stderr, "zelvantor: %s\n", e.what());
    return kRunErrorStatus;
  }
}

// Answers --help, --version and an unknown option; none when the program is
// to run.
std::optional<int> answer_options(const ProgramOptions& options, const ProgramParts& parts) {
  const std::string name(parts.name);
  switch (options.request) {
    case ProgramRequest::kRun:
      return std::nullopt;
    case ProgramRequest::kHelp:
      std::fwrite(parts.usage.data(), 1, parts.usage.size(), stdout);
      std::fflush(stdout);
      return 0;
    case ProgramRequest::kVersion:
      std::printf("%s %.*s\n", name.c_str(), int(parts.version.size()), parts.version.data());
      std::fflush(stdout);
      return 0;
    case ProgramRequest::kUnknownOption:
      std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help' for more information.\n",
                   name.c_str(), options.option.c_str(), name.c_str());
      return kUsageStatus;
  }
  return std::nullopt;
}

}  // namespace

void report_run_error_on_stderr(const RunError& error) {
  std::fprintf(stderr, "ERROR CODE:%d %s\n", error.code, error.text.c_str());
  std::fflush(stderr);
}

int run_program(int argc, const char* const* argv, const ProgramParts& parts) {
  const ProgramOptions options = read_program_options(argc, argv);
  if (std::optional<int> answered = answer_options(options, parts)) return *answered;

  register_first_exit_routine();

  std::optional<StartupParameters> params;
  try {
    params = read_command_line(build_command_tail(options.items));
  } catch (const std::bad_alloc&) {
    write_console(parts.console, kNotEnoughMemoryMessage);
    run_exit_routines();
    return kStartupFailureStatus;
  }
  if (!params) {
    write_console(parts.console, kTooManyArgumentsMessage);
    run_exit_routines();
    return kStartupFailureStatus;
  }

  const std::string refusal = platform::backend_refusal();
  if (!refusal.empty()) {
    run_exit_routines();
    std::fprintf(stderr, "%.*s: %s\n", int(parts.name.size()), parts.name.data(), refusal.c_str());
    return kUsageStatus;
  }

  int status = kNormalEndStatus;
  std::string exit_message;
  try {
    take_machine();
    set_up_engine_state(*params);
  } catch (const std::bad_alloc&) {
    run_exit_routines();
    write_console(parts.console, kNotEnoughMemoryMessage);
    return kStartupFailureStatus;
  } catch (const std::exception& e) {
    run_exit_routines();
    std::fprintf(stderr, "zelvantor: %s\n", e.what());
    return kStartupFailureStatus;
  }

  try {
    status = run_guarded(
        [&parts] {
          if (parts.start_module) parts.start_module();
        },
        parts, exit_message);
  } catch (...) {
    // Anything else that escapes is a fault of the program itself; the
    // terminal is still put back before it is passed on.
    run_exit_routines();
    throw;
  }
  run_exit_routines();
  if (!exit_message.empty()) {
    std::fprintf(stderr, "%.*s: %s\n", int(parts.name.size()), parts.name.data(),
                 exit_message.c_str());
    std::fflush(stderr);
  }
  if (int err = dump_write_error()) {
    // The report was on the screen only: say where it is missing, and why.
    std::fprintf(stderr, "%.*s: %s: %s: the error report could not be written there\n",
                 int(parts.name.size()), parts.name.data(), dump_file_name().c_str(),
                 err == ENOSPC || err == EDQUOT ? "disk full" : std::strerror(err));
    std::fflush(stderr);
  }
  return status;
}

}  // namespace zv
