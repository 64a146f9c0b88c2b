/*
 * Maps one small file per folder into the process and hands out pointers into it, so programs read
 * each other's counts, pids and journal marks straight from memory. ChangeCounter::of and
 * journal_share both go through a process-wide table of mappings, which map_folder fills. A name
 * is added under a file lock and published by raising the slot count, so lookups take no lock.
 * When no mapping can be had the pointers stay null, and the counter methods then fall back to
 * harmless answers instead of raising.
 */
#include "engine/data/change_counters.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

#include "engine/data/file_system_calls.h"
#include "engine/data/folder_lock.h"

namespace zv {

namespace {

constexpr char kSignature[8] = {'Z', 'V', 'S', 'H', 'M', '0', '2', '\0'};
// Slot i begins at kSlotsAt + i * kSlotSize: slot 3 at 64 + 96 = 160, its counter at 176 and its
// two pids at 184 and 188.
constexpr size_t kSlotsAt = 64;
constexpr size_t kSlotSize = 32;
constexpr size_t kNameSize = 16;

// Has no destructor: copies share one mapping, and pointers taken from it stay good when an entry
// of the table is replaced. fd stays open because slots are added under a lock on it.
struct Mapping {
  uint8_t* bytes = nullptr;  // kCounterFileSize bytes, or nullptr
  int fd = -1;
  bool writable = false;
};

// One mapping per folder for the life of the process; a child made by fork
// shares it, which is what it should do.
std::map<std::string, Mapping>& mappings() {
  static std::map<std::string, Mapping> m;
  return m;
}

// Gives an empty Mapping on any failure, with the descriptor closed, so callers test only `bytes`.
Mapping map_folder(const std::string& folder, bool read_only) {
  const std::string path = (folder == "/" ? folder : folder + "/") + kCounterFileName;
  Mapping m;
  int fd = read_only ? file_system_calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)
                     : file_system_calls().open(path.c_str(),
                                                O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return m;
  struct stat st;
  if (file_system_calls().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    file_system_calls().close(fd);
    return m;
  }
  // The size is taken again under the lock: a program that lost the race finds the file full-sized
  // and does not zero counters already in use. Without the lock the code goes on, as another
  // program may have sized the file.
  if (!read_only && lock_first_byte(fd, F_WRLCK)) {
    // The first program on the folder sizes and signs the file.
    if (file_system_calls().fstat(fd, &st) == 0 && st.st_size < off_t(kCounterFileSize)) {
      uint8_t empty[kCounterFileSize] = {};
      std::memcpy(empty, kSignature, sizeof kSignature);
      if (file_system_calls().pwrite(fd, empty, sizeof empty, 0) != ssize_t(sizeof empty)) {
        lock_first_byte(fd, F_UNLCK);
        file_system_calls().close(fd);
        return m;
      }
    }
    lock_first_byte(fd, F_UNLCK);
  }
  // Touching a mapped page beyond the end of a file raises SIGBUS, so a file still too short is
  // refused before it is mapped.
  if (file_system_calls().fstat(fd, &st) != 0 || st.st_size < off_t(kCounterFileSize)) {
    file_system_calls().close(fd);
    return m;
  }
  void* p = ::mmap(nullptr, kCounterFileSize, read_only ? PROT_READ : PROT_READ | PROT_WRITE,
                   MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    file_system_calls().close(fd);
    return m;
  }
  m.bytes = static_cast<uint8_t*>(p);
  if (std::memcmp(m.bytes, kSignature, sizeof kSignature) != 0) {
    ::munmap(p, kCounterFileSize);
    file_system_calls().close(fd);
    return Mapping{};
  }
  m.fd = fd;
  m.writable = !read_only;
  return m;
}

uint32_t load_count(const uint8_t* bytes) {
  auto* word = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(bytes) + 8);
  // Pairs with the release store in ChangeCounter::of: a reader that sees count n also sees the
  // names of the slots below n. The clamp keeps a damaged count from leading past the mapping.
  const uint32_t n = std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire);
  return n > uint32_t(kCounterSlots) ? uint32_t(kCounterSlots) : n;
}

int find_slot(const uint8_t* bytes, const std::string& name) {
  const uint32_t n = load_count(bytes);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* slot = bytes + kSlotsAt + i * kSlotSize;
    // A name of exactly 16 bytes has no NUL after it; strnlen then stops at 16 and the lengths
    // still match.
    if (::strnlen(reinterpret_cast<const char*>(slot), kNameSize) == name.size() &&
        std::memcmp(slot, name.data(), name.size()) == 0)
      return int(i);
  }
  return -1;
}

// The writable mapping of a folder's shared file, made when missing.
Mapping* writable_mapping(const std::string& folder) {
  auto it = mappings().find(folder);
  // A mapping made for reading only does not serve here, so it is replaced in the table by a
  // writable one.
  if (it == mappings().end() || !it->second.writable) {
    Mapping m = map_folder(folder, false);
    if (!m.bytes) return nullptr;
    it = mappings().insert_or_assign(folder, m).first;
  }
  return &it->second;
}

}  // namespace

