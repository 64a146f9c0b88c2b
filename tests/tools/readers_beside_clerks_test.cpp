// The reading tools beside clerks: a reader that cannot write its output
// never keeps a clerk from changing the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/data/file_locks.h"
#include "tests/tools/tools_fixture.h"

namespace zv::tools_test {
namespace {

class ReadersBesideClerksTest : public ToolCommandsTest {
 protected:
  // The file of the folder made before, opened again (in another program).
  std::unique_ptr<FileControlBlock> create_or_open(size_t index) {
    decl_.push_back(file_declaration_bytes(described_in(dir_, index)));
    auto f = make_file_control_block(described_in(dir_, index).dos_name, decl_.back());
    EXPECT_EQ(open_file(*f), 0);
    return f;
  }
};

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

namespace zv::tools_test {
namespace {

// A backup taken while another program keeps adding sales and companies:
// each copy is one state of the folder (verify finds nothing in it), and a
// copy of a folder at rest is byte for byte its files.
TEST_F(ReadersBesideClerksTest, ABackupWhileAClerkWorksIsWhole) {
  make_fixture();
  const std::string dest = dir_ + "/copy";
  ToolRun r = run_tbxutil({"backup", dir_, dest});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& [name, bytes] : snapshot()) {
    if (name.rfind("ZELVANTOR", 0) == 0) continue;
    std::ifstream in(dest + "/" + name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              bytes)
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dest + "/ZELVANTOR.LCK"));

  pid_t clerk = ::fork();
  if (clerk == 0) {
    auto s = create_or_open(0);
    auto c = create_or_open(1);
    for (int i = 0;; ++i) {
      // A clerk types between two saves.
      ::usleep(2000);
      ActionLocks locks({s.get(), c.get()});
      std::memset(c->record.data(), ' ', c->record.size());
      std::memset(c->record.data() + 77, 0, 19);
      put_text(*c, 0, 30, "Added " + std::to_string(i));
      std::memset(c->memo.data(), 'm', c->memo.size());
      std::memset(s->record.data(), ' ', s->record.size());
      put_text(*s, 0, 30, "Added " + std::to_string(i));
      store_i32(s->record.data() + 30, 80000 + i);
      if (add_record(*c) != 0 || add_record(*s) != 0) ::_exit(1);
    }
  }
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    r = run_tbxutil({"backup", dir_, dest});
    ASSERT_EQ(r.status, 0) << r.err;
    ToolRun v = run_tbxutil({"verify", dest, "SALES", "COMPANY"});
    EXPECT_EQ(v.status, 0) << v.out << v.err;
  }
  ::kill(clerk, SIGKILL);
  ::waitpid(clerk, nullptr, 0);
}

// Wrong uses say what is wrong and copy nothing.
TEST_F(ReadersBesideClerksTest, ABackupRefusesAMissingFolderAndItself) {
  make_fixture();
  EXPECT_EQ(run_tbxutil({"backup", dir_ + "/none", dir_ + "/copy"}).status, 1);
  ToolRun r = run_tbxutil({"backup", dir_, dir_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is the folder itself"), std::string::npos) << r.err;
  EXPECT_EQ(run_tbxutil({"backup", dir_}).status, 2);
}

}  // namespace
}  // namespace zv::tools_test
