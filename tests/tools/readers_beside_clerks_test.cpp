// The reading tools beside clerks: a reader that cannot write its output
// never keeps a clerk from changing the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/tools/tools_fixture.h"

namespace zv::tools_test {
namespace {

using ReadersBesideClerksTest = ToolCommandsTest;

// An export whose reader does not read (a full pipe, a pager left open)
// has let go of the file's lock: a change can take it at once.  Once the
// reader reads, every row comes.
TEST_F(ReadersBesideClerksTest, AnExportStalledOnItsOutputHoldsNoLock) {
  constexpr int kCompanies = 2000;  // far more than a pipe holds
  {
    auto c = create(1);
    for (int i = 0; i < kCompanies; ++i) {
      std::memset(c->record.data(), ' ', c->record.size());
      std::memset(c->record.data() + 77, 0, 19);
      put_text(*c, 0, 30, "Company number " + std::to_string(100000 + i));
      put_text(*c, 30, 30, "A long street name to fill the pipe");
      // Notes make each row some 350 bytes.
      std::memset(c->memo.data(), ' ', c->memo.size());
      std::memset(c->memo.data(), 'n', 300);
      ASSERT_EQ(add_record(*c), 0);
    }
    close_all_files();
  }
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    std::string prog = ZV_TBXUTIL_PATH;
    ::execl(prog.c_str(), prog.c_str(), "export", dir_.c_str(), "COMPANY",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The export has begun its output, and its reader reads no more.
  std::string text(4096, '\0');
  ASSERT_EQ(::read(out[0], text.data(), text.size()), ssize_t(text.size()));
  DosFile data;
  ASSERT_EQ(data.open(path("COMPANY.DAT")), 0);
  bool taken = false;
  for (int i = 0; i < 500 && !taken; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Only while the export is still there, stalled on its output.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the export ended without its reader";
    taken = data.try_lock(DosFile::Lock::kExclusive) == DosFile::LockTry::kTaken;
  }
  EXPECT_TRUE(taken) << "the stalled export keeps the file locked";
  data.try_lock(DosFile::Lock::kNone);
  char buf[65536];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(text, run_tbxutil({"export", dir_, "COMPANY"}).out) << "the export is not whole";
  EXPECT_GT(text.size(), 500'000u);
}

}  // namespace
}  // namespace zv::tools_test
