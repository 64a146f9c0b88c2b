// Who may change the files of a data folder, and when.
//
// The folder's gate is a lock (flock) on its lock file, ZELVANTOR.LCK, made
// when missing, taken at the first OPEN for writing of a data file and kept
// until the last file of that folder opened by this process is closed.
// Clerks (the program) take it shared, so any number of them work on the
// folder at once; import and rebuild take it exclusive (set_folder_gate),
// and so does an earlier version of the program, so neither ever writes
// beside a clerk.  A program that finds the gate taken the other way has
// its OPEN fail with access denied (DOS error 5, extended error 32: a
// sharing violation) before it has changed a byte.
//
// Within the gate the clerks share each file through its byte lock
// (file_locks.h): shared for a statement that reads, exclusive for one that
// changes, held for that statement or action only.  Readers (the tools that
// only read) take no gate: they open the files read-only and take the same
// byte locks shared, for no longer than it takes to read their view.
//
// The lock file is also the folder's "left open" marker, which tells whether
// every run on the folder closed its files.  Its contents, text, one line
// for each program that has the folder open or ended without closing it:
//   "OPEN pid\n"       written and synced when a clerk takes the gate,
//                      before its first change; removed (and the file
//                      synced) only after its last file is closed.
// The lines are rewritten under an OFD lock of byte 0 of the lock file.  A
// program that takes the gate while no other holds it (so it could take it
// exclusive) and finds lines left knows that an earlier one ended without
// closing (killed, crashed, a power cut), and that its files may need
// repair: it keeps the gate exclusive until its start-up check is done
// (folder_checked), so the repair runs only while no other clerk has the
// folder open.  No data, key or memo file holds any of this, so their bytes
// stay as other readers of the format expect.
#pragma once

#include <string>

#include "engine/data/file_locks.h"

namespace zv {

struct FileControlBlock;

inline constexpr const char* kFolderLockName = "ZELVANTOR.LCK";

// The folder of a data file's full path ("/a/b/SALES.DAT" -> "/a/b").
std::string folder_of(const std::string& data_path);

// How this process takes a folder's gate: clerks shared (the default), the
// tools that need the folder to themselves exclusive.
enum class FolderGate { kShared, kExclusive };
void set_folder_gate(FolderGate gate);

// Takes (or, when this process holds it already, counts one more user of)
// the gate of the folder that holds data_path.  Returns 0, or a DOS error:
// 5 with extended error 32 when another program holds the folder.
int acquire_folder(const std::string& data_path);
// Why the last acquire_folder took the folder for one clerk only (a
// network mount whose locks stay on this machine, network_folder.h); empty
// when it may be shared.
std::string folder_sharing_refusal();
// Gives up one use; the last one clears the marker, then unlocks.  A
// folder taken with the marker set keeps it until folder_checked: a run
// that ends (or fails) before its start-up check has repaired the files
// leaves them marked for the next.
void release_folder(const std::string& data_path);
// Whether this process holds the folder of data_path and found the marker
// set when it took it (the previous holder ended without closing its
// files), and the files have not been checked since.
bool folder_left_open(const std::string& data_path);
// The start-up check has repaired the folder's files (folder_repair.h):
// from now on the folder counts as opened cleanly.
void folder_checked(const std::string& data_path);

// A change of a file of the folder was cut off by an error (a full disk,
// damage met half way): the folder keeps its marker when it is released,
// so that the next start checks and repairs it.
void folder_change_cut_off(const std::string& data_path);

// What a reader can tell of a folder without changing a byte.
enum class FolderState {
  kNeverOpened,  // no lock file: no run has written the folder
  kClosed,       // the last run closed its files
  kInUse,        // a program holds the folder now
  kLeftOpen,     // no program holds it, and the last one did not close
};
FolderState probe_folder(const std::string& folder);

// The programs that have the folder open, from its marker, as the lock
// wait names them ("anna (pid 4242), bob (pid 4250)"); empty when none can
// be told.
std::string folder_holders(const std::string& folder);

// Holds a data file's byte lock exclusively for the statement that changes
// it (a StatementLock, file_locks.h).  A file opened read-only cannot be
// changed: the constructor raises access denied with the file's path.  A
// change left by an error marks the folder's change cut off
// (folder_change_cut_off).
class ChangeLock {
 public:
  explicit ChangeLock(FileControlBlock& f);
  ~ChangeLock();
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

 private:
  StatementLock lock_;
  std::string path_;
  int unwinding_;  // exceptions in flight when the change began
};

}  // namespace zv
