// The change counters of a folder's files, shared by every program that
// works on the folder: a process's caches of a file are good only while the
// file's counter is the one they were filled under.
//
// They live in ZELVANTOR.SHM beside the data files, mapped shared into each
// program; no file of the format holds any of it.  The same file keeps what
// the clerks must know of the folder's journal (journal.h) between them.
// Layout (little-endian, 2048 bytes):
//
//   offset  size  field
//   0       8     signature "ZVSHM02\0"
//   8       4     number of slots in use (0..kCounterSlots)
//   12      4     pid of the clerk applying a journal record now (0: none);
//                 set once the record is synced, cleared once its writes
//                 are in place, both under the journal's lock
//   16      8     offset of that record in the journal
//   24      4     the journal's salt when `end` was set
//   28      4     the salt of that record (a note from before the journal
//                 was emptied or replayed names no record)
//   32      8     where the journal's last whole record ends (0: unknown)
//   40      24    reserved, 0
//   64 + 32 x i   slot i (i < 62):
//     +0    16    the data file's name within the folder, NUL-padded
//     +16   8     change counter: bumped by every statement or action that
//                 changed the file, under the file's exclusive lock
//     +24   4     pid of the program that bumped it last
//     +28   4     pid of a clerk waiting to change the file (0: none), so
//                 that a long reader lets go of it (file_locks.h, ReadHold)
//
// A slot is added under an exclusive OFD lock of byte 0 of ZELVANTOR.SHM;
// counters are read and bumped atomically.  None of it needs to be durable:
// a counter only has to differ from the one a running program saw, after a
// restart every cache starts empty, and the start-up replays the journal
// whole.  A file without a counter (the shared file cannot be made, or it is
// full) counts as changed at every statement: its caches are dropped each
// time, which is slow but right.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

inline constexpr const char* kCounterFileName = "ZELVANTOR.SHM";
inline constexpr int kCounterSlots = 62;
inline constexpr size_t kCounterFileSize = 64 + 32 * kCounterSlots;

class ChangeCounter {
 public:
  ChangeCounter() = default;
  // The counter of the data file at data_path, its slot added when missing.
  // read_only: the shared file is neither made nor changed.
  static ChangeCounter of(const std::string& data_path, bool read_only = false);

  bool known() const { return word_ != nullptr; }
  // The counter now; a file without a counter gives a new value each time.
  uint64_t value() const;
  // Counts one change (by this process) and returns the new value.
  uint64_t bump();

  // While this process waits for the file's exclusive lock it notes so
  // (again at every try, as another waiting clerk may have put its own pid
  // over it), and takes the note back when the wait ends.
  void note_waiting();
  void done_waiting();
  // The pid of another program, still running, that waits to change the
  // file; 0 when none.
  uint32_t waiting_clerk() const;

 private:
  uint64_t* word_ = nullptr;
  uint32_t* pid_ = nullptr;
  uint32_t* waiting_ = nullptr;
};

// What the clerks of a folder share of its journal: each a word of the
// mapping of ZELVANTOR.SHM (see the table above), or all null when there is
// none.  Read and written atomically.
struct JournalShare {
  uint32_t* applying_pid = nullptr;
  uint64_t* applying_at = nullptr;
  uint32_t* applying_salt = nullptr;
  uint32_t* salt = nullptr;
  uint64_t* end = nullptr;
  bool known() const { return applying_pid != nullptr; }
};
JournalShare journal_share(const std::string& folder);

}  // namespace zv
