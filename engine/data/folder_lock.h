// Who may change the files of a data folder, and when.
//
// One program at a time writes a folder.  The first OPEN for writing of a
// data file takes an exclusive lock (flock) on the folder's lock file,
// ZELVANTOR.LCK, made when missing, and keeps it until the last file of that
// folder opened by this process is closed.  A second program, or a tool that
// writes, finds the lock taken and its OPEN fails with access denied (DOS
// error 5, extended error 32: a sharing violation) before it has changed a
// byte.
//
// Readers (the tools that only read) take no folder lock.  They open the
// files read-only and hold a shared lock on each data file while it is open;
// the writer holds the data file's lock exclusively only while a statement
// changes the file (ChangeLock below).  So a change waits for the reader that
// is reading, and a reader sees whole statements only.  A copy of file
// contents (a node or block cache) kept by an open file is valid for as long
// as that file stays open: in the writer, no other writer can exist while it
// holds the folder; in a reader, its shared lock keeps the writer out.
//
// The lock file is also the folder's "left open" marker, which tells whether
// the last run on the folder closed its files.  Its contents, text:
//   (empty)            the last holder closed every file it had opened
//   "OPEN pid\n"       written and synced when a holder takes the lock,
//                      before its first change; removed (the file truncated
//                      and synced) only after its last file is closed.
// A holder that finds the marker set when it takes the lock knows that the
// previous one ended without closing (killed, crashed, a power cut), and
// that its files may need repair.  No data, key or memo file holds any of
// this, so their bytes stay as other readers of the format expect.
#pragma once

#include <string>

namespace zv {

struct FileControlBlock;

inline constexpr const char* kFolderLockName = "ZELVANTOR.LCK";

// The folder of a data file's full path ("/a/b/SALES.DAT" -> "/a/b").
std::string folder_of(const std::string& data_path);

// Takes (or, when this process holds it already, counts one more user of)
// the lock of the folder that holds data_path.  Returns 0, or a DOS error:
// 5 with extended error 32 when another program holds the folder.
int acquire_folder(const std::string& data_path);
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

// Holds a data file's lock exclusively for the statement that changes it;
// waits while a reader holds it.  Nested locks of one file count, and only
// the outermost one unlocks.  A file opened read-only cannot be changed:
// the constructor raises access denied with the file's path.
class ChangeLock {
 public:
  explicit ChangeLock(FileControlBlock& f);
  ~ChangeLock();
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

 private:
  FileControlBlock& f_;
  int unwinding_;  // exceptions in flight when the change began
};

}  // namespace zv
