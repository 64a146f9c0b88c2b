// Runs the real zelvantor executable, headless, in an empty temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "zv_version.h"

namespace {

namespace fs = std::filesystem;
using zv::test::TempFolder;

struct RunResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs zelvantor with `args` in `dir`, standard input from /dev/null, the
// headless backend (unless `headless` is false: ZV_PLATFORM is then unset);
// gives its exit status, standard output and standard error.  A run that
// does not end within a minute is killed (it would otherwise hang the suite).
RunResult run_zelvantor(const std::vector<std::string>& args, const fs::path& dir,
                        bool headless = true) {
  RunResult result;
  int out[2];
  if (pipe(out) != 0) return result;
  // Standard error goes to a file beside the data folder, not into it.
  const fs::path err_file = dir.string() + ".stderr";
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0) _exit(121);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    close(out[1]);
    if (headless)
      setenv("ZV_PLATFORM", "headless", 1);
    else
      unsetenv("ZV_PLATFORM");
    std::vector<char*> argv;
    std::string program = ZV_ZELVANTOR_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  close(out[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buf[4096];
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int r = poll(&p, 1, int(left));
    if (r < 0) break;
    if (r == 0) continue;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    result.out.append(buf, size_t(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  std::ifstream err(err_file);
  result.err.assign(std::istreambuf_iterator<char>(err), {});
  std::error_code ec;
  fs::remove(err_file, ec);
  return result;
}

std::vector<std::string> words(int n) {
  std::vector<std::string> w;
  for (int i = 1; i <= n; ++i) w.push_back("w" + std::to_string(i));
  return w;
}

constexpr const char* kTooMany = "\r\nToo many arguments on the command line!\r\n";

TEST(Executable, NineteenArgumentsPrintTheMessageAndExit255) {
  TempFolder dir{"zv_exe"};
  ASSERT_FALSE(dir.path().empty());
  RunResult r = run_zelvantor(words(19), dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kTooMany);
  // Nothing is created in the data folder when the program does not start.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Executable, EighteenArgumentsAreAccepted) {
  TempFolder dir{"zv_exe"};
  ASSERT_FALSE(dir.path().empty());
  RunResult r = run_zelvantor(words(18), dir.path());
  EXPECT_EQ(r.out.find("Too many arguments"), std::string::npos);
  // The program runs and ends with 255: after a normal end, or, headless
  // with no keys to read, at its first key wait as after a hang-up.
  EXPECT_EQ(r.status, 255);
}

// Every argument is one item: commas inside an argument make no further
// items, an argument with blanks is one quoted item, an empty argument is an
// empty item.
TEST(Executable, ItemsAreCountedAsOnTheCommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool too_many;
  };
  auto with = [](int n, std::vector<std::string> more) {
    std::vector<std::string> args = words(n);
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {"commas inside an argument, 18", with(17, {"a,,b"}), false},
      {"commas inside an argument, 19", with(18, {"a,,b"}), true},
      {"a comma after an argument's text", with(17, {"a,"}), false},
      {"commas alone are one item", {std::string(30, ',')}, false},
      {"quoted item with blanks and commas", with(17, {"c d, e"}), false},
      {"quoted item, 19", with(18, {"c d"}), true},
      {"empty argument", with(18, {""}), true},
      {"own quotes", with(17, {"\"x y\""}), false},
  };
  TempFolder dir{"zv_exe"};
  ASSERT_FALSE(dir.path().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run_zelvantor(c.args, dir.path());
    EXPECT_EQ(r.status, 255);
    if (c.too_many)
      EXPECT_EQ(r.out, kTooMany);
    else
      EXPECT_EQ(r.out.find("Too many"), std::string::npos);
  }
}

// The program's own options answer and end before anything else: no data
// file is created, the terminal is not asked for.
TEST(Executable, OptionsAnswerWithoutTouchingTheFolder) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // what standard output starts with ("" : nothing at all)
    const char* err;  // found in standard error ("" : nothing at all)
  };
  const std::string version = "zelvantor " + std::string(zv::kVersion) + "\n";
  const Case cases[] = {
      {{"--help"}, 0, "Usage: zelvantor", ""},
      {{"-h"}, 0, "Usage: zelvantor", ""},
      {{"/B", "--help"}, 0, "Usage: zelvantor", ""},
      {{"--version"}, 0, version.c_str(), ""},
      {{"-V"}, 0, version.c_str(), ""},
      {{"--versio"}, 2, "", "zelvantor: unknown option '--versio'"},
      {{"-x"}, 2, "", "zelvantor: unknown option '-x'"},
      {{"B=N", "--print"}, 2, "", "zelvantor: unknown option '--print'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    TempFolder dir{"zv_exe"};
    ASSERT_FALSE(dir.path().empty());
    RunResult r = run_zelvantor(c.args, dir.path());
    EXPECT_EQ(r.status, c.status);
    if (*c.out)
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    else
      EXPECT_EQ(r.out, "");
    if (*c.err)
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// The usage names every parameter letter, the environment and the keys.
TEST(Executable, UsageNamesTheParametersTheEnvironmentAndTheKeys) {
  TempFolder dir{"zv_exe"};
  ASSERT_FALSE(dir.path().empty());
  RunResult r = run_zelvantor({"--help"}, dir.path());
  for (const char* part :
       {"  V=", "  B=", "  E=", "  L=", "  S=", "  M=", "  C=", "  F=", "  X ", "ZV_PRINTER",
        "TBXVID", "ZV_PLATFORM", "data folder", "Ctrl-Enter", "Ctrl-]", "F1", "Exit status"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

// The variable names in `text`: its words of capitals, digits and "_".
std::set<std::string> variable_names(const std::string& text) {
  std::set<std::string> names;
  static const std::regex name("\\b[A-Z][A-Z0-9_]+\\b");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator();
       ++it)
    names.insert(it->str());
  return names;
}

// The usage and the manual page describe the same environment variables,
// and the usage fits in 80 columns.
TEST(Executable, UsageAndManualPageNameTheSameEnvironment) {
  TempFolder dir{"zv_exe"};
  RunResult r = run_zelvantor({"--help"}, dir.path());
  ASSERT_EQ(r.status, 0);
  std::set<std::string> in_usage, in_manual;
  std::istringstream usage(r.out);
  bool environment = false;
  for (std::string line; std::getline(usage, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line == "Environment:") environment = true;
    if (line.empty()) environment = false;
    // "  NAME   what it does", or "  NAME, NAME" alone.
    if (environment && line.rfind("  ", 0) == 0 && line[2] != ' ')
      in_usage.merge(variable_names(line.substr(0, line.find("  ", 2))));
  }
  std::ifstream page(std::string(ZV_SOURCE_DIR) + "/docs/man/zelvantor.1");
  std::string line, after;
  bool section = false;
  while (std::getline(page, line)) {
    if (line.rfind(".SH", 0) == 0) section = line == ".SH ENVIRONMENT";
    // Each variable is the tag of a ".TP" paragraph.
    if (section && after == ".TP") in_manual.merge(variable_names(line));
    after = line;
  }
  EXPECT_FALSE(in_usage.empty());
  EXPECT_EQ(in_usage, in_manual);
}

// After "--" every argument is a parameter item, even one that looks like
// an option.
TEST(Executable, DoubleDashEndsTheOptions) {
  TempFolder dir{"zv_exe"};
  ASSERT_FALSE(dir.path().empty());
  std::vector<std::string> args = words(18);
  args.insert(args.begin(), {"--", "--help"});
  RunResult r = run_zelvantor(args, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kTooMany);
}

// Without a terminal, and without ZV_PLATFORM asking for the headless
// backend, the program says so in one line and ends with 2, creating nothing.
TEST(Executable, NoTerminalIsRefusedInOneLine) {
  TempFolder dir{"zv_exe"};
  ASSERT_FALSE(dir.path().empty());
  RunResult r = run_zelvantor({}, dir.path(), false);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "zelvantor: standard input is not a terminal (ZV_PLATFORM=headless runs without "
            "one)\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
