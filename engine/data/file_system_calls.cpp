/*
 * Forwards file calls to the system through one replaceable object. Callers fetch it with
 * file_system_calls() at each use, so a layer put in by set_file_system_calls takes effect from
 * the next call, the lock taken by lock_first_byte included.
 */
#include "engine/data/file_system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zv {

int FileSystemCalls::open(const char* path, int flags, mode_t mode) {
  // Without the leading :: the name would mean this method, which would call itself without end.
  return ::open(path, flags, mode);
}
int FileSystemCalls::close(int fd) {
  return ::close(fd);
}
ssize_t FileSystemCalls::read(int fd, void* buf, size_t len) {
  return ::read(fd, buf, len);
}
ssize_t FileSystemCalls::pread(int fd, void* buf, size_t len, off_t offset) {
  return ::pread(fd, buf, len, offset);
}
ssize_t FileSystemCalls::pwrite(int fd, const void* buf, size_t len, off_t offset) {
  return ::pwrite(fd, buf, len, offset);
}
int FileSystemCalls::fdatasync(int fd) {
  return ::fdatasync(fd);
}
int FileSystemCalls::fsync(int fd) {
  return ::fsync(fd);
}
int FileSystemCalls::ftruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}
int FileSystemCalls::fstat(int fd, struct stat* st) {
  return ::fstat(fd, st);
}
int FileSystemCalls::fcntl(int fd, int cmd, struct flock* lock) {
  return ::fcntl(fd, cmd, lock);
}
int FileSystemCalls::flock(int fd, int operation) {
  return ::flock(fd, operation);
}
int FileSystemCalls::stat(const char* path, struct stat* st) {
  return ::stat(path, st);
}
int FileSystemCalls::lstat(const char* path, struct stat* st) {
  return ::lstat(path, st);
}
int FileSystemCalls::unlink(const char* path) {
  return ::unlink(path);
}
int FileSystemCalls::rename(const char* from, const char* to) {
  return std::rename(from, to);
}

namespace {

FileSystemCalls g_system_calls;
FileSystemCalls* g_calls = &g_system_calls;

}  // namespace

FileSystemCalls& file_system_calls() {
  return *g_calls;
}

FileSystemCalls* set_file_system_calls(FileSystemCalls* calls) {
  // The system's layer is reported as nullptr, so passing the result back later restores whichever
  // layer was in use.
  FileSystemCalls* old = g_calls == &g_system_calls ? nullptr : g_calls;
  g_calls = calls ? calls : &g_system_calls;
  return old;
}

bool lock_first_byte(int fd, short type) {
  // The braces zero l_pid, which the OFD commands require: otherwise they fail with EINVAL.
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  // A signal can interrupt the wait, which then starts again; any other failure returns with errno
  // still set for the caller.
  while (file_system_calls().fcntl(fd, F_OFD_SETLKW, &fl) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace zv
