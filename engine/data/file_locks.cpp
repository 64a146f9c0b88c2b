#include "engine/data/file_locks.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/run_error.h"
#include "engine/data/change_counters.h"
#include "engine/data/file_control_block.h"
#include "engine/data/file_system_calls.h"
#include "engine/data/folder_lock.h"
#include "engine/data/journal.h"
#include "engine/data/memo_file.h"
#include "engine/data/record_statements.h"

namespace zv {

bool g_share_files = true;

namespace {

constexpr int kErrLockInside = 1030;

int g_notice_ms = kLockNoticeMs;
int g_limit_ms = kLockLimitMs;
LockWaitHooks g_hooks;
bool g_given_up = false;  // a wait was given up since the user's last key
int g_locks_held = 0;     // the data files' locks this process holds now

uint64_t monotonic_ms() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1'000'000;
}

void sleep_us(long us) {
  struct timespec ts {
    us / 1'000'000, (us % 1'000'000) * 1000
  };
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Whether the fdinfo of a descriptor lists an OFD lock that is in the way
// of `kind` (any lock is in the way of an exclusive one).
bool fdinfo_shows_lock(const std::string& fdinfo, DosFile::Lock kind) {
  std::ifstream in(fdinfo);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("lock:", 0) != 0 || line.find("OFDLCK") == std::string::npos) continue;
    if (kind == DosFile::Lock::kExclusive || line.find("WRITE") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

void set_lock_wait_times(int notice_ms, int limit_ms) {
  g_notice_ms = notice_ms > 0 ? notice_ms : kLockNoticeMs;
  g_limit_ms = limit_ms > 0 ? limit_ms : kLockLimitMs;
}

void set_lock_wait_hooks(LockWaitHooks hooks) {
  g_hooks = std::move(hooks);
  g_given_up = false;
}

void forget_lock_of(FileControlBlock& f) {
  if (f.lock_uses > 0 && g_locks_held > 0) --g_locks_held;
  f.lock_uses = 0;
  f.lock_kind = DosFile::Lock::kNone;
}

void resume_lock_waits() {
  g_given_up = false;
}

std::string process_label(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/cmdline", std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::stringstream parts(cmdline);
  for (std::string a; std::getline(parts, a, '\0');) args.push_back(a);
  std::string program = args.empty() ? std::string() : args[0];
  if (auto slash = program.find_last_of('/'); slash != std::string::npos)
    program = program.substr(slash + 1);
  // A clerk is named by its user; a tool by what it is doing.
  if (program.empty() || program == "zelvantor") {
    struct stat st;
    if (::stat(proc.c_str(), &st) != 0) return "another program";
    char buf[1024];
    struct passwd pw, *found = nullptr;
    if (::getpwuid_r(st.st_uid, &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
    return "user " + std::to_string(st.st_uid);
  }
  if (args.size() > 1 && !args[1].empty() && args[1][0] != '-') program += " " + args[1];
  return program;
}

std::string lock_holder(int fd, DosFile::Lock kind) {
  struct stat want;
  if (file_system_calls().fstat(fd, &want) != 0) return {};
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (!proc) return {};
  std::string found;
  while (found.empty()) {
    struct dirent* e = ::readdir(proc);
    if (!e) break;
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == self) continue;
    const std::string fd_dir = std::string("/proc/") + e->d_name + "/fd";
    DIR* fds = ::opendir(fd_dir.c_str());
    if (!fds) continue;
    while (struct dirent* d = ::readdir(fds)) {
      if (d->d_name[0] == '.') continue;
      struct stat st;
      if (::stat((fd_dir + "/" + d->d_name).c_str(), &st) != 0) continue;
      if (st.st_dev != want.st_dev || st.st_ino != want.st_ino) continue;
      if (fdinfo_shows_lock(std::string("/proc/") + e->d_name + "/fdinfo/" + d->d_name, kind)) {
        found = process_label(pid_t(pid)) + " (pid " + std::to_string(pid) + ")";
        break;
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return found;
}

void lock_file_waiting(DosFile& file, DosFile::Lock kind, const std::string& path,
                       ChangeCounter* waits) {
  DosFile::LockTry got = file.try_lock(kind);
  if (got == DosFile::LockTry::kTaken) return;
  if (got == DosFile::LockTry::kFailed) file_error(file.last_error(), path);
  if (g_given_up) raise_error(kFileAlreadyLocked, path);
  struct Noted {
    ChangeCounter* counter;
    ~Noted() {
      if (counter) counter->done_waiting();
    }
  } noted{kind == DosFile::Lock::kExclusive ? waits : nullptr};
  const uint64_t start = monotonic_ms();
  bool shown = false;
  auto end_wait = [&] {
    if (shown && g_hooks.hide) g_hooks.hide();
    shown = false;
  };
  long pause = 500;
  for (;;) {
    if (noted.counter) noted.counter->note_waiting();
    sleep_us(pause);
    pause = std::min(pause * 2, 20'000L);
    got = file.try_lock(kind);
    if (got == DosFile::LockTry::kTaken) break;
    if (got == DosFile::LockTry::kFailed) {
      end_wait();
      file_error(file.last_error(), path);
    }
    const uint64_t waited = monotonic_ms() - start;
    if (!shown && waited >= uint64_t(g_notice_ms)) {
      std::string holder = lock_holder(file.fd(), kind);
      const std::string text =
          "Waiting for " + (holder.empty() ? std::string("another program") : holder) + "...";
      if (g_hooks.show)
        g_hooks.show(text);
      else
        std::fprintf(stderr, "%s\n", text.c_str());
      shown = true;
    }
    const bool user_gave_up = shown && g_hooks.gave_up && g_hooks.gave_up();
    if (user_gave_up || waited >= uint64_t(g_limit_ms)) {
      end_wait();
      if (user_gave_up) g_given_up = true;
      raise_error(kFileAlreadyLocked, path);
    }
  }
  end_wait();
}

namespace {

// Takes f's lock for one more user.
void hold(FileControlBlock& f, DosFile::Lock kind) {
  if (f.read_only || !f.data.is_open() || !g_share_files) return;
  if (f.lock_uses > 0) {
    if (kind == DosFile::Lock::kExclusive && f.lock_kind != DosFile::Lock::kExclusive)
      raise_error(kErrLockInside, f.path);
    ++f.lock_uses;
    return;
  }
  // A clerk killed while it applied a committed action: its record is
  // finished before anything of the files is read.  The replay takes the
  // locks of the record's files, so it runs holding none: this lock is let
  // go for it and taken again.  Inside other locks (an action's) it is left
  // to ActionLocks, which lets go of all of them.
  const std::string folder = folder_of(f.path);
  for (int round = 0;; ++round) {
    lock_file_waiting(f.data, kind, f.path, &f.changes);
    if (round == 3 || g_locks_held > 0 || !dead_clerks_record_noted(folder)) break;
    f.data.try_lock(DosFile::Lock::kNone);
    finish_dead_clerks_record(folder);
  }
  ++g_locks_held;
  f.lock_kind = kind;
  f.lock_uses = 1;
  f.writes_before_lock = writes_of(f);
  const uint64_t now = f.changes.value();
  if (now != f.changes_seen) {
    try {
      reload_after_change(f);
    } catch (...) {
      f.data.try_lock(DosFile::Lock::kNone);
      f.lock_kind = DosFile::Lock::kNone;
      f.lock_uses = 0;
      --g_locks_held;
      throw;
    }
    f.changes_seen = now;
  }
}

// Gives up one use; the last one lets go of the lock, after counting the
// change when anything was written under it.
void release(FileControlBlock& f) {
  if (f.read_only || f.lock_uses == 0) return;
  if (--f.lock_uses > 0) return;
  if (f.lock_kind == DosFile::Lock::kExclusive && writes_of(f) != f.writes_before_lock)
    f.changes_seen = f.changes.bump();
  if (f.data.is_open()) f.data.try_lock(DosFile::Lock::kNone);
  f.lock_kind = DosFile::Lock::kNone;
  if (g_locks_held > 0) --g_locks_held;
}

}  // namespace

StatementLock::StatementLock(FileControlBlock& f, DosFile::Lock kind) {
  hold(f, kind);
  f_ = &f;
}

StatementLock::~StatementLock() {
  if (f_) release(*f_);
}

namespace {

// Takes the locks of `files` (the open ones) in the order of their paths,
// into `held`.  A clerk killed while it applied a record of these files
// after the first of them was taken: all are let go, the record finished,
// and the locks taken again.  When a lock cannot be had, those taken are
// let go and the error raised.
void take_in_order(std::vector<FileControlBlock*> files, DosFile::Lock kind,
                   std::vector<FileControlBlock*>& held) {
  files.erase(std::remove(files.begin(), files.end(), nullptr), files.end());
  std::sort(files.begin(), files.end(),
            [](const FileControlBlock* a, const FileControlBlock* b) { return a->path < b->path; });
  files.erase(std::unique(files.begin(), files.end()), files.end());
  auto release_all = [&] {
    for (auto it = held.rbegin(); it != held.rend(); ++it) release(**it);
    held.clear();
  };
  const bool outermost = g_locks_held == 0;
  for (int round = 0;; ++round) {
    try {
      for (FileControlBlock* f : files) {
        if (!f->is_open()) continue;
        hold(*f, kind);
        held.push_back(f);
      }
    } catch (...) {
      release_all();
      throw;
    }
    if (!outermost || held.empty() || round == 3 ||
        !dead_clerks_record_noted(folder_of(held.front()->path)))
      break;
    const std::string folder = folder_of(held.front()->path);
    release_all();
    finish_dead_clerks_record(folder);
  }
}

std::vector<ReadHold*>& read_holds() {
  static std::vector<ReadHold*> holds;
  return holds;
}

}  // namespace

ActionLocks::ActionLocks(std::vector<FileControlBlock*> files) {
  take_in_order(std::move(files), DosFile::Lock::kExclusive, held_);
}

ActionLocks::~ActionLocks() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) release(**it);
}

ReadHold::ReadHold(std::vector<FileControlBlock*> files) : files_(std::move(files)) {
  files_.erase(std::remove(files_.begin(), files_.end(), nullptr), files_.end());
  std::sort(files_.begin(), files_.end());
  files_.erase(std::unique(files_.begin(), files_.end()), files_.end());
  read_holds().push_back(this);
  take();
}

ReadHold::~ReadHold() {
  let_go();
  auto& holds = read_holds();
  holds.erase(std::remove(holds.begin(), holds.end(), this), holds.end());
}

void ReadHold::take() {
  // A lock that cannot be had now is left to the statements, which wait
  // for it and report it as they always do.
  try {
    take_in_order(files_, DosFile::Lock::kShared, held_);
  } catch (const RunError&) {
    held_.clear();
  }
  since_ms_ = monotonic_ms();
}

void ReadHold::let_go() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) release(**it);
  held_.clear();
}

void ReadHold::pause_point() {
  // A file opened since the locks were taken (a statement opened it on
  // demand) is taken with the others.
  const auto open = std::count_if(files_.begin(), files_.end(),
                                  [](const FileControlBlock* f) { return f->is_open(); });
  if (held_.size() != size_t(open)) {
    let_go();
    return take();
  }
  auto waiting_clerk = [&]() -> uint32_t {
    for (const FileControlBlock* f : files_) {
      const uint32_t pid = f->is_open() ? f->changes.waiting_clerk() : 0;
      if (pid && pid != passed_) return pid;
    }
    return 0;
  };
  const uint32_t clerk = waiting_clerk();
  if (!clerk && monotonic_ms() - since_ms_ < uint64_t(kReadHoldMs)) return;
  let_go();
  if (clerk) {
    // The waiting clerk takes back its note once it has its lock.  One that
    // has not within the time (it waits for another lock too, or its pid
    // now belongs to another process) is not waited for again.
    const uint64_t start = monotonic_ms();
    while (waiting_clerk() == clerk && monotonic_ms() - start < uint64_t(kReadYieldMs))
      sleep_us(200);
    if (waiting_clerk() == clerk) passed_ = clerk;
  }
  take();
}

void let_go_of_read_holds() {
  for (ReadHold* h : read_holds()) h->let_go();
}

RecordImage record_image(const FileControlBlock& f) {
  RecordImage image;
  if (!f.is_open() || !(f.flags & kPosCurrent)) return image;
  image.number = f.current;
  image.data = f.record_as_read;
  image.memo_crc = f.memo_crc;
  return image;
}

RecordOnDisk record_on_disk(FileControlBlock& f, const RecordImage& as_read) {
  if (!f.is_open() || as_read.number == 0) return RecordOnDisk::kDeleted;
  StatementLock lock(f, DosFile::Lock::kShared);
  if (as_read.number > f.header.slot_count) return RecordOnDisk::kDeleted;
  // Read into the buffers, then put back everything the read changed: the
  // caller's record buffer holds the user's new values.
  const std::vector<uint8_t> record(f.record.begin(), f.record.end());
  const std::vector<uint8_t> memo(f.memo.begin(), f.memo.end());
  const std::vector<uint8_t> slot = f.slot_bytes, record_as_read = f.record_as_read;
  const uint8_t status = f.prefix_status;
  const uint32_t link = f.prefix_link;
  const uint16_t crc = f.memo_crc;
  std::vector<std::pair<std::vector<uint8_t>, bool>> saved;
  for (const auto& k : f.keys) saved.emplace_back(k.saved_value, k.saved_value_stale);
  auto put_back = [&] {
    std::copy(record.begin(), record.end(), f.record.begin());
    std::copy(memo.begin(), memo.end(), f.memo.begin());
    f.slot_bytes = slot;
    f.record_as_read = record_as_read;
    f.prefix_status = status;
    f.prefix_link = link;
    f.memo_crc = crc;
    for (size_t i = 0; i < f.keys.size(); ++i) {
      f.keys[i].saved_value = saved[i].first;
      f.keys[i].saved_value_stale = saved[i].second;
    }
  };
  RecordOnDisk result = RecordOnDisk::kSame;
  try {
    if (read_record(f, as_read.number) & kStatusDeleted) {
      result = RecordOnDisk::kDeleted;
    } else {
      if (f.has_memo()) read_memo(f);
      if (f.record_as_read != as_read.data || (f.has_memo() && f.memo_crc != as_read.memo_crc))
        result = RecordOnDisk::kChanged;
    }
  } catch (...) {
    put_back();
    throw;
  }
  put_back();
  return result;
}

}  // namespace zv
