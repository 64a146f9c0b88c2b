#include "engine/data/folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <map>
#include <set>

#include "engine/core/error_state.h"
#include "engine/core/run_error.h"
#include "engine/data/dos_file.h"
#include "engine/data/file_control_block.h"
#include "engine/data/journal.h"
#include "engine/data/network_folder.h"

namespace zv {

namespace {

struct HeldFolder {
  int fd = -1;
  int users = 0;
  bool left_open = false;
  bool exclusive = false;  // the gate is held exclusive
  bool alone = false;      // a mount that cannot share (network_folder.h)
  bool cut_off = false;    // a change failed half way: the marker stays at release
  pid_t pid = 0;           // the process that took the lock
};

FolderGate g_gate = FolderGate::kShared;
std::string g_refusal;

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
    file_system_calls().close(it->second.fd);
    it = folders.erase(it);
  }
  return folders;
}

std::string lock_path(const std::string& folder) {
  return (folder == "/" ? folder : folder + "/") + kFolderLockName;
}

// Takes the gate: exclusive when no other program holds it (the first
// clerk, or a tool that needs the folder alone), else shared for a clerk.
// A reader's probe holds the gate for a moment, and a clerk's start-up
// repair for a while; a program starting meanwhile tries again for a short
// time rather than take the folder for busy.  0, or the errno.
int take_gate(int fd, FolderGate gate, bool& exclusive) {
  const int attempts = gate == FolderGate::kExclusive ? 5 : 200;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (file_system_calls().flock(fd, LOCK_EX | LOCK_NB) == 0) {
      exclusive = true;
      return 0;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (gate == FolderGate::kShared && file_system_calls().flock(fd, LOCK_SH | LOCK_NB) == 0) {
      exclusive = false;
      return 0;
    }
    ::usleep(10'000);
  }
  return EAGAIN;
}

std::string read_marker(int fd) {
  std::string text;
  char buf[4096];
  for (off_t at = 0;;) {
    ssize_t n = file_system_calls().pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, size_t(n));
    at += n;
    if (text.size() > 1 << 20) break;
  }
  return text;
}

bool write_marker(int fd, const std::string& text) {
  if (file_system_calls().ftruncate(fd, 0) != 0) return false;
  if (!text.empty() &&
      file_system_calls().pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
    return false;
  return file_system_calls().fdatasync(fd) == 0;
}

std::string own_line() {
  return "OPEN " + std::to_string(::getpid()) + "\n";
}

// The marker without this process's line (or, with `only_self`, this
// line alone, the others dropped), rewritten under the marker's lock.
bool change_marker(int fd, bool add, bool only_others_dropped = false) {
  if (!lock_first_byte(fd, F_WRLCK)) return false;
  std::string text = only_others_dropped ? std::string() : read_marker(fd);
  const std::string line = own_line();
  for (size_t at = 0; (at = text.find(line, at)) != std::string::npos;) {
    if (at == 0 || text[at - 1] == '\n')
      text.erase(at, line.size());
    else
      at += line.size();
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (add) text += line;
  const bool ok = write_marker(fd, text);
  lock_first_byte(fd, F_UNLCK);
  return ok;
}

}  // namespace

std::string folder_sharing_refusal() {
  return g_refusal;
}

void set_folder_gate(FolderGate gate) {
  g_gate = gate;
}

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
  const bool existed = file_system_calls().stat(path.c_str(), &st) == 0;
  int fd = file_system_calls().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    int err = errno;
    set_dos_error_from_errno(err);
    set_failed_path(path);
    int dos = dos_error_from_errno(err);
    return dos ? dos : kDosAccessDenied;
  }
  HeldFolder h;
  // A network mount whose locks stay on this machine: one clerk at a time.
  g_refusal = g_gate == FolderGate::kShared ? shared_writing_refusal(folder) : std::string();
  h.alone = !g_refusal.empty();
  if (int err = take_gate(fd, h.alone ? FolderGate::kExclusive : g_gate, h.exclusive)) {
    file_system_calls().close(fd);
    set_dos_error_from_errno(err == EWOULDBLOCK ? EAGAIN : err,
                             err == EWOULDBLOCK || err == EAGAIN);
    return kDosAccessDenied;
  }
  h.fd = fd;
  h.users = 1;
  // Lines left while no other program holds the gate: an earlier run ended
  // without closing its files.
  h.left_open = h.exclusive && file_system_calls().fstat(fd, &st) == 0 && st.st_size > 0;
  if (cut_off_folders().count(folder)) {
    h.left_open = false;
    h.cut_off = true;
  }
  h.pid = ::getpid();
  if (!change_marker(fd, true)) {
    int err = errno;
    file_system_calls().close(fd);
    set_dos_error_from_errno(err);
    set_failed_path(path);
    return kDosAccessDenied;
  }
  if (!existed) sync_folder_of(path);
  // What the last run committed but did not see written goes in before any
  // file is opened; only while no other clerk works on the folder (a
  // clerk that dies beside others has its record replayed by them,
  // file_locks.h).
  if (h.exclusive && !recover_journal(folder)) {
    // The error names the file whose call failed, else the journal.
    const int err = errno;
    std::string failed = last_failed_path();
    if (failed.empty()) failed = (folder == "/" ? folder : folder + "/") + kJournalName;
    set_dos_error_from_errno(err);
    set_failed_path(failed);
    file_system_calls().close(fd);
    return kDosAccessDenied;
  }
  // The replay has finished whatever a killed clerk left half applied.
  if (h.exclusive) forget_dead_clerks_record(folder);
  // A clerk that found the folder closed lets the others in at once; one
  // that found it left open keeps them out until its check is done.
  if (h.exclusive && !h.left_open && g_gate == FolderGate::kShared && !h.alone) {
    file_system_calls().flock(fd, LOCK_SH);
    h.exclusive = false;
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
  // A record a killed clerk left unapplied goes in before the checkpoint.
  try {
    finish_dead_clerks_record(it->first);
  } catch (const RunError&) {
  }
  // The last clerk (the gate can be had exclusive) removes the journal.
  const bool last =
      it->second.exclusive || file_system_calls().flock(it->second.fd, LOCK_EX | LOCK_NB) == 0;
  const bool synced = close_journal(it->first, last);
  if (!it->second.left_open && !it->second.cut_off && synced) change_marker(it->second.fd, false);
  file_system_calls().flock(it->second.fd, LOCK_UN);
  file_system_calls().close(it->second.fd);
  held().erase(it);
}

