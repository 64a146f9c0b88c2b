#include "engine/data/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "engine/core/error_state.h"
#include "engine/core/run_error.h"

namespace zv {

ssize_t FileSystemCalls::pread(int fd, void* buf, size_t len, off_t offset) {
  return ::pread(fd, buf, len, offset);
}
ssize_t FileSystemCalls::pwrite(int fd, const void* buf, size_t len, off_t offset) {
  return ::pwrite(fd, buf, len, offset);
}
int FileSystemCalls::fdatasync(int fd) {
  return ::fdatasync(fd);
}
int FileSystemCalls::ftruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}
int FileSystemCalls::fstat(int fd, struct stat* st) {
  return ::fstat(fd, st);
}

namespace {

FileSystemCalls g_system_calls;
FileSystemCalls* g_calls = &g_system_calls;

}  // namespace

FileSystemCalls* set_file_system_calls(FileSystemCalls* calls) {
  FileSystemCalls* old = g_calls == &g_system_calls ? nullptr : g_calls;
  g_calls = calls ? calls : &g_system_calls;
  return old;
}

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dirty_(other.dirty_),
      last_error_(other.last_error_),
      reads_(other.reads_),
      writes_(other.writes_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    dirty_ = other.dirty_;
    last_error_ = other.last_error_;
    reads_ = other.reads_;
    writes_ = other.writes_;
  }
  return *this;
}

DosFile::~DosFile() {
  close();
}

int DosFile::open(const std::string& path, bool read_only) {
  close();
  int fd = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return fail_with(errno);
  struct stat st;
  bool known = g_calls->fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return last_error_ = (known && S_ISDIR(st.st_mode)) ? kDosAccessDenied : kDosFileNotFound;
  }
  fd_ = fd;
  dirty_ = false;
  reads_ = writes_ = 0;
  return 0;
}

int DosFile::create(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail_with(errno);
  fd_ = fd;
  dirty_ = true;
  reads_ = writes_ = 0;
  return 0;
}

DosFile::LockTry DosFile::try_lock(Lock kind) {
  struct flock fl {};
  fl.l_type = short(kind == Lock::kNone ? F_UNLCK : kind == Lock::kShared ? F_RDLCK : F_WRLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return LockTry::kBusy;
    fail_with(errno);
    return LockTry::kFailed;
  }
  return LockTry::kTaken;
}

int DosFile::fail_with(int err) {
  set_dos_error_from_errno(err);
  last_error_ = dos_error_from_errno(err);
  if (last_error_ == 0) last_error_ = kDosAccessDenied;
  return last_error_;
}

void DosFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  dirty_ = false;
}

long DosFile::read_at(uint64_t offset, void* buf, size_t len) {
  ++reads_;
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < len) {
    ssize_t n = g_calls->pread(fd_, p + done, len - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_with(errno);
      return -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return long(done);
}

bool DosFile::write_at(uint64_t offset, const void* buf, size_t len) {
  ++writes_;
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  dirty_ = true;
  while (done < len) {
    ssize_t n = g_calls->pwrite(fd_, p + done, len - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_with(errno);
      return false;
    }
    if (n == 0) {
      last_error_ = kDosAccessDenied;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

long long DosFile::size() {
  struct stat st;
  if (g_calls->fstat(fd_, &st) != 0) {
    fail_with(errno);
    return -1;
  }
  return st.st_size;
}

bool DosFile::truncate(uint64_t length) {
  dirty_ = true;
  while (g_calls->ftruncate(fd_, off_t(length)) != 0) {
    if (errno == EINTR) continue;
    fail_with(errno);
    return false;
  }
  return true;
}

bool g_commit_to_disk = true;

bool DosFile::commit() {
  if (!dirty_ || fd_ < 0) return true;
  if (!g_commit_to_disk) {
    dirty_ = false;
    return true;
  }
  if (g_calls->fdatasync(fd_) != 0) {
    fail_with(errno);
    return false;
  }
  dirty_ = false;
  return true;
}

void file_error(int dos_error, const std::string& path) {
  if (dos_error == 0) dos_error = kDosAccessDenied;
  raise_error(dos_error, path + " :" + std::to_string(dos_error));
}

void sync_folder_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace zv
