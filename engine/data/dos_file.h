// One open file of the data file manager (data, key or memo file) over a
// POSIX descriptor.
//
// The record statements think in DOS terms: a failed call has a DOS error
// number (2 file not found, 3 path not found, 4 too many open files, 5 access
// denied ...), reads and writes are positioned, and a commit makes the
// written bytes durable.  This class maps those onto open(2), pread(2),
// pwrite(2), fdatasync(2), ftruncate(2) and fcntl(2) byte locks, every one
// through the layer of file_system_calls.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/file_system_calls.h"

namespace zv {

// DOS error numbers used by the file layer.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyFiles = 4;
inline constexpr int kDosAccessDenied = 5;

// The writes of an action to one file, held back from the file until the
// action commits (journal.h): by page of the file, the one run of bytes the
// action changed in it (two runs of a page are joined by the file's bytes
// between them); reads take the rest from the file.
inline constexpr size_t kOverlayPage = 4096;
struct FileOverlay {
  struct Page {
    std::unique_ptr<uint8_t[]> bytes;  // kOverlayPage bytes, of which [lo, hi) hold the file's
    uint32_t lo = 0, hi = 0;           // the changed bytes [lo, hi); empty when lo == hi
  };
  std::map<uint64_t, Page> pages;  // by page number
  uint64_t disk_length = 0;        // the file's length when the overlay began
  uint64_t cut = 0;                // bytes of the file kept: the least length it was cut to
  uint64_t length = 0;             // the file's length as the action leaves it
  bool changed() const;
  // The changed bytes in file order: (offset, bytes, length).
  struct Span {
    uint64_t offset;
    const uint8_t* bytes;
    size_t len;
  };
  std::vector<Span> spans() const;
};

class DosFile {
 public:
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();

  // Opens an existing file for reading and writing (or, with read_only, for
  // reading only).  Returns 0 or the DOS error.
  int open(const std::string& path, bool read_only = false);
  // Creates (or truncates) a file for reading and writing.  Returns 0 or the
  // DOS error.
  int create(const std::string& path);
  // Creates a temporary file of our own (NAME.K01.NEW): whatever stands
  // under the name (a killed run's leftover, or a link planted there) is
  // removed first, never written through, and the file is then made
  // exclusively (O_EXCL, O_NOFOLLOW).  Returns 0 or the DOS error.
  int create_new(const std::string& path);
  // Opens a file of the folder's own that others share (the journal), or
  // makes it when missing (`made` tells which), never through a link
  // planted under its name (O_NOFOLLOW), never truncating it.  Returns 0 or
  // the DOS error.
  int open_shared_own(const std::string& path, bool* made);
  // The lock of byte 0 of the file, an open-file-description byte lock
  // (file_locks.h), tried without waiting: kTaken (for kNone: let go),
  // kBusy while another open file holds a lock in the way, kFailed with
  // last_error() set.
  enum class Lock { kNone, kShared, kExclusive };
  enum class LockTry { kTaken, kBusy, kFailed };
  LockTry try_lock(Lock kind);
  void close();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Works on a descriptor opened elsewhere, until release() gives it back
  // unclosed.
  void adopt(int fd) {
    close();
    fd_ = fd;
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Positioned read: the number of bytes read (short at the end of the
  // file), or -1 with last_error() set.
  long read_at(uint64_t offset, void* buf, size_t len);
  // Positioned write of all bytes.  False with last_error() set when the
  // write failed or wrote less (DOS error 5 then).
  bool write_at(uint64_t offset, const void* buf, size_t len);
  // Size of the file, or -1 with last_error() set.
  long long size();
  // Cuts the file (or extends it with zeros) to `length` bytes.  False with
  // last_error() set on failure.
  bool truncate(uint64_t length);
  // Writes the file's data to disk if anything was written since the last
  // commit.  False with last_error() set on failure.
  bool commit();
  bool dirty() const { return dirty_; }
  // Calls of read_at and write_at since the file was opened.
  uint64_t reads() const { return reads_; }
  uint64_t writes() const { return writes_; }

  int last_error() const { return last_error_; }

  // The overlay of an action (journal.h).  While it is on, write_at and
  // truncate change only the overlay, read_at and size see the file through
  // it, and commit does nothing: the action's journal record makes the
  // writes durable.  apply_overlay writes the changed bytes in place
  // (unsynced) and ends the overlay; discard_overlay ends it, the file as
  // it was.  The bytes of the file's first page, where the files keep
  // their headers, are written last, so that a header never counts what a
  // failed write left out.  A bulk import uses an overlay without a
  // journal, to gather a batch's writes: its bytes are then left for
  // commit to sync.
  enum class Applied { kJournaled, kToCommit };
  void begin_overlay();
  bool in_overlay() const { return overlay_ != nullptr; }
  const FileOverlay* overlay() const { return overlay_.get(); }
  bool apply_overlay(Applied how = Applied::kJournaled);
  void discard_overlay() { overlay_.reset(); }
  // fdatasync whatever was written (an overlay aside); false with
  // last_error() set on failure.
  bool sync();

 private:
  int fail_with(int err);                         // a POSIX errno
  int fail_on(const std::string& path, int err);  // fail_with, naming the file
  int fail_as(int dos_error);                     // a DOS error of our own
  int succeeded();                                // 0
  long read_disk(uint64_t offset, void* buf, size_t len);
  bool write_disk(uint64_t offset, const void* buf, size_t len);
  bool truncate_disk(uint64_t length);
  long read_base(uint64_t offset, uint8_t* buf, size_t len);
  long read_overlay(uint64_t offset, uint8_t* buf, size_t len);
  bool write_overlay(uint64_t offset, const uint8_t* buf, size_t len);
  int fd_ = -1;
  bool dirty_ = false;
  int last_error_ = 0;
  uint64_t reads_ = 0, writes_ = 0;
  std::unique_ptr<FileOverlay> overlay_;
};

// Whether DosFile::commit() makes the written bytes durable.  Always true in
// the programs; only the data benchmark sets it false, to time the
// statements without the disk.
extern bool g_commit_to_disk;

// A failed seek, read or write on a file of the data file manager: raises
// the DOS error with the file's path followed by " :" and the error number.
[[noreturn]] void file_error(int dos_error, const std::string& path);

// Makes a new directory entry durable: syncs the folder that holds path.
void sync_folder_of(const std::string& path);

}  // namespace zv
