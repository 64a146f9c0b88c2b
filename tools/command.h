// tbxutil sub-commands.  Each sub-command lives in its own source file in
// tools/ and registers itself with a static ToolCommand object, so that the
// dispatcher in tbxutil.cpp needs no list of them.
//
// The dispatcher answers `tbxutil COMMAND --help` (or -h) for every command
// from its registration: the usage line and the help text on standard
// output, exit status 0; the command's own function never sees those
// arguments.  It also answers every option the command does not list with
// "unknown option '--frob'", so a command only ever sees its own options;
// for a command that lists none, a "--" that ends the options is taken out
// before it sees its arguments.  A command that is given arguments it cannot
// use reports it through usage_error(): the problem and the usage line on
// standard error, exit status 2.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zv::tools {

// Exit status of every sub-command: 0 success, 1 findings or a folder or
// file that cannot be used, 2 bad usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFindings = 1;
inline constexpr int kExitUsage = 2;

using CommandFn = int (*)(const std::vector<std::string>& args);

// An option a command takes ("--key", which takes a value: the next argument).
struct ToolOption {
  const char* name;
  bool takes_value = false;
};

struct ToolCommand {
  ToolCommand(const char* name, const char* usage, const char* summary, const char* help,
              CommandFn fn, std::vector<ToolOption> options = {});
  const char* name;
  const char* usage;    // "verify DIR [FILE...]"
  const char* summary;  // one line for the list of commands
  const char* help;     // what --help shows after the usage line: what the
                        // command does, its exit status
  CommandFn fn;
  std::vector<ToolOption> options;  // besides --help and -h
};

const std::vector<const ToolCommand*>& tool_commands();

// The usage line and help text of a command, as --help shows them.
void print_command_help(const ToolCommand& command, std::FILE* out);

// A usage error of the named command: "tbxutil COMMAND: PROBLEM" (when a
// problem is given) and the usage line on standard error.  Gives kExitUsage.
int usage_error(std::string_view command, std::string_view problem = {});

// DIR as a command's folder: "tbxutil COMMAND: DIR: no such folder" (or "not
// a folder", or the system's reason) on standard error and kExitFindings
// when it cannot be used; kExitOk when it is a folder.
int check_folder(std::string_view command, const std::string& dir);

// A file a command is to read (a CSV file, a description): "tbxutil COMMAND:
// PATH: no such file" (or the system's reason) on standard error.  Gives
// kExitFindings.
int cannot_read(std::string_view command, const std::string& path);

}  // namespace zv::tools
