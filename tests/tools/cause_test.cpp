// What the tools say when a file cannot be used: the file that failed,
// with the system's reason; "in use by the program" only when another
// program holds the folder.  Run as the user nobody when the tests run as
// root, for whom permissions do not count.
#include <sys/stat.h>

#include "tests/app/program_runner.h"
#include "tests/tools/tools_fixture.h"

namespace zv::tools_test {
namespace {

constexpr bool kUnprivileged = true;

TEST_F(ToolCommandsTest, AFileThatCannotBeReadIsNamedAsItselfWithTheReason) {
  make_fixture();
  ::chmod(dir_.c_str(), 0777);
  struct Case {
    const char* file;
    const char* command;
    const char* said;  // in standard error, or for verify standard output
    const char* not_said;
  };
  const Case cases[] = {
      {"COMPANY.K01", "export", "COMPANY.K01: cannot be opened: Permission denied", "COMPANY.DAT:"},
      {"COMPANY.MEM", "export", "COMPANY.MEM: cannot be opened: Permission denied", "COMPANY.DAT:"},
      {"COMPANY.K01", "verify", "COMPANY.K01: cannot be read: Permission denied", "missing"},
      {"COMPANY.MEM", "verify", "COMPANY.MEM: cannot be read: Permission denied", "missing"},
      {"ZELVANTOR.LCK", "rebuild", "ZELVANTOR.LCK: cannot be opened: Permission denied",
       "in use by the program"},
  };
  std::ofstream(path("ZELVANTOR.LCK"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.file);
    ASSERT_EQ(::chmod(path(c.file).c_str(), 0), 0);
    ToolRun r = run_tbxutil({c.command, dir_, "COMPANY"}, kUnprivileged);
    ::chmod(path(c.file).c_str(), 0666);
    const std::string& said = std::string(c.command) == "verify" ? r.out : r.err;
    EXPECT_EQ(r.status, 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find(c.not_said), std::string::npos) << said;
  }
}

// The program names the file it could not open, not its data file.
TEST_F(ToolCommandsTest, TheProgramNamesTheFileItCannotOpen) {
  make_fixture();
  ::chmod(dir_.c_str(), 0777);
  for (const auto& e : std::filesystem::directory_iterator(dir_)) ::chmod(e.path().c_str(), 0666);
  // The program as nobody, when the tests run as root.
  const std::string program = dir_ + ".sh";
  std::ofstream(program) << "#!/bin/sh\n"
                         << (::geteuid() == 0 ? "exec setpriv --reuid=65534 --regid=65534 "
                                                "--clear-groups "
                                              : "exec ")
                         << ZV_ZELVANTOR_PATH << "\n";
  ::chmod(program.c_str(), 0755);
  const std::string err = dir_ + ".err";
  for (const char* file : {"COMPANY.K01", "COMPANY.MEM"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(::chmod(path(file).c_str(), 0), 0);
    EXPECT_EQ(test::run_in(dir_, test::RunOptions{.stderr_to = err, .program = program}), 1);
    ::chmod(path(file).c_str(), 0666);
    const std::string said = test::slurp(err);
    EXPECT_NE(said.find(path(file) + " cannot be opened for writing"), std::string::npos) << said;
  }
  std::filesystem::remove(program);
  std::filesystem::remove(err);
}

// A folder the user may not write: rebuild cannot make its lock file, and
// says so rather than blaming the program.
TEST_F(ToolCommandsTest, RebuildInAReadOnlyFolderSaysWhy) {
  make_fixture();
  std::filesystem::remove(path("ZELVANTOR.LCK"));
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  ToolRun r = run_tbxutil({"rebuild", dir_, "SALES"}, kUnprivileged);
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(path("ZELVANTOR.LCK") + ": cannot be opened: Permission denied"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("in use by the program"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zv::tools_test
