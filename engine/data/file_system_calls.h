// The calls through which the data file manager reaches the files of a
// folder: the system's, unless a test puts a layer of its own in between
// (to record every write and sync of a run, to stop the process at a chosen
// write, or to fail an open or a lock).  Each call has the meaning and the
// result of the system call of the same name, errno set on failure.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace zv {

class FileSystemCalls {
 public:
  virtual ~FileSystemCalls() = default;
  // Descriptors.
  virtual int open(const char* path, int flags, mode_t mode = 0);
  virtual int close(int fd);
  // Data.
  virtual ssize_t read(int fd, void* buf, size_t len);
  virtual ssize_t pread(int fd, void* buf, size_t len, off_t offset);
  virtual ssize_t pwrite(int fd, const void* buf, size_t len, off_t offset);
  virtual int fdatasync(int fd);
  virtual int fsync(int fd);
  virtual int ftruncate(int fd, off_t length);
  virtual int fstat(int fd, struct stat* st);
  // Locks: fcntl with a byte-lock command (F_OFD_SETLK, F_OFD_SETLKW,
  // F_OFD_GETLK ...), and flock of a whole file.
  virtual int fcntl(int fd, int cmd, struct flock* lock);
  virtual int flock(int fd, int operation);
  // Names.
  virtual int stat(const char* path, struct stat* st);
  virtual int lstat(const char* path, struct stat* st);
  virtual int unlink(const char* path);
  virtual int rename(const char* from, const char* to);
};

// The layer in use: the system's unless set_file_system_calls put another.
FileSystemCalls& file_system_calls();

// Makes `calls` the layer of every file call of the data file manager
// (nullptr: the system's again) and returns the one it replaces (nullptr
// for the system's).
FileSystemCalls* set_file_system_calls(FileSystemCalls* calls);

// Takes (F_RDLCK, F_WRLCK) or lets go of (F_UNLCK) the OFD lock of byte 0
// of fd through the layer, waiting for it; false when the system refuses.
// The folder's own small files (the lock file's marker, the shared
// counters) are changed by one program at a time under it.
bool lock_first_byte(int fd, short type);

}  // namespace zv
