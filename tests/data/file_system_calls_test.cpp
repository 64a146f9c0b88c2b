// A layer put between the data file manager and the system sees every
// open and lock, and the failures it makes are reported as the system's
// would be: with the DOS error and the file's name.
#include "engine/data/file_system_calls.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "engine/core/error_state.h"
#include "engine/core/run_error.h"
#include "engine/data/file_locks.h"
#include "engine/data/folder_lock.h"
#include "engine/data/journal.h"
#include "engine/data/record_statements.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

std::string base_name(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// Fails the open of one file name, the locks taken on it, or the flock of
// the folder's gate, with a chosen errno; notes what it was asked.
class FailingCalls : public FileSystemCalls {
 public:
  std::string fail_open_of, fail_locks_of;
  bool fail_gate = false;
  int error = EACCES;
  std::set<std::string> opened;
  int lock_tries = 0;

  int open(const char* path, int flags, mode_t mode) override {
    const std::string name = base_name(path);
    opened.insert(name);
    if (name == fail_open_of) return failed();
    return FileSystemCalls::open(path, flags, mode);
  }
  int fcntl(int fd, int cmd, struct flock* lock) override {
    if (name_of(fd) == fail_locks_of && lock->l_type != F_UNLCK) {
      ++lock_tries;
      return failed();
    }
    return FileSystemCalls::fcntl(fd, cmd, lock);
  }
  int flock(int fd, int operation) override {
    if (fail_gate && !(operation & LOCK_UN)) return failed();
    return FileSystemCalls::flock(fd, operation);
  }

 private:
  int failed() {
    errno = error;
    return -1;
  }
  // The name of the file open on fd, opened before the layer came or not.
  static std::string name_of(int fd) {
    char link[4096] = {};
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::readlink(self.c_str(), link, sizeof link - 1) > 0 ? base_name(link) : std::string();
  }
};

struct InLayer {
  explicit InLayer(FileSystemCalls& calls) { set_file_system_calls(&calls); }
  ~InLayer() { set_file_system_calls(nullptr); }
};

using FileSystemCallsTest = DataTest;

// OPEN of a folder a killed run left a journal in: the journal is opened
// (to finish what it holds) before the data file.
TEST_F(FileSystemCallsTest, AnOpenTheLayerFailsGivesItsErrorNamingTheFile) {
  struct Case {
    const char* name;
    std::string fail_open_of;
    bool fail_gate;
    std::string failed_file;  // empty: none named
  };
  const Case cases[] = {
      {"the journal", "ZELVANTOR.JNL", false, "ZELVANTOR.JNL"},
      {"the data file", "COMPANY.DAT", false, "COMPANY.DAT"},
      {"the folder's gate", "", true, ""},
  };
  auto f = created(company_layout());
  close_all_files();
  std::ofstream(path("ZELVANTOR.JNL")) << "left by a killed run";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_failed_path("");
    FailingCalls calls;
    calls.fail_open_of = c.fail_open_of;
    calls.fail_gate = c.fail_gate;
    {
      InLayer layer(calls);
      EXPECT_EQ(open_file(*f), kDosAccessDenied);
    }
    EXPECT_FALSE(f->is_open());
    EXPECT_TRUE(calls.opened.count(kFolderLockName));
    EXPECT_EQ(base_name(last_failed_path()), c.failed_file);
  }
  // The layer gone, the same OPEN works.
  EXPECT_EQ(open_file(*f), 0);
}

// A lock that never comes (the layer answers busy) ends the wait with 32;
// a lock the system refuses ends it at once with the system's error; both
// name the file and change nothing.
TEST_F(FileSystemCallsTest, ALockTheLayerFailsEndsTheWaitWithItsError) {
  struct Case {
    const char* name;
    int error;
    int code;
    bool waited;
  };
  const Case cases[] = {
      {"busy for ever", EAGAIN, kFileAlreadyLocked, true},
      {"refused", ENOLCK, 31, false},  // DOS general failure
  };
  auto f = created(company_layout());
  clear_record(*f);
  put_string(*f, 0, 30, "ALDER");
  ASSERT_EQ(add_record(*f), 0);
  const auto before = bytes_of("COMPANY.DAT");
  set_lock_wait_times(10, 100);
  set_lock_wait_hooks(
      {.show = [](const std::string&) {}, .gave_up = [] { return false; }, .hide = [] {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingCalls calls;
    calls.fail_locks_of = "COMPANY.DAT";
    calls.error = c.error;
    RunError raised{-1, ""};
    {
      InLayer layer(calls);
      clear_record(*f);
      put_string(*f, 0, 30, "BIRCH");
      try {
        add_record(*f);
      } catch (const RunError& e) {
        raised = e;
      }
    }
    EXPECT_EQ(raised.code, c.code);
    EXPECT_NE(raised.text.find("COMPANY.DAT"), std::string::npos) << raised.text;
    EXPECT_EQ(calls.lock_tries > 1, c.waited);
  }
  set_lock_wait_hooks({});
  set_lock_wait_times(0, 0);
  EXPECT_EQ(bytes_of("COMPANY.DAT"), before);
  EXPECT_EQ(get_record(*f, 1), 0);
}

}  // namespace
}  // namespace zv::test
