// The folder lock, its "left open" marker, and readers beside the writer.
#include "engine/data/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/error_state.h"
#include "engine/data/record_statements.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

// Checks the folder lock between two real processes: start_writer forks a child that holds SALES
// open, and the test's own process then probes, opens or reads the same folder. Two pipes keep
// them in step: the child reports on ready_ once its file is open and stays blocked on go_ until
// stop_writer lets it end. What the parent checks in between therefore happens while the child
// surely holds the folder. Each start_writer needs its stop_writer before the next one, since both
// use the same pipe fields.
class FolderLockTest : public DataTest {
 protected:
  std::string marker() const {
    auto b = bytes_of(kFolderLockName);
    return std::string(b.begin(), b.end());
  }

  // Another program: a child that opens SALES (making it when missing) with
  // one record, then waits until it is told to go on; `close` says whether
  // it then closes its files or ends as if killed.
  void start_writer(bool close, FolderGate gate = FolderGate::kShared) {
    ASSERT_EQ(::pipe(ready_), 0);
    ASSERT_EQ(::pipe(go_), 0);
    writer_ = ::fork();
    ASSERT_GE(writer_, 0);
    if (writer_ == 0) {
      // The fork copies the parent's open files, so the child drops them first and holds only what
      // it opens itself.
      close_all_files();
      set_folder_gate(gate);
      auto f = block(sales_layout());
      int r = open_file(*f);
      if (r == 2) r = create_file(*f);
      // A test may start a writer twice in one folder. The second child finds the record of the
      // first and adds none, so record 1 is the only one.
      if (r == 0 && f->live_count() == 0) {
        clear_record(*f);
        put_string(*f, 0, 30, "WRITER");
        r = add_record(*f);
      }
      char c = char(r);
      (void)!::write(ready_[1], &c, 1);
      (void)!::read(go_[0], &c, 1);
      // _exit runs no destructors and no exit handlers, so without this close nothing in the child
      // takes its line out of the marker.
      if (close) close_all_files();
      ::_exit(0);
    }
    char c = 1;
    // Blocks until the child has opened its file or failed; the byte is its DOS error, 0 for
    // success.
    ASSERT_EQ(::read(ready_[0], &c, 1), 1);
    ASSERT_EQ(c, 0) << "the writer could not open its file";
  }
  void stop_writer() {
    char c = 0;
    ASSERT_EQ(::write(go_[1], &c, 1), 1);
    int status = 0;
    // The kernel drops a process's locks when it ends, so waiting for the child here makes sure
    // that a later probe no longer finds them.
    ASSERT_EQ(::waitpid(writer_, &status, 0), writer_);
    for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) ::close(fd);
  }

  pid_t writer_ = -1;
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
};

TEST_F(FolderLockTest, MarkerIsSetWhileFilesAreOpenAndClearedAtTheLastClose) {
  EXPECT_EQ(probe_folder(dir_), FolderState::kNeverOpened);
  auto sales = created(sales_layout());
  EXPECT_EQ(marker(), "OPEN " + std::to_string(::getpid()) + "\n");
  // The marker holds a line at this point, but it is this process's own, which does not count as
  // left open.
  EXPECT_FALSE(folder_left_open(sales->path));
  auto second = block(company_layout());
  ASSERT_EQ(create_file(*second), 0);
  ASSERT_EQ(close_file(*sales), 0);
  EXPECT_NE(marker(), "") << "a file of the folder is still open";
  ASSERT_EQ(close_file(*second), 0);
  EXPECT_EQ(marker(), "");
  // kClosed and not kNeverOpened: the emptied lock file stays in the folder and tells the two
  // states apart.
  EXPECT_EQ(probe_folder(dir_), FolderState::kClosed);
}

TEST_F(FolderLockTest, TheNextHolderLearnsWhetherThePreviousOneClosed) {
  struct Case {
    bool writer_closes;
    FolderState probed;
    bool left_open;
  };
  for (Case c : {Case{.writer_closes = false, .probed = FolderState::kLeftOpen, .left_open = true},
                 Case{.writer_closes = true, .probed = FolderState::kClosed, .left_open = false}}) {
    SCOPED_TRACE(c.writer_closes ? "closed" : "killed");
    start_writer(c.writer_closes);
    EXPECT_EQ(probe_folder(dir_), FolderState::kInUse);
    stop_writer();
    EXPECT_EQ(probe_folder(dir_), c.probed);
    auto f = block(sales_layout());
    ASSERT_EQ(open_file(*f), 0);
    EXPECT_EQ(folder_left_open(f->path), c.left_open);
    ASSERT_EQ(close_file(*f), 0);
    // Files found left open stay marked until they have been checked.
    EXPECT_EQ(probe_folder(dir_), c.probed);
    ASSERT_EQ(open_file(*f), 0);
    EXPECT_EQ(folder_left_open(f->path), c.left_open);
    // Only this call ends the left-open state. The close after it then empties the marker, which
    // the close a few lines up did not do.
    folder_checked(f->path);
    EXPECT_FALSE(folder_left_open(f->path));
    ASSERT_EQ(close_file(*f), 0);
    EXPECT_EQ(probe_folder(dir_), FolderState::kClosed);
  }
}

