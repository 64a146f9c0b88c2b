// tbxutil's own options and the usage of every sub-command: --help and
// --version on standard output with exit status 0 and within 80 columns,
// usage errors on standard error with exit status 2 and nothing on standard
// output, and the same answer from every sub-command to an unknown option,
// a folder that is not there and a file that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/tools_fixture.h"
#include "zv_version.h"

namespace zv::tools_test {
namespace {

std::string shown(const std::vector<std::string>& args) {
  std::string s = "tbxutil";
  for (const auto& a : args) s += " [" + a + "]";
  return s;
}

// The commands that tbxutil --help lists: the first word of each line that
// is indented by two blanks.
std::vector<std::string> listed_commands() {
  std::vector<std::string> names;
  std::istringstream lines(run_tbxutil({"--help"}).out);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ')
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
  return names;
}

// The first line of `text` that is wider than 80 columns, empty when none.
std::string too_wide(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 80) return line;
  return {};
}

TEST(ToolUsage, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string starts;  // what standard output starts with
  };
  const std::string version = "tbxutil " + std::string(kVersion) + "\n";
  std::vector<Case> cases = {
      {{"--version"}, version},
      {{"-V"}, version},
      {{"--help"}, "usage: tbxutil COMMAND"},
      {{"help"}, "usage: tbxutil COMMAND"},
      {{"help", "verify"}, "usage: tbxutil verify DIR"},
  };
  const std::vector<std::string> commands = listed_commands();
  for (const char* command : {"verify", "rebuild", "import", "export", "keys", "help-pack"})
    EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end())
        << command << " is not listed";
  for (const std::string& command : commands) {
    const std::string usage = "usage: tbxutil " + command;
    cases.push_back({{command, "--help"}, usage});
    cases.push_back({{command, "-h"}, usage});
  }
  // --help anywhere among a command's arguments; the command does nothing.
  cases.push_back({{"export", "/nowhere", "SALES", "--help"}, "usage: tbxutil export"});
  for (const Case& c : cases) {
    ToolRun r = run_tbxutil(c.args);
    EXPECT_EQ(r.status, 0) << shown(c.args);
    EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << shown(c.args) << "\n" << r.out;
    EXPECT_EQ(r.err, "") << shown(c.args);
    EXPECT_EQ(too_wide(r.out), "") << shown(c.args);
  }
}

TEST(ToolUsage, HelpNamesNoSourceFile) {
  for (const std::string& command : listed_commands()) {
    ToolRun r = run_tbxutil({command, "--help"});
    EXPECT_EQ(r.out.find(".cpp"), std::string::npos) << command << "\n" << r.out;
  }
}

TEST(ToolUsage, UsageErrorsGoToStandardErrorWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string says;  // found in standard error
  };
  const Case cases[] = {
      {{}, "usage: tbxutil COMMAND"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"verify"}, "usage: tbxutil verify DIR"},
      {{"rebuild"}, "usage: tbxutil rebuild DIR"},
      {{"import", "dir"}, "usage: tbxutil import DIR FILE CSV"},
      {{"export", "dir"}, "usage: tbxutil export DIR FILE"},
      {{"export", "dir", "SALES", "--colour"}, "unknown option '--colour'"},
      {{"export", "dir", "SALES", "--key"}, "--key needs a key name"},
      {{"keys", "extra"}, "usage: tbxutil keys"},
      {{"help-pack", "only-one"}, "usage: tbxutil help-pack"},
      {{"help-pack", "--format", "3", "a", "b"}, "--format takes 1 or 2"},
      {{"help-pack", "a", "b", "--format"}, "--format takes 1 or 2"},
  };
  for (const Case& c : cases) {
    ToolRun r = run_tbxutil(c.args);
    EXPECT_EQ(r.status, 2) << shown(c.args);
    EXPECT_EQ(r.out, "") << shown(c.args);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << shown(c.args) << "\n" << r.err;
  }
}

// Every command, with or without its other arguments, answers an option it
// does not take alike and before it touches anything.
TEST(ToolUsage, EveryCommandAnswersAnUnknownOptionAlike) {
  const std::vector<std::vector<std::string>> with = {
      {}, {"/nowhere"}, {"/nowhere", "SALES"}, {"/nowhere", "SALES", "rows.csv"}};
  for (const std::string& command : listed_commands()) {
    for (std::vector<std::string> args : with) {
      for (const char* option : {"--frob", "-q"}) {
        std::vector<std::string> call = {command};
        call.insert(call.end(), args.begin(), args.end());
        call.push_back(option);
        ToolRun r = run_tbxutil(call);
        EXPECT_EQ(r.status, 2) << shown(call);
        EXPECT_EQ(r.out, "") << shown(call);
        EXPECT_EQ(r.err.rfind("tbxutil " + command + ": unknown option '" + option + "'\n", 0), 0u)
            << shown(call) << "\n"
            << r.err;
      }
    }
  }
}

class ToolFolders : public ToolsTest {};

// A folder that is not there, or is not a folder, and a file to read that
// is missing: one message form and exit status 1 from every command, and
// nothing created.
TEST_F(ToolFolders, MissingFolderOrFileIsNamedWithOne) {
  write_text("rows.csv", "NAME\nAcme\n");
  write_text("plain", "");
  const std::string gone = path("gone");
  const std::string csv = path("rows.csv"), plain = path("plain");
  struct Case {
    std::vector<std::string> args;
    std::string says;  // standard error, whole
  };
  const Case cases[] = {
      {{"verify", gone}, "tbxutil verify: " + gone + ": no such folder\n"},
      {{"verify", gone, "SALES"}, "tbxutil verify: " + gone + ": no such folder\n"},
      {{"rebuild", gone}, "tbxutil rebuild: " + gone + ": no such folder\n"},
      {{"export", gone, "COMPANY"}, "tbxutil export: " + gone + ": no such folder\n"},
      {{"export", gone, "SALES", "--json"}, "tbxutil export: " + gone + ": no such folder\n"},
      {{"import", gone, "COMPANY", csv}, "tbxutil import: " + gone + ": no such folder\n"},
      {{"verify", plain}, "tbxutil verify: " + plain + ": not a folder\n"},
      {{"export", plain, "COMPANY"}, "tbxutil export: " + plain + ": not a folder\n"},
      {{"import", dir_, "COMPANY", path("none.csv")},
       "tbxutil import: " + path("none.csv") + ": no such file\n"},
      {{"import", dir_, "COMPANY", dir_}, "tbxutil import: " + dir_ + ": is a folder\n"},
      {{"help-pack", path("none.txt"), path("out.hlp")},
       "tbxutil help-pack: " + path("none.txt") + ": no such file\n"},
      {{"help-pack", dir_, path("out.hlp")}, "tbxutil help-pack: " + dir_ + ": is a folder\n"},
      // After "--" a name that begins with "-" is a file.
      {{"help-pack", "--", "-none.txt", path("out.hlp")},
       "tbxutil help-pack: -none.txt: no such file\n"},
  };
  const auto before = snapshot();
  for (const Case& c : cases) {
    ToolRun r = run_tbxutil(c.args);
    EXPECT_EQ(r.status, 1) << shown(c.args);
    EXPECT_EQ(r.out, "") << shown(c.args);
    EXPECT_EQ(r.err, c.says) << shown(c.args);
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(std::filesystem::exists(gone));
}

}  // namespace
}  // namespace zv::tools_test
