// The byte locks through which several programs share the files of one
// folder, and the visible, bounded wait for them.
//
// Each data file has one lock: byte 0 of the data file, taken as an
// open-file-description lock (fcntl F_OFD_SETLK).  It covers the data file
// and its key and memo files.  A statement takes it shared to read and
// exclusive to change, for that statement only, or an action takes the
// exclusive locks of all its files for the whole action (ActionLocks
// below).  Nothing is held while the program waits for a key.  An OFD lock
// goes with the open file description, so a killed program loses its locks
// with its descriptors, and every party (the programs and the tools) takes
// the same kind: OFD byte locks and flock() do not exclude each other.
//
// A lock that cannot be had at once is waited for: after kLockNoticeMs the
// wait shows who holds the file ("Waiting for USER (pid N)...", through the
// wait hooks below), Ctrl-Break gives up, and after kLockLimitMs the
// statement gives up; either way it raises error 32 (FILE IS ALREADY
// LOCKED) before it has changed a byte, and the record statements return
// that code.
//
// Taking a file's lock is also when its caches are checked: a statement
// compares the file's change counter (change_counters.h) with the one its
// caches were filled under and drops them, header included, when another
// program has changed the file since.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/data/dos_file.h"

namespace zv {

class ChangeCounter;
struct FileControlBlock;

// Whether the statements take the byte locks and check the change counters.
// Always true in the programs; only the data benchmark sets it false, to
// time a clerk's statements against those of a program alone on its
// folder.
extern bool g_share_files;

inline constexpr int kLockNoticeMs = 500;
inline constexpr int kLockLimitMs = 30'000;

// The times of the wait, for tests (0: the defaults above).
void set_lock_wait_times(int notice_ms, int limit_ms);

// What the waiting program shows.  show(text) is called once a wait has
// lasted the notice time, with the text "Waiting for HOLDER (pid N)...";
// gave_up() is polled while it waits and says whether the user asked to
// stop waiting (Ctrl-Break); hide() ends what show began.  Unset: the text
// goes to standard error, and only the time limit ends the wait.
struct LockWaitHooks {
  std::function<void(const std::string& text)> show;
  std::function<bool()> gave_up;
  std::function<void()> hide;
};
void set_lock_wait_hooks(LockWaitHooks hooks);

// A Ctrl-Break gives up more than the one statement it ended: what the
// program was doing for the user (a list's page fill, a form's checks) is
// many statements, and each would wait again.  From a wait given up until
// resume_lock_waits() (the key wait calls it when the user presses a key;
// set_lock_wait_hooks too), a lock that cannot be had at once raises 32
// without waiting.
void resume_lock_waits();

// Takes (or with kNone, releases) the lock of byte 0 of `file`, waiting as
// above; raises 32 with `path` when the wait ends without it.  With
// `waits`, the file's change counter, a wait for the exclusive lock is
// noted there for long readers to see (ReadHold).
void lock_file_waiting(DosFile& file, DosFile::Lock kind, const std::string& path,
                       ChangeCounter* waits = nullptr);

// Who holds a lock that conflicts with `kind` on the file open as `fd`, as
// the wait shows it: the user of another program ("anna (pid 4242)"), or a
// tool with its command ("tbxutil export (pid 4242)").  Empty when no
// holder can be told.
std::string lock_holder(int fd, DosFile::Lock kind);
// The name of process `pid` as lock_holder gives it, without "(pid N)".
std::string process_label(pid_t pid);

// Holds f's lock for one statement: shared or exclusive.  Inside an action
// (or another statement's lock) of the file it counts one more use; an
// exclusive lock asked for under a shared one is a programming fault
// (internal error 1030).  A reader's file (opened read-only by a tool that
// holds its shared lock for its whole view) is left alone.  On taking the
// lock, stale caches are dropped; the exclusive holder bumps the file's
// change counter when it lets go if the statement wrote anything.
class StatementLock {
 public:
  StatementLock(FileControlBlock& f, DosFile::Lock kind);
  ~StatementLock();
  StatementLock(const StatementLock&) = delete;
  StatementLock& operator=(const StatementLock&) = delete;

 private:
  FileControlBlock* f_ = nullptr;
};

// The exclusive locks of every file of an action, taken in one fixed order
// (by the files' paths) so that two actions never wait for each other, and
// held until the scope ends.  Files that are not open are opened first.
// A file closed while it held its lock (the descriptor took the lock with
// it): the count of this process's locks follows.
void forget_lock_of(FileControlBlock& f);

class ActionLocks {
 public:
  explicit ActionLocks(std::vector<FileControlBlock*> files);
  ActionLocks(std::initializer_list<FileControlBlock*> files)
      : ActionLocks(std::vector<FileControlBlock*>(files)) {}
  ~ActionLocks();
  ActionLocks(const ActionLocks&) = delete;
  ActionLocks& operator=(const ActionLocks&) = delete;

 private:
  std::vector<FileControlBlock*> held_;
};

// The shared locks of a long reader (a report's walk of the sales, a
// listing's of its file), held across its statements, which then take no
// lock of their own: a lock and its release cost more than most reads.
// Taken in the order ActionLocks uses, at construction and again at
// pause_point after they were let go.  So that other clerks' changes wait
// little, pause_point (which the reader calls between two records) lets
// go of them once they have been held kReadHoldMs, and at once when a
// clerk waits to change one of the files (its change counter says so); it
// then gives that clerk up to kReadYieldMs to take its lock before it takes
// them again (a clerk that has not taken it by then is not waited for again
// by this hold).  Nothing is held while the program waits for a key
// (let_go_of_read_holds, which the key wait calls).
inline constexpr int kReadHoldMs = 20;
inline constexpr int kReadYieldMs = 50;

class ReadHold {
 public:
  explicit ReadHold(std::vector<FileControlBlock*> files);
  ~ReadHold();
  ReadHold(const ReadHold&) = delete;
  ReadHold& operator=(const ReadHold&) = delete;
  void pause_point();
  void let_go();

 private:
  void take();
  std::vector<FileControlBlock*> files_, held_;
  uint64_t since_ms_ = 0;
  uint32_t passed_ = 0;  // a waiting clerk's pid that is not waited for again
};

// Lets go of every ReadHold's locks; each takes them again at its next
// pause point.
void let_go_of_read_holds();

// The record of a file as it was read, to tell later whether another
// program changed it: its number, its data as read and its memo's checksum.
struct RecordImage {
  uint32_t number = 0;  // 0: no current record
  std::vector<uint8_t> data;
  uint16_t memo_crc = 0;
};
// The current record of f as it was last read (or written).
RecordImage record_image(const FileControlBlock& f);
// Compares `as_read` with the record's copy on the disk, leaving the
// buffers of f as they are.  Call it under the file's exclusive lock
// (ActionLocks) before the PUT or DELETE it guards, so that a change another
// program made meanwhile is never written over.
enum class RecordOnDisk { kSame, kChanged, kDeleted };
RecordOnDisk record_on_disk(FileControlBlock& f, const RecordImage& as_read);

}  // namespace zv
