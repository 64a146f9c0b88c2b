// Several programs on the files of one folder: each sees the others'
// changes at its next statement, waits for a lock visibly and within a
// limit, and never writes over or trips on a change it did not see.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "engine/data/change_counters.h"
#include "engine/data/file_locks.h"
#include "engine/data/file_system_calls.h"
#include "engine/data/folder_lock.h"
#include "engine/data/journal.h"
#include "engine/data/record_statements.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

class SharingTest : public DataTest {
 protected:
  void TearDown() override {
    set_lock_wait_times(0, 0);
    set_lock_wait_hooks({});
    DataTest::TearDown();
  }

  // Another program: a child that opens its own blocks and runs `body`;
  // its exit status is the body's result.
  int in_other_program(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
      close_all_files();
      int r = 99;
      try {
        r = body();
      } catch (const RunError& e) {
        r = 100 + (e.code % 100);
      }
      close_all_files();
      ::_exit(r);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void add_company(FileControlBlock& f, const std::string& name) {
    clear_record(f);
    put_string(f, 0, 30, name);
    ASSERT_EQ(add_record(f), 0);
  }
};

// The caches of this program were filled before another one changed the
// file: a changed record, a new one and a deleted one all show at the next
// statement, in key order too.
TEST_F(SharingTest, AnotherProgramsChangesShowAtTheNextStatement) {
  auto f = created(company_layout());
  for (const char* name : {"ALDER", "BIRCH", "CEDAR"}) add_company(*f, name);
  ASSERT_EQ(get_record(*f, 2), 0);
  ASSERT_EQ(record_count_of(*f, 0), 3u);

  EXPECT_EQ(in_other_program([this] {
              auto g = block(company_layout());
              if (open_file(*g) != 0 || get_record(*g, 2) != 0) return 1;
              put_string(*g, 30, 30, "NEW STREET");
              if (put_record(*g) != 0 || get_record(*g, 1) != 0 || delete_record(*g) != 0) return 2;
              clear_record(*g);
              put_string(*g, 0, 30, "ASPEN");
              return add_record(*g) == 0 ? 0 : 3;
            }),
            0);

  ASSERT_EQ(get_record(*f, 2), 0);
  EXPECT_EQ(get_string(*f, 30, 30), "NEW STREET");
  EXPECT_EQ(record_count_of(*f, 0), 3u);
  set_key(*f, 0);
  std::vector<std::string> names;
  while (next_record(*f) == 0) names.push_back(get_string(*f, 0, 30));
  EXPECT_EQ(names, (std::vector<std::string>{"ASPEN", "BIRCH", "CEDAR"}));
  expect_sound(company_layout());
}

// A reading position in key order survives another program's adds and
// deletes around it: NEXT goes on from the record it was on.
TEST_F(SharingTest, AReadingPositionGoesOnAfterAnotherProgramsChanges) {
  auto f = created(company_layout());
  for (int i = 0; i < 60; ++i) add_company(*f, "C" + std::to_string(100 + i));
  set_key(*f, 0);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(next_record(*f), 0);
  ASSERT_EQ(get_string(*f, 0, 30), "C129");
  EXPECT_EQ(in_other_program([this] {
              auto g = block(company_layout());
              if (open_file(*g) != 0) return 1;
              // Enough adds to split the leaf the position was in.
              for (int i = 0; i < 40; ++i) {
                clear_record(*g);
                put_string(*g, 0, 30, "C129" + std::to_string(i + 10));
                if (add_record(*g) != 0) return 2;
              }
              return 0;
            }),
            0);
  ASSERT_EQ(next_record(*f), 0);
  EXPECT_EQ(get_string(*f, 0, 30), "C12910");
}

// Another program changed the key field of the record this one is about
// to change: the PUT takes the old key entry from the disk (no error 46),
// and the keys stay true.
TEST_F(SharingTest, APutAfterAnotherProgramChangedTheKeyKeepsTheKeysTrue) {
  auto f = created(company_layout());
  for (const char* name : {"ALDER", "BIRCH"}) add_company(*f, name);
  ASSERT_EQ(get_record(*f, 1), 0);
  EXPECT_EQ(in_other_program([this] {
              auto g = block(company_layout());
              if (open_file(*g) != 0 || get_record(*g, 1) != 0) return 1;
              put_string(*g, 0, 30, "ZELKOVA");
              return put_record(*g);
            }),
            0);
  put_string(*f, 0, 30, "ALDER NEW");
  EXPECT_EQ(put_record(*f), 0);
  expect_sound(company_layout());
  // A record deleted meanwhile is not found, and nothing is written.
  ASSERT_EQ(get_record(*f, 2), 0);
  EXPECT_EQ(in_other_program([this] {
              auto g = block(company_layout());
              if (open_file(*g) != 0 || get_record(*g, 2) != 0) return 1;
              return delete_record(*g);
            }),
            0);
  EXPECT_EQ(put_record(*f), kRecordNotFound);
  EXPECT_EQ(delete_record(*f), kRecordNotFound);
  expect_sound(company_layout());
}

// The record as a form read it, against the disk.
TEST_F(SharingTest, TheRecordAsReadIsComparedWithTheDisk) {
  auto f = created(company_layout());
  for (const char* name : {"ALDER", "BIRCH", "CEDAR"}) add_company(*f, name);
  struct Case {
    const char* name;
    uint32_t record;
    std::function<int(FileControlBlock&)> other;  // what another program does to it
    RecordOnDisk want;
  };
  const Case cases[] = {
      {"untouched", 1, [](FileControlBlock&) { return 0; }, RecordOnDisk::kSame},
      {"field changed", 2,
       [](FileControlBlock& g) {
         put_string(g, 60, 15, "OSLO");
         return put_record(g);
       },
       RecordOnDisk::kChanged},
      {"notes changed", 1,
       [](FileControlBlock& g) {
         std::fill(g.memo.begin(), g.memo.end(), ' ');
         g.memo[0] = 'N';
         return put_record(g);
       },
       RecordOnDisk::kChanged},
      {"deleted", 3, [](FileControlBlock& g) { return delete_record(g); }, RecordOnDisk::kDeleted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(get_record(*f, c.record), 0);
    const RecordImage image = record_image(*f);
    EXPECT_EQ(in_other_program([&] {
                auto g = block(company_layout());
                if (open_file(*g) != 0 || get_record(*g, c.record) != 0) return 1;
                return c.other(*g);
              }),
              0);
    // The user's edits in the buffer are left as they are.
    put_string(*f, 30, 30, "EDITED");
    {
      ActionLocks locks({f.get()});
      EXPECT_EQ(record_on_disk(*f, image), c.want);
    }
    EXPECT_EQ(get_string(*f, 30, 30), "EDITED");
  }
}

// A program holding a file's lock: the statement that waits for it says
// who holds it after the notice time and gives up with 32 at the limit,
// or when the user gives up; it changed nothing either way.
TEST_F(SharingTest, AWaitNamesTheHolderAndEndsWith32) {
  auto f = created(company_layout());
  add_company(*f, "ALDER");
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    DosFile d;
    char c = d.open(path("COMPANY.DAT")) == 0 &&
                     d.try_lock(DosFile::Lock::kExclusive) == DosFile::LockTry::kTaken
                 ? 0
                 : 1;
    (void)!::write(ready[1], &c, 1);
    (void)!::read(go[0], &c, 1);
    ::_exit(0);
  }
  char c = 1;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 0);
  const auto before = bytes_of("COMPANY.DAT");
  set_lock_wait_times(50, 400);
  struct Case {
    const char* name;
    bool give_up;
  };
  for (Case k : {Case{"the limit", false}, Case{"the user", true}}) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> shown;
    int hidden = 0;
    set_lock_wait_hooks({.show = [&](const std::string& t) { shown.push_back(t); },
                         .gave_up = [&] { return k.give_up; },
                         .hide = [&] { ++hidden; }});
    clear_record(*f);
    put_string(*f, 0, 30, "BIRCH");
    EXPECT_EQ(raised_code([&] { add_record(*f); }), kFileAlreadyLocked);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "Waiting for " + process_label(holder) + " (pid " + std::to_string(holder) + ")...");
    EXPECT_EQ(hidden, 1);
    // Readers wait for a writer too; once the user gave up, the statements
    // that follow give up at once, unseen, until the user's next key.
    EXPECT_EQ(raised_code([&] { get_record(*f, 1); }), kFileAlreadyLocked);
    EXPECT_EQ(shown.size(), k.give_up ? 1u : 2u);
    resume_lock_waits();
  }
  EXPECT_EQ(bytes_of("COMPANY.DAT"), before);
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  int status = 0;
  ::waitpid(holder, &status, 0);
  // The holder gone, the statements work again.
  EXPECT_EQ(get_record(*f, 1), 0);
  add_company(*f, "BIRCH");
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

