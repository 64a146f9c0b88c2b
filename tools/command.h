// tbxutil sub-commands.  Each sub-command lives in its own source file in
// tools/ and registers itself with a static ToolCommand object, so that the
// dispatcher in tbxutil.cpp needs no list of them.
#pragma once

#include <string>
#include <vector>

namespace zv::tools {

// Exit status of every sub-command: 0 success, 1 findings, 2 bad usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFindings = 1;
inline constexpr int kExitUsage = 2;

using CommandFn = int (*)(const std::vector<std::string>& args);

struct ToolCommand {
  ToolCommand(const char* name, const char* usage, const char* summary, CommandFn fn);
  const char* name;
  const char* usage;
  const char* summary;
  CommandFn fn;
};

const std::vector<const ToolCommand*>& tool_commands();

}  // namespace zv::tools