bool folder_left_open(const std::string& data_path) {
  auto it = held().find(folder_of(data_path));
  return it != held().end() && it->second.left_open;
}

void folder_checked(const std::string& data_path) {
  auto it = held().find(folder_of(data_path));
  if (it == held().end()) return;
  HeldFolder& h = it->second;
  h.cut_off = false;
  cut_off_folders().erase(it->first);
  if (!h.left_open) return;
  h.left_open = false;
  // The runs that ended without closing are dealt with: their lines go.
  change_marker(h.fd, true, true);
  if (h.exclusive && g_gate == FolderGate::kShared && !h.alone) {
    file_system_calls().flock(h.fd, LOCK_SH);
    h.exclusive = false;
  }
}

FolderState probe_folder(const std::string& folder) {
  int fd = file_system_calls().open(lock_path(folder).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FolderState::kNeverOpened;
  FolderState state = FolderState::kInUse;
  if (file_system_calls().flock(fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat st;
    state = file_system_calls().fstat(fd, &st) == 0 && st.st_size > 0 ? FolderState::kLeftOpen
                                                                      : FolderState::kClosed;
    file_system_calls().flock(fd, LOCK_UN);
  }
  file_system_calls().close(fd);
  return state;
}

std::string folder_holders(const std::string& folder) {
  int fd = file_system_calls().open(lock_path(folder).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const std::string text = read_marker(fd);
  file_system_calls().close(fd);
  std::string names;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("OPEN ", 0) != 0) continue;
    const long pid = std::strtol(line.c_str() + 5, nullptr, 10);
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) continue;
    if (!names.empty()) names += ", ";
    names += process_label(pid_t(pid)) + " (pid " + std::to_string(pid) + ")";
  }
  return names;
}

namespace {

FileControlBlock& writable(FileControlBlock& f) {
  if (f.read_only) raise_error(kDosAccessDenied, f.path);
  return f;
}

}  // namespace

void folder_change_cut_off(const std::string& data_path) {
  auto it = held().find(folder_of(data_path));
  if (it == held().end()) return;
  it->second.cut_off = true;
  cut_off_folders().insert(it->first);
}

ChangeLock::ChangeLock(FileControlBlock& f)
    : lock_(writable(f), DosFile::Lock::kExclusive),
      path_(f.path),
      unwinding_(std::uncaught_exceptions()) {}

ChangeLock::~ChangeLock() {
  // Left by an error (a full disk, damage met half way): whatever the
  // change wrote is not known to be whole.
  if (std::uncaught_exceptions() > unwinding_) folder_change_cut_off(path_);
}

}  // namespace zv