JournalShare journal_share(const std::string& folder) {
  JournalShare share;
  Mapping* m = writable_mapping(folder);
  if (!m) return share;
  share.applying_pid = reinterpret_cast<uint32_t*>(m->bytes + 12);
  share.applying_at = reinterpret_cast<uint64_t*>(m->bytes + 16);
  share.applying_salt = reinterpret_cast<uint32_t*>(m->bytes + 28);
  share.salt = reinterpret_cast<uint32_t*>(m->bytes + 24);
  share.end = reinterpret_cast<uint64_t*>(m->bytes + 32);
  return share;
}

ChangeCounter ChangeCounter::of(const std::string& data_path, bool read_only) {
  ChangeCounter c;
  const std::string folder = folder_of(data_path);
  auto slash = data_path.find_last_of('/');
  const std::string name = slash == std::string::npos ? data_path : data_path.substr(slash + 1);
  if (name.empty() || name.size() > kNameSize) return c;
  auto it = mappings().find(folder);
  if (it == mappings().end() || (!read_only && !it->second.writable)) {
    Mapping m = map_folder(folder, read_only);
    if (!m.bytes) return c;
    it = mappings().insert_or_assign(folder, m).first;
  }
  Mapping& m = it->second;
  int i = find_slot(m.bytes, name);
  if (i < 0) {
    if (!m.writable || !lock_first_byte(m.fd, F_WRLCK)) return c;
    // Another program may have added the same name between the first search and the lock; without
    // this second search the file could get two slots, and two counters.
    i = find_slot(m.bytes, name);
    const uint32_t n = load_count(m.bytes);
    if (i < 0 && n < uint32_t(kCounterSlots)) {
      uint8_t* slot = m.bytes + kSlotsAt + n * kSlotSize;
      // The slot is filled before the count is raised, so a search without the lock cannot meet a
      // half-written name. The counter starts at 0.
      std::memset(slot, 0, kSlotSize);
      std::memcpy(slot, name.data(), name.size());
      std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(m.bytes + 8))
          .store(n + 1, std::memory_order_release);
      i = int(n);
    }
    lock_first_byte(m.fd, F_UNLCK);
    if (i < 0) return c;
  }
  uint8_t* slot = m.bytes + kSlotsAt + size_t(i) * kSlotSize;
  c.word_ = reinterpret_cast<uint64_t*>(slot + 16);
  // Null for a read-only mapping, where a store would fault; bump and the waiting notes test for
  // it.
  c.pid_ = m.writable ? reinterpret_cast<uint32_t*>(slot + 24) : nullptr;
  c.waiting_ = m.writable ? reinterpret_cast<uint32_t*>(slot + 28) : nullptr;
  return c;
}

uint64_t ChangeCounter::value() const {
  if (!word_) {
    // Never the same twice, never a value a known counter had: the caches
    // of a file without a counter are dropped at every statement.
    static uint64_t unknown = uint64_t(1) << 63;
    return ++unknown;
  }
  return std::atomic_ref<uint64_t>(*word_).load(std::memory_order_acquire);
}

uint64_t ChangeCounter::bump() {
  // Without the right to write nothing is counted, and the present value is returned.
  if (!word_ || !pid_) return value();
  std::atomic_ref<uint32_t>(*pid_).store(uint32_t(::getpid()), std::memory_order_relaxed);
  // fetch_add gives the value before the addition, hence the + 1: a counter at 7 becomes 8 and 8
  // is returned.
  return std::atomic_ref<uint64_t>(*word_).fetch_add(1, std::memory_order_acq_rel) + 1;
}

void ChangeCounter::note_waiting() {
  if (waiting_)
    std::atomic_ref<uint32_t>(*waiting_).store(uint32_t(::getpid()), std::memory_order_release);
}

void ChangeCounter::done_waiting() {
  if (!waiting_) return;
  uint32_t self = uint32_t(::getpid());
  // Clears the note only while it still holds this process's pid; a note another clerk has put
  // over it stays.
  std::atomic_ref<uint32_t>(*waiting_).compare_exchange_strong(self, 0, std::memory_order_acq_rel);
}

uint32_t ChangeCounter::waiting_clerk() const {
  if (!waiting_) return 0;
  uint32_t pid = std::atomic_ref<uint32_t>(*waiting_).load(std::memory_order_acquire);
  if (pid == 0 || pid == uint32_t(::getpid())) return 0;
  // A clerk killed while it waited leaves its note behind.
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
    // Exchanged only if the dead pid is still there, so a clerk that noted itself since the load
    // keeps its note.
    std::atomic_ref<uint32_t>(*waiting_).compare_exchange_strong(pid, 0, std::memory_order_acq_rel);
    return 0;
  }
  return pid;
}

}  // namespace zv
