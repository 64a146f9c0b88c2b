// tbxutil: command-line utilities for the files of Zelvantor.
#include <cstdio>
#include <cstring>

#include "tools/command.h"

namespace zv::tools {

namespace {
std::vector<const ToolCommand*>& registry() {
  static std::vector<const ToolCommand*> commands;
  return commands;
}
}  // namespace

ToolCommand::ToolCommand(const char* n, const char* u, const char* s, CommandFn f)
    : name(n), usage(u), summary(s), fn(f) {
  registry().push_back(this);
}

const std::vector<const ToolCommand*>& tool_commands() { return registry(); }

}  // namespace zv::tools

namespace {
void print_help(FILE* out) {
  std::fprintf(out, "usage: tbxutil COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto* c : zv::tools::tool_commands())
    std::fprintf(out, "  %-44s %s\n", c->usage, c->summary);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_help(stderr);
    return zv::tools::kExitUsage;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
      !std::strcmp(argv[1], "help")) {
    print_help(stdout);
    return zv::tools::kExitOk;
  }
  for (const auto* c : zv::tools::tool_commands()) {
    if (std::strcmp(c->name, argv[1]) == 0) {
      std::vector<std::string> args(argv + 2, argv + argc);
      return c->fn(args);
    }
  }
  std::fprintf(stderr, "tbxutil: unknown command '%s' (try tbxutil --help)\n", argv[1]);
  return zv::tools::kExitUsage;
}
