// tbxutil: command-line utilities for the files of Zelvantor.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string_view>

#include "engine/data/block_cache.h"
#include "tools/command.h"
#include "zv_version.h"

namespace zv::tools {

namespace {
// The static inside the function is built on first use, so ToolCommand objects at namespace scope
// in other source files can register during static initialization, whichever file is initialized
// first. A namespace-scope vector might not exist yet.
std::vector<const ToolCommand*>& registry() {
  static std::vector<const ToolCommand*> commands;
  return commands;
}

// Exact, case-sensitive match; if two commands share a name, the one registered first wins.
const ToolCommand* find_command(std::string_view name) {
  for (const ToolCommand* c : registry())
    if (name == c->name) return c;
  return nullptr;
}

// The list of commands: each usage line with its summary below it, so that
// long usage lines, too, stay within 80 columns.
void print_help(std::FILE* out) {
  std::fprintf(out,
               "usage: tbxutil COMMAND [ARGS...]\n"
               "       tbxutil COMMAND --help   what COMMAND does\n"
               "       tbxutil --version\n\ncommands:\n");
  for (const auto* c : registry()) std::fprintf(out, "  %s\n      %s\n", c->usage, c->summary);
}

bool is_help(std::string_view a) {
  return a == "--help" || a == "-h";
}

// --help or -h among the arguments, before a "--" that ends the options.
bool asks_for_help(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (is_help(a)) return true;
  }
  return false;
}

// The arguments that look like options, before a "--", are all the
// command's own: the first that is not gives the usage error.  A command
// without options gets its arguments without the "--".
int check_options(const ToolCommand& c, std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      if (c.options.empty()) args.erase(args.begin() + std::ptrdiff_t(i));
      return kExitOk;
    }
    if (a.size() < 2 || a[0] != '-') continue;
    const ToolOption* known = nullptr;
    for (const ToolOption& o : c.options)
      if (a == o.name) known = &o;
    if (!known) return usage_error(c.name, "unknown option '" + a + "'");
    if (known->takes_value) ++i;
  }
  return kExitOk;
}

}  // namespace

ToolCommand::ToolCommand(const char* n, const char* u, const char* s, const char* h, CommandFn f,
                         std::vector<ToolOption> o)
    : name(n), usage(u), summary(s), help(h), fn(f), options(std::move(o)) {
  registry().push_back(this);
}

const std::vector<const ToolCommand*>& tool_commands() {
  return registry();
}

void print_command_help(const ToolCommand& c, std::FILE* out) {
  std::fprintf(out, "usage: tbxutil %s\n%s", c.usage, c.help);
}

// Returns the exit status so that a command can report and leave in one return statement. An empty
// problem skips the first message, an unregistered command the usage line.
int usage_error(std::string_view command, std::string_view problem) {
  const ToolCommand* c = find_command(command);
  if (!problem.empty())
    std::fprintf(stderr, "tbxutil %.*s: %.*s\n", int(command.size()), command.data(),
                 int(problem.size()), problem.data());
  if (c) std::fprintf(stderr, "usage: tbxutil %s\n", c->usage);
  std::fprintf(stderr, "Try 'tbxutil %.*s --help' for more information.\n", int(command.size()),
               command.data());
  return kExitUsage;
}

int run(int argc, char** argv) {
  if (argc < 2) {
    print_help(stderr);
    return kExitUsage;
  }
  const std::string_view first = argv[1];
  if (is_help(first) || first == "help") {
    // "tbxutil help COMMAND" is COMMAND --help.
    if (argc > 2 && first == "help") {
      if (const ToolCommand* c = find_command(argv[2])) {
        print_command_help(*c, stdout);
        return kExitOk;
      }
    }
    print_help(stdout);
    return kExitOk;
  }
  if (first == "--version" || first == "-V") {
    std::printf("tbxutil %.*s\n", int(kVersion.size()), kVersion.data());
    return kExitOk;
  }
  const ToolCommand* c = find_command(first);
  if (!c) {
    std::fprintf(stderr, "tbxutil: unknown %s '%s' (try tbxutil --help)\n",
                 first.size() > 1 && first[0] == '-' ? "option" : "command", argv[1]);
    return kExitUsage;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  if (asks_for_help(args)) {
    print_command_help(*c, stdout);
    return kExitOk;
  }
  if (int status = check_options(*c, args)) return status;
  return c->fn(args);
}

}  // namespace zv::tools

int main(int argc, char** argv) {
  // The tools walk and fill files in one pass: the program's cache sized to
  // the files buys them nothing, so they keep the fixed default and their
  // memory stays bounded.
  if (!std::getenv("ZV_CACHE_KB")) zv::set_cache_limit(zv::kDefaultCacheKb * 1024);
  return zv::tools::run(argc, argv);
}
