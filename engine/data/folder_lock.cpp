#include "engine/data/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <map>
#include <set>

#include "engine/core/error_state.h"
#include "engine/core/run_error.h"
#include "engine/data/dos_file.h"
#include "engine/data/file_control_block.h"
#include "engine/data/journal.h"

namespace zv {

namespace {

struct HeldFolder {
  int fd = -1;
  int users = 0;
  bool left_open = false;
  bool cut_off = false;  // a change failed half way: the marker stays at release
  pid_t pid = 0;         // the process that took the lock
};

// The folders whose marker this process left set after a change it cut
// off: the next start of another program checks them.  This process, which
// goes on only in tests, takes them again as it left them.
std::set<std::string>& cut_off_folders() {
  static std::set<std::string> folders;
  return folders;
}

// The folders this process holds.  A child made by fork() inherits the
// table but not the right to the folders: it is another program.
std::map<std::string, HeldFolder>& held() {
  static std::map<std::string, HeldFolder> folders;
  const pid_t self = ::getpid();
  for (auto it = folders.begin(); it != folders.end();) {
    if (it->second.pid == self) {
      ++it;
      continue;
    }
    ::close(it->second.fd);
    it = folders.erase(it);
  }
  return folders;
}

std::string lock_path(const std::string& folder) {
  return (folder == "/" ? folder : folder + "/") + kFolderLockName;
}

// A reader's probe takes the lock shared for a moment; a program starting in
// that moment waits for it rather than taking the folder for busy.
bool lock_exclusive_soon(int fd) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    ::usleep(10'000);
  }
  return false;
}

bool write_marker(int fd, const std::string& text) {
  if (::ftruncate(fd, 0) != 0) return false;
  if (!text.empty() && ::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
    return false;
  return ::fdatasync(fd) == 0;
}

}  // namespace

std::string folder_of(const std::string& data_path) {
  auto slash = data_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return data_path.substr(0, slash);
}

int acquire_folder(const std::string& data_path) {
  std::string folder = folder_of(data_path);
  auto it = held().find(folder);
  if (it != held().end()) {
    ++it->second.users;
    return 0;
  }
  std::string path = lock_path(folder);
  struct stat st;
  const bool existed = ::stat(path.c_str(), &st) == 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    set_dos_error_from_errno(err);
    set_failed_path(path);
    int dos = dos_error_from_errno(err);
    return dos ? dos : kDosAccessDenied;
  }
  if (!lock_exclusive_soon(fd)) {
    ::close(fd);
    set_dos_error_from_errno(EAGAIN, true);
    return kDosAccessDenied;
  }
  HeldFolder h;
  h.fd = fd;
  h.users = 1;
  h.left_open = ::fstat(fd, &st) == 0 && st.st_size > 0;
  if (cut_off_folders().count(folder)) {
    h.left_open = false;
    h.cut_off = true;
  }
  h.pid = ::getpid();
  if (!write_marker(fd, "OPEN " + std::to_string(::getpid()) + "\n")) {
    int err = errno;
    ::close(fd);
    set_dos_error_from_errno(err);
    set_failed_path(path);
    return kDosAccessDenied;
  }
  if (!existed) sync_folder_of(path);
  // What the last run committed but did not see written goes in before any
  // file is opened.
  if (!recover_journal(folder)) {
    set_dos_error_from_errno(errno);
    ::close(fd);
    return kDosAccessDenied;
  }
  held()[folder] = h;
  return 0;
}

void release_folder(const std::string& data_path) {
  auto it = held().find(folder_of(data_path));
  if (it == held().end()) return;
  if (--it->second.users > 0) return;
  // Every file of the folder is closed and the journal's checkpoint has
  // synced every change: the run closed cleanly, unless the files it found
  // left open are still to be checked, a change was cut off, or an action
  // could not be written.
  const bool synced = close_journal(it->first);
  if (!it->second.left_open && !it->second.cut_off && synced) write_marker(it->second.fd, "");
  ::flock(it->second.fd, LOCK_UN);
  ::close(it->second.fd);
  held().erase(it);
}

bool folder_left_open(const std::string& data_path) {
  auto it = held().find(folder_of(data_path));
  return it != held().end() && it->second.left_open;
}

void folder_checked(const std::string& data_path) {
  auto it = held().find(folder_of(data_path));
  if (it == held().end()) return;
  it->second.left_open = false;
  it->second.cut_off = false;
  cut_off_folders().erase(it->first);
}

FolderState probe_folder(const std::string& folder) {
  int fd = ::open(lock_path(folder).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FolderState::kNeverOpened;
  FolderState state = FolderState::kInUse;
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    struct stat st;
    state = ::fstat(fd, &st) == 0 && st.st_size > 0 ? FolderState::kLeftOpen : FolderState::kClosed;
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return state;
}

void folder_change_cut_off(const std::string& data_path) {
  auto it = held().find(folder_of(data_path));
  if (it == held().end()) return;
  it->second.cut_off = true;
  cut_off_folders().insert(it->first);
}

ChangeLock::ChangeLock(FileControlBlock& f) : f_(f), unwinding_(std::uncaught_exceptions()) {
  if (f.read_only) raise_error(kDosAccessDenied, f.path);
  if (f.change_locks++ == 0 && !f.data.lock(DosFile::Lock::kExclusive)) {
    f.change_locks = 0;
    file_error(f.data.last_error(), f.path);
  }
}

ChangeLock::~ChangeLock() {
  // Left by an error (a full disk, damage met half way): whatever the
  // change wrote is not known to be whole.
  if (std::uncaught_exceptions() > unwinding_) folder_change_cut_off(f_.path);
  // A file closed inside the statement has dropped its locks already.
  if (f_.change_locks > 0 && --f_.change_locks == 0 && f_.data.is_open())
    f_.data.lock(DosFile::Lock::kNone);
}

}  // namespace zv
