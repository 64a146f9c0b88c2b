// tbxutil's own options and the usage of every sub-command: --help and
// --version on standard output with exit status 0, usage errors on standard
// error with exit status 2 and nothing on standard output.
#include <gtest/gtest.h>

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
  for (const char* command : {"verify", "rebuild", "import", "export", "keys", "help-pack"}) {
    const std::string usage = std::string("usage: tbxutil ") + command;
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
      {{"export", "dir", "SALES", "--colour"}, "unknown option --colour"},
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

}  // namespace
}  // namespace zv::tools_test