// Clerks share the folder; a tool that needs it alone (import, rebuild)
// neither comes in beside a clerk nor lets one in, and a refused OPEN or
// CREATE changes no byte.
TEST_F(FolderLockTest, ClerksShareTheFolderAndAToolThatNeedsItAloneIsKeptApart) {
  struct Case {
    FolderGate holder, second;
    int opened;
  };
  for (Case c : {Case{FolderGate::kShared, FolderGate::kShared, 0},
                 Case{FolderGate::kShared, FolderGate::kExclusive, kDosAccessDenied},
                 Case{FolderGate::kExclusive, FolderGate::kShared, kDosAccessDenied},
                 Case{FolderGate::kExclusive, FolderGate::kExclusive, kDosAccessDenied}}) {
    SCOPED_TRACE(int(c.holder) * 2 + int(c.second));
    start_writer(true, c.holder);
    auto before = bytes_of("SALES.DAT");
    set_folder_gate(c.second);
    auto f = block(sales_layout());
    EXPECT_EQ(open_file(*f), c.opened);
    if (c.opened == 0) {
      ASSERT_EQ(get_record(*f, 1), 0);
      EXPECT_EQ(get_string(*f, 0, 30), "WRITER");
      // Each program that shares the folder has a line of its own, in the order in which they came
      // in.
      EXPECT_EQ(marker(),
                "OPEN " + std::to_string(writer_) + "\nOPEN " + std::to_string(::getpid()) + "\n");
      ASSERT_EQ(close_file(*f), 0);
    } else {
      EXPECT_EQ(last_extended_error(), 32);
      EXPECT_FALSE(f->is_open());
      EXPECT_EQ(create_file(*f), kDosAccessDenied);
      EXPECT_EQ(bytes_of("SALES.DAT"), before);
    }
    // The gate is a setting of the process and not of a file, so it would otherwise stay in force
    // for later opens.
    set_folder_gate(FolderGate::kShared);
    stop_writer();
    // Holds after a refused OPEN too: the refused program has left no line behind.
    EXPECT_EQ(marker(), "");
  }
}

TEST_F(FolderLockTest, AReaderWorksBesideTheWriterAndChangesNothing) {
  start_writer(true);
  const std::string data = path("SALES.DAT");
  struct stat before;
  ASSERT_EQ(::stat(data.c_str(), &before), 0);
  auto bytes = bytes_of("SALES.DAT");
  {
    auto f = block(sales_layout());
    f->read_only = true;
    ASSERT_EQ(open_file(*f), 0);
    ASSERT_EQ(get_record(*f, 1), 0);
    EXPECT_EQ(get_string(*f, 0, 30), "WRITER");
    EXPECT_EQ(raised_code([&] { add_record(*f); }), kDosAccessDenied);
    EXPECT_EQ(raised_code([&] { put_record(*f); }), kDosAccessDenied);
    // While the reader has the file open, a change cannot take its lock.
    DosFile other;
    ASSERT_EQ(other.open(data), 0);
    // The child has SALES open as well, but the same try succeeds once the reader closes, so it is
    // the reader's lock that makes this one busy.
    EXPECT_EQ(other.try_lock(DosFile::Lock::kExclusive), DosFile::LockTry::kBusy);
    ASSERT_EQ(close_file(*f), 0);
    EXPECT_EQ(other.try_lock(DosFile::Lock::kExclusive), DosFile::LockTry::kTaken);
  }
  struct stat after;
  ASSERT_EQ(::stat(data.c_str(), &after), 0);
  EXPECT_EQ(bytes_of("SALES.DAT"), bytes);
  // The times are compared besides the bytes because writing the same bytes again would change
  // only the time.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  stop_writer();
}

}  // namespace
}  // namespace zv::test