// A long reader holds its shared lock across statements; a clerk that
// waits to change the file is let in at the reader's next pause point, long
// before its wait would give up, and the reader sees the change after.
// Without the clerk's note the reader would take its lock again at once
// and the clerk would find it taken at each try.
TEST_F(SharingTest, AReadHoldLetsAWaitingClerkIn) {
  auto f = created(company_layout());
  for (int i = 0; i < 20; ++i) add_company(*f, "C" + std::to_string(100 + i));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  ReadHold hold({f.get()});
  pid_t clerk = ::fork();
  if (clerk == 0) {
    close_all_files();
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    set_lock_wait_times(5'000, 5'000);
    int r = 1;
    try {
      auto g = block(company_layout());
      if (open_file(*g) == 0) {
        clear_record(*g);
        put_string(*g, 0, 30, "BIRCH");
        r = add_record(*g) == 0 ? 0 : 2;
      }
    } catch (const RunError& e) {
      r = 100 + (e.code % 100);
    }
    close_all_files();
    ::_exit(r);
  }
  ASSERT_EQ(::write(ready[1], "g", 1), 1);
  int status = -1, reads = 0;
  // The reader's walk: a record, a pause point, over and over, for as long
  // as the clerk runs (or 20 seconds).
  for (int i = 0; ::waitpid(clerk, &status, WNOHANG) == 0 && i < 2'000'000; ++i) {
    ASSERT_EQ(get_record(*f, uint32_t(1 + i % 20)), 0);
    hold.pause_point();
    ++reads;
    if (i % 64 == 0) ::usleep(10);
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the clerk did not finish while the reader read";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "132: its wait for the lock gave up";
  EXPECT_GT(reads, 0);
  EXPECT_EQ(record_count_of(*f, 0), 21u);
  for (int fd : ready) ::close(fd);
}

// A note of a clerk that waits but never takes its lock (it waits for
// another file as well, or a killed clerk's pid now belongs to another
// process) is yielded to once; the reader then keeps its lock across its
// statements again instead of letting go at every pause point.
TEST_F(SharingTest, AReadHoldYieldsToAStaleNoteOnce) {
  auto f = created(company_layout());
  for (int i = 0; i < 20; ++i) add_company(*f, "C" + std::to_string(100 + i));
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t noter = ::fork();
  if (noter == 0) {
    ChangeCounter::of(path("COMPANY.DAT")).note_waiting();
    char c = 0;
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  struct CountsLocks : FileSystemCalls {
    int fcntl(int fd, int cmd, struct flock* lock) override {
      if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW) ++calls;
      return FileSystemCalls::fcntl(fd, cmd, lock);
    }
    int calls = 0;
  } counts;
  FileSystemCalls* before = set_file_system_calls(&counts);
  {
    ReadHold hold({f.get()});
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(get_record(*f, uint32_t(1 + i % 20)), 0);
      hold.pause_point();
    }
  }
  set_file_system_calls(before);
  // Taken, let go and taken again for the note, let go at the end, and a
  // few times more when the 20 ms of a hold ran out; not twice a record.
  EXPECT_LT(counts.calls, 40);
  ASSERT_EQ(::write(done[1], &c, 1), 1);
  ::waitpid(noter, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// Two programs adding to the same two files at once, each add to both in
// one action taken in opposite orders: neither waits for the other for
// ever, and every add is there.
TEST_F(SharingTest, ActionsOverTheSameFilesNeitherDeadlockNorLoseAnAdd) {
  {
    auto a = created(company_layout());
    auto b = created(contacts_layout());
  }
  close_all_files();
  constexpr int kAdds = 60;
  auto worker = [this](bool reversed) {
    return [this, reversed] {
      auto a = block(company_layout());
      auto b = block(contacts_layout());
      if (open_file(*a) != 0 || open_file(*b) != 0) return 1;
      for (int i = 0; i < kAdds; ++i) {
        std::vector<FileControlBlock*> order{a.get(), b.get()};
        if (reversed) std::swap(order[0], order[1]);
        ActionLocks locks(order);
        for (FileControlBlock* f : {a.get(), b.get()}) {
          clear_record(*f);
          put_string(*f, 0, 20, std::to_string(::getpid()) + "-" + std::to_string(i));
          if (add_record(*f) != 0) return 2;
        }
      }
      return 0;
    };
  };
  pid_t first = ::fork();
  if (first == 0) {
    close_all_files();
    ::_exit(worker(false)());
  }
  EXPECT_EQ(in_other_program(worker(true)), 0);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto a = block(company_layout());
  auto b = block(contacts_layout());
  ASSERT_EQ(open_file(*a), 0);
  ASSERT_EQ(open_file(*b), 0);
  EXPECT_EQ(a->live_count(), 2u * kAdds);
  EXPECT_EQ(b->live_count(), 2u * kAdds);
  close_all_files();
  expect_sound(company_layout());
  expect_sound(contacts_layout());
}

// Stops the process once its action's journal record is synced (its
// commit point): at the first write after it (none of the writes in place
// made), or at the first sync of another file after it (a checkpoint,
// which an action runs after its writes in place and before it lets go of
// its locks).
class DieAfterCommitPoint : public FileSystemCalls {
 public:
  enum class At { kFirstWrite, kCheckpoint };
  explicit DieAfterCommitPoint(At at) : at_(at) {}
  int fdatasync(int fd) override {
    char link[4096] = {};
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const bool journal = ::readlink(self.c_str(), link, sizeof link - 1) > 0 &&
                         std::string(link).find("ZELVANTOR.JNL") != std::string::npos;
    if (committed_ && !journal && at_ == At::kCheckpoint) ::_exit(0);
    committed_ = committed_ || journal;
    return FileSystemCalls::fdatasync(fd);
  }
  ssize_t pwrite(int fd, const void* buf, size_t len, off_t offset) override {
    if (committed_ && at_ == At::kFirstWrite) ::_exit(0);
    return FileSystemCalls::pwrite(fd, buf, len, offset);
  }

 private:
  const At at_;
  bool committed_ = false;
};

// A clerk killed past its commit point, at one of two moments, while the
// other clerk's caches were filled before: its action is whole for the
// other clerk at its next statement, without a restart, and the other
// clerk's own add goes beside it, not over it.
class KilledClerkTest : public SharingTest {
 protected:
  void expect_action_whole_after_kill(DieAfterCommitPoint::At at) {
    auto f = created(company_layout());
    add_company(*f, "ALDER");
    ASSERT_EQ(get_record(*f, 1), 0);
    in_other_program([&] {
      auto g = block(company_layout());
      if (open_file(*g) != 0) return 1;
      set_journal_checkpoint_bytes(1);  // every action ends with a checkpoint
      static DieAfterCommitPoint dying(at);
      set_file_system_calls(&dying);
      clear_record(*g);
      put_string(*g, 0, 30, "BIRCH");
      add_record(*g);
      return 2;  // not reached
    });
    EXPECT_EQ(record_count_of(*f, 0), 2u);
    add_company(*f, "CEDAR");
    set_key(*f, 0);
    std::vector<std::string> names;
    while (next_record(*f) == 0) names.push_back(get_string(*f, 0, 30));
    EXPECT_EQ(names, (std::vector<std::string>{"ALDER", "BIRCH", "CEDAR"}));
    close_all_files();
    expect_sound(company_layout());
  }
};

// Killed between its commit point and its writes in place: the next
// statement of another clerk finishes its action.
TEST_F(KilledClerkTest, BeforeItsWritesInPlaceHasItsActionFinishedByAnother) {
  expect_action_whole_after_kill(DieAfterCommitPoint::At::kFirstWrite);
}

// Killed after its writes in place, in its checkpoint, before it let go of
// its locks: its change shows all the same.
TEST_F(KilledClerkTest, BeforeItLetGoLeavesNoCacheStale) {
  expect_action_whole_after_kill(DieAfterCommitPoint::At::kCheckpoint);
}

// A note of a killed clerk's record left from before the journal was
// replayed or emptied (another salt) names no record: it is dropped, and
// the record now at its offset, applied long since, is not put in again
// over later changes.
TEST_F(SharingTest, AStaleNoteOfAKilledClerkReplaysNothing) {
  auto f = created(company_layout());
  add_company(*f, "ALDER");
  ASSERT_EQ(get_record(*f, 1), 0);
  put_string(*f, 30, 30, "NEW STREET");
  ASSERT_EQ(put_record(*f), 0);
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const JournalShare share = journal_share(dir_);
  ASSERT_TRUE(share.known());
  *share.applying_at = 16;  // the first record: ALDER's ADD
  *share.applying_salt = 0x5A17 ^ *share.salt;
  *share.applying_pid = uint32_t(gone);
  EXPECT_FALSE(finish_dead_clerks_record(dir_));
  EXPECT_EQ(*share.applying_pid, 0u);
  ASSERT_EQ(get_record(*f, 1), 0);
  EXPECT_EQ(get_string(*f, 30, 30), "NEW STREET");
}

}  // namespace
}  // namespace zv::test
