#include "engine/data/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "engine/core/bytes.h"
#include "engine/core/error_state.h"
#include "engine/core/run_error.h"
#include "engine/data/change_counters.h"
#include "engine/data/file_locks.h"
#include "engine/data/file_system_calls.h"
#include "engine/data/folder_lock.h"

namespace zv {

namespace {

constexpr uint8_t kHeadMagic[8] = {'Z', 'V', 'J', 'N', 'L', 0x1A, 0x01, 0x00};
constexpr uint8_t kRecordMagic[4] = {'Z', 'V', 'A', 'C'};
constexpr size_t kHeadSize = 16;
constexpr size_t kRecordHead = 16;
constexpr size_t kMaxName = 255;
// No file of the format comes near this; a larger length in a record is
// damage.
constexpr uint64_t kMaxFileLength = uint64_t(1) << 40;
// The journal grows in steps of this many bytes (zeros past its last
// record), and a checkpoint keeps its length: most records then overwrite
// bytes the file has, and their sync has no new length to write.
constexpr uint64_t kGrowth = 256 * 1024;

size_t g_checkpoint_bytes = 4u << 20;

std::string path_in(const std::string& folder, const std::string& name) {
  return (folder == "/" ? folder : folder + "/") + name;
}

std::string name_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
  struct stat st;
  return file_system_calls().stat(path.c_str(), &st) == 0;
}

uint32_t new_salt(uint32_t old) {
  static std::mt19937 rng{std::random_device{}()};
  uint32_t s;
  do s = rng();
  while (s == old);
  return s;
}

std::array<uint8_t, kHeadSize> encode_head(uint32_t salt) {
  std::array<uint8_t, kHeadSize> h{};
  std::memcpy(h.data(), kHeadMagic, sizeof kHeadMagic);
  store_u32(&h[8], salt);
  return h;
}

void put_u16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put_u32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put_u64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The journal of one folder, as this process has it open.
struct FolderJournal {
  std::string path;
  DosFile file;
  uint32_t salt = 0;
  uint64_t size = 0;               // the head and the whole records
  uint64_t room = 0;               // the file's length
  std::set<std::string> unsynced;  // names of files written since the last checkpoint
  bool keep = false;               // an action failed to apply: the next start replays it
  pid_t pid = 0;
};

// A child made by fork() is another program: it does not write through its
// parent's journal.
std::map<std::string, FolderJournal>& journals() {
  static std::map<std::string, FolderJournal> map;
  const pid_t self = ::getpid();
  for (auto it = map.begin(); it != map.end();)
    it = it->second.pid == self ? std::next(it) : map.erase(it);
  return map;
}

FolderJournal& journal_of(const std::string& folder) {
  auto& map = journals();
  auto it = map.find(folder);
  if (it != map.end()) return it->second;
  FolderJournal j;
  j.path = path_in(folder, kJournalName);
  j.pid = ::getpid();
  // Other clerks of the folder may be appending to it: it is opened as it
  // is (or made), and read under its lock (JournalLock).
  bool made = false;
  if (int err = j.file.open_shared_own(j.path, &made)) file_error(err, j.path);
  // The journal's name must survive a power cut with its first record.
  if (made) sync_folder_of(j.path);
  j.size = j.room = kHeadSize;
  return map.emplace(folder, std::move(j)).first->second;
}

// Where the whole records of `salt` in `log` end (kHeadSize when there are
// none), and the names of the files they name.
size_t whole_records_end(const std::vector<uint8_t>& log, uint32_t salt,
                         std::set<std::string>* names, size_t* count = nullptr);

// The journal's lock, byte 0 of ZELVANTOR.JNL taken exclusive: from the
// append of a record to the end of its writes in place, and for a
// checkpoint.  Every clerk of the folder appends to the one journal, so
// taking the lock brings this process's view of it (the salt, the end of
// the last whole record) in step with the file: from the folder's shared
// state (change_counters.h) when it agrees with the file, else by reading
// the records.  A tail past the last whole record (a clerk killed while it
// appended, before its commit point) is cut off.
class JournalLock {
 public:
  JournalLock(FolderJournal& j, const std::string& folder) : j_(j) {
    if (g_share_files) lock_file_waiting(j.file, DosFile::Lock::kExclusive, j.path);
    try {
      catch_up(folder);
    } catch (...) {
      j.file.try_lock(DosFile::Lock::kNone);
      throw;
    }
  }
  ~JournalLock() { j_.file.try_lock(DosFile::Lock::kNone); }
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;

 private:
  void catch_up(const std::string& folder) {
    const long long size = j_.file.size();
    if (size < 0) file_error(j_.file.last_error(), j_.path);
    uint8_t head[kHeadSize];
    if (size < static_cast<long long>(kHeadSize) ||
        j_.file.read_at(0, head, kHeadSize) != long(kHeadSize) ||
        std::memcmp(head, kHeadMagic, sizeof kHeadMagic) != 0) {
      j_.salt = new_salt(0);
      auto fresh = encode_head(j_.salt);
      if (!j_.file.truncate(0) || !j_.file.write_at(0, fresh.data(), fresh.size()) ||
          !j_.file.sync())
        file_error(j_.file.last_error(), j_.path);
      j_.size = j_.room = kHeadSize;
      return;
    }
    j_.salt = load_u32(head + 8);
    uint64_t end = 0;
    const JournalShare share = journal_share(folder);
    if (share.known() &&
        std::atomic_ref<uint32_t>(*share.salt).load(std::memory_order_acquire) == j_.salt)
      end = std::atomic_ref<uint64_t>(*share.end).load(std::memory_order_acquire);
    if (end < kHeadSize || end > uint64_t(size)) {
      std::vector<uint8_t> log(static_cast<size_t>(size));
      const long got = j_.file.read_at(0, log.data(), log.size());
      if (got < 0) file_error(j_.file.last_error(), j_.path);
      log.resize(size_t(got));
      end = whole_records_end(log, j_.salt, nullptr);
    }
    // What lies past the end (room made for records to come, or the torn
    // tail of a clerk killed while it appended) is written over by the
    // next record.
    j_.size = end;
    j_.room = uint64_t(size);
  }

  FolderJournal& j_;
};

// Tells the folder's other clerks where the journal ends, and (at > 0)
// that this clerk is applying the record at `at`: should it die before
// mark_applied, the next statement of another clerk finishes it.
void mark_applying(const std::string& folder, const FolderJournal& j, uint64_t at) {
  const JournalShare share = journal_share(folder);
  if (!share.known()) return;
  std::atomic_ref<uint64_t>(*share.applying_at).store(at, std::memory_order_relaxed);
  std::atomic_ref<uint32_t>(*share.salt).store(j.salt, std::memory_order_relaxed);
  std::atomic_ref<uint64_t>(*share.end).store(j.size, std::memory_order_release);
  if (at) {
    std::atomic_ref<uint32_t>(*share.applying_salt).store(j.salt, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(*share.applying_pid)
        .store(uint32_t(::getpid()), std::memory_order_release);
  }
}

void mark_applied(const std::string& folder) {
  const JournalShare share = journal_share(folder);
  if (share.known())
    std::atomic_ref<uint32_t>(*share.applying_pid).store(0, std::memory_order_release);
}

// One file's part of a record.
struct FileChange {
  std::string name;
  const FileOverlay* overlay;
};

std::vector<uint8_t> encode_record(uint32_t salt, const std::vector<FileChange>& changes) {
  std::vector<uint8_t> b(kRecordHead);
  for (const FileChange& c : changes) {
    put_u16(b, uint16_t(c.name.size()));
    b.insert(b.end(), c.name.begin(), c.name.end());
    put_u64(b, c.overlay->cut);
    put_u64(b, c.overlay->length);
    const auto spans = c.overlay->spans();
    put_u32(b, uint32_t(spans.size()));
    for (const FileOverlay::Span& s : spans) {
      put_u64(b, s.offset);
      put_u32(b, uint32_t(s.len));
      b.insert(b.end(), s.bytes, s.bytes + s.len);
    }
  }
  std::memcpy(b.data(), kRecordMagic, 4);
  store_u32(&b[4], salt);
  store_u32(&b[8], uint32_t(b.size() - kRecordHead));
  store_u32(&b[12], uint32_t(changes.size()));
  put_u32(b, crc32_ieee(b.data(), b.size()));
  return b;
}

void append_record(FolderJournal& j, const std::vector<FileChange>& changes) {
  std::vector<uint8_t> record = encode_record(j.salt, changes);
  const uint64_t end = j.size + record.size();
  // Past the file's end, zeros follow the record up to the next step.
  uint64_t room = j.room;
  if (end > room) {
    room = (end + kGrowth - 1) / kGrowth * kGrowth;
    record.resize(size_t(room - j.size), 0);
  }
  // Written where the last whole record ends: the replay stops at whatever
  // follows it (zeros, or records of an earlier salt).  On a disk too full
  // for the zeros, the record alone.
  bool written = j.file.write_at(j.size, record.data(), record.size());
  if (!written && room > end) {
    room = end;
    written = j.file.write_at(j.size, record.data(), size_t(end - j.size));
  }
  if (!written || !j.file.sync()) {
    const int err = j.file.last_error();
    j.file.truncate(j.size);
    j.file.sync();
    j.room = j.size;
    file_error(err, j.path);
  }
  j.size = end;
  j.room = room;
  for (const FileChange& c : changes) j.unsynced.insert(c.name);
}

// Call it under the journal's lock: every clerk's records are synced.
bool checkpoint(FolderJournal& j, const std::string& folder) {
  if (j.keep) return false;
  if (j.size > kHeadSize) {
    std::vector<uint8_t> log(static_cast<size_t>(j.size));
    const long got = j.file.read_at(0, log.data(), log.size());
    if (got < 0) return false;
    log.resize(size_t(got));
    whole_records_end(log, j.salt, &j.unsynced);
  }
  for (const std::string& name : j.unsynced) {
    DosFile f;
    const std::string path = path_in(folder, name);
    if (f.open(path, true) != 0) {
      if (!exists(path)) continue;  // removed since: nothing to keep
      return false;
    }
    if (!f.sync()) return false;
  }
  j.unsynced.clear();
  if (j.size == kHeadSize) return true;
  // The new salt makes every record of the old one stale, wherever the cut
  // leaves the file's end after a power failure.
  j.salt = new_salt(j.salt);
  auto head = encode_head(j.salt);
  if (!j.file.write_at(0, head.data(), head.size()) || !j.file.sync()) return false;
  j.size = kHeadSize;
  mark_applying(folder, j, 0);
  return true;
}

// --- replay -------------------------------------------------------------------

// Reads little-endian values from a record, every read bounds-checked.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  const uint8_t* take(size_t n) {
    if (!ok || n > left) {
      ok = false;
      return nullptr;
    }
    const uint8_t* at = p;
    p += n;
    left -= n;
    return at;
  }
  uint64_t u(size_t n) {
    const uint8_t* b = take(n);
    uint64_t v = 0;
    for (size_t i = 0; b && i < n; ++i) v |= uint64_t(b[i]) << (8 * i);
    return v;
  }
};

struct ReplaySpan {
  uint64_t offset;
  const uint8_t* bytes;
  size_t len;
};
struct ReplayFile {
  std::string name;
  uint64_t cut = 0, length = 0;
  std::vector<ReplaySpan> spans;
};

bool plain_name(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
         n.find('\0') == std::string::npos;
}

// The files of one record's body, or false when it is not well formed.
bool parse_body(Reader r, uint32_t files, std::vector<ReplayFile>& out) {
  for (uint32_t i = 0; i < files && r.ok; ++i) {
    ReplayFile f;
    const size_t n = size_t(r.u(2));
    const uint8_t* name = r.take(n);
    if (!name || n > kMaxName) return false;
    f.name.assign(reinterpret_cast<const char*>(name), n);
    f.cut = r.u(8);
    f.length = r.u(8);
    const uint64_t spans = r.u(4);
    if (!r.ok || !plain_name(f.name) || f.length > kMaxFileLength || spans > r.left) return false;
    for (uint64_t s = 0; s < spans; ++s) {
      const uint64_t offset = r.u(8);
      const size_t len = size_t(r.u(4));
      const uint8_t* bytes = r.take(len);
      if (!bytes || offset > f.length || len > f.length - offset) return false;
      f.spans.push_back({offset, bytes, len});
    }
    out.push_back(std::move(f));
  }
  return r.ok && r.left == 0;
}

// The whole record of `salt` at `at` in `log`: its files (their spans point
// into `log`) and where the next record starts; 0 when none is whole there
// (short, of another salt, a bad CRC, or a body that does not parse).
size_t whole_record_at(const std::vector<uint8_t>& log, size_t at, uint32_t salt,
                       std::vector<ReplayFile>& files) {
  if (at > log.size() || log.size() - at < kRecordHead + 4) return 0;
  const uint8_t* rec = log.data() + at;
  const uint64_t body = load_u32(rec + 8);
  if (std::memcmp(rec, kRecordMagic, 4) != 0 || load_u32(rec + 4) != salt ||
      body > log.size() - at - kRecordHead - 4)
    return 0;
  const size_t whole = kRecordHead + size_t(body);
  if (crc32_ieee(rec, whole) != load_u32(rec + whole)) return 0;
  files.clear();
  if (!parse_body(Reader{rec + kRecordHead, size_t(body)}, load_u32(rec + 12), files)) return 0;
  return at + whole + 4;
}

size_t whole_records_end(const std::vector<uint8_t>& log, uint32_t salt,
                         std::set<std::string>* names, size_t* count) {
  size_t at = kHeadSize;
  if (count) *count = 0;
  std::vector<ReplayFile> files;
  for (size_t next; (next = whole_record_at(log, at, salt, files)) != 0; at = next) {
    if (names)
      for (const ReplayFile& f : files) names->insert(f.name);
    if (count) ++*count;
  }
  return at;
}

size_t count_records_left(const std::string& folder) {
  const std::string path = path_in(folder, kJournalName);
  const int fd = file_system_calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  std::vector<uint8_t> log;
  uint8_t buf[65536];
  for (ssize_t n; (n = file_system_calls().read(fd, buf, sizeof buf)) > 0;)
    log.insert(log.end(), buf, buf + n);
  file_system_calls().close(fd);
  if (log.size() < kHeadSize || std::memcmp(log.data(), kHeadMagic, sizeof kHeadMagic) != 0)
    return 0;
  size_t count = 0;
  whole_records_end(log, load_u32(&log[8]), nullptr, &count);
  return count;
}

// An action makes a file longer only by the bytes it writes: a record that
// would grow a file past its length now by more than its spans hold is
// damage, checked for every file before any is touched.
bool lengths_follow(const std::string& folder, const std::vector<ReplayFile>& files) {
  for (const ReplayFile& rf : files) {
    struct stat st;
    if (file_system_calls().stat(path_in(folder, rf.name).c_str(), &st) != 0) continue;
    uint64_t written = 0;
    for (const ReplaySpan& s : rf.spans) written += s.len;
    if (rf.length > uint64_t(st.st_size) + written) return false;
  }
  return true;
}

bool replay_file(const std::string& folder, const ReplayFile& rf) {
  DosFile f;
  const std::string path = path_in(folder, rf.name);
  if (!exists(path)) return true;  // removed since: nothing to bring back
  if (f.open(path) != 0) return false;
  const long long size = f.size();
  if (size < 0) return false;
  if (uint64_t(size) > rf.cut && !f.truncate(rf.cut)) return false;
  for (const ReplaySpan& s : rf.spans)
    if (!f.write_at(s.offset, s.bytes, s.len)) return false;
  const long long now = f.size();
  if (now < 0) return false;
  if (uint64_t(now) != rf.length && !f.truncate(rf.length)) return false;
  return true;
}

}  // namespace

uint32_t crc32_ieee(const uint8_t* bytes, size_t len, uint32_t crc) {
  // Eight bytes a step through eight tables (slicing by eight): table[k][b]
  // is the CRC of byte b followed by k zero bytes.
  static const auto table = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  crc = ~crc;
  size_t i = 0;
  for (; i + 8 <= len; i += 8) {
    const uint32_t lo = crc ^ load_u32(bytes + i);
    const uint32_t hi = load_u32(bytes + i + 4);
    crc = table[7][lo & 0xFF] ^ table[6][(lo >> 8) & 0xFF] ^ table[5][(lo >> 16) & 0xFF] ^
          table[4][lo >> 24] ^ table[3][hi & 0xFF] ^ table[2][(hi >> 8) & 0xFF] ^
          table[1][(hi >> 16) & 0xFF] ^ table[0][hi >> 24];
  }
  for (; i < len; ++i) crc = table[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

size_t journal_checkpoint_bytes() {
  return g_checkpoint_bytes;
}
void set_journal_checkpoint_bytes(size_t bytes) {
  g_checkpoint_bytes = bytes;
}

bool recover_journal(const std::string& folder, int* replayed) {
  if (replayed) *replayed = 0;
  journals().erase(folder);
  const std::string path = path_in(folder, kJournalName);
  if (!exists(path)) return true;
  DosFile jf;
  if (jf.open(path) != 0) return false;
  const long long size = jf.size();
  if (size < 0) return false;
  std::vector<uint8_t> log(static_cast<size_t>(size));
  const long got = jf.read_at(0, log.data(), log.size());
  if (got < 0) return false;
  log.resize(size_t(got));
  std::set<std::string> named;
  if (log.size() >= kHeadSize && std::memcmp(log.data(), kHeadMagic, 8) == 0) {
    const uint32_t salt = load_u32(&log[8]);
    std::vector<ReplayFile> files;
    for (size_t at = kHeadSize, next; (next = whole_record_at(log, at, salt, files)) != 0;
         at = next) {
      if (!lengths_follow(folder, files)) break;
      for (const ReplayFile& f : files) {
        if (!replay_file(folder, f)) return false;
        named.insert(f.name);
      }
      if (replayed) ++*replayed;
    }
  }
  for (const std::string& name : named) {
    DosFile f;
    if (f.open(path_in(folder, name), true) == 0 && !f.sync()) return false;
  }
  jf.close();
  if (file_system_calls().unlink(path.c_str()) != 0) return false;
  sync_folder_of(path);
  return true;
}

bool checkpoint_journal(const std::string& folder) {
  auto& map = journals();
  auto it = map.find(folder);
  if (it == map.end()) return true;
  try {
    JournalLock lock(it->second, folder);
    return checkpoint(it->second, folder);
  } catch (const RunError&) {
    return false;
  }
}

bool close_journal(const std::string& folder, bool last_clerk) {
  auto& map = journals();
  auto it = map.find(folder);
  if (it == map.end()) return true;
  bool synced = false;
  try {
    JournalLock lock(it->second, folder);
    synced = checkpoint(it->second, folder);
  } catch (const RunError&) {
  }
  const std::string path = it->second.path;
  // Other clerks go on appending to it; the last one removes it.
  if (synced && last_clerk) file_system_calls().unlink(path.c_str());
  map.erase(it);
  return synced;
}

void forget_dead_clerks_record(const std::string& folder) {
  mark_applied(folder);
}

bool dead_clerks_record_noted(const std::string& folder) {
  const JournalShare share = journal_share(folder);
  if (!share.known()) return false;
  const uint32_t pid =
      std::atomic_ref<uint32_t>(*share.applying_pid).load(std::memory_order_acquire);
  if (pid == 0 || pid == uint32_t(::getpid())) return false;
  // A clerk that is alive holds the journal's lock while it applies.
  FolderJournal& j = journal_of(folder);
  if (j.file.try_lock(DosFile::Lock::kExclusive) != DosFile::LockTry::kTaken) return false;
  j.file.try_lock(DosFile::Lock::kNone);
  return true;
}

namespace {

// The noted record of a clerk that died applying it, read under the
// journal's lock: its files, or nothing when there is none (any more).
// `at` is where it starts.
bool read_noted_record(const std::string& folder, FolderJournal& j, std::vector<uint8_t>& log,
                       std::vector<ReplayFile>& files) {
  const JournalShare share = journal_share(folder);
  if (!share.known()) return false;
  const uint32_t pid =
      std::atomic_ref<uint32_t>(*share.applying_pid).load(std::memory_order_acquire);
  if (pid == 0 || pid == uint32_t(::getpid())) return false;
  const uint64_t at = std::atomic_ref<uint64_t>(*share.applying_at).load(std::memory_order_acquire);
  const long long size = j.file.size();
  if (size < 0 || at < kHeadSize || at >= uint64_t(size)) return false;
  log.assign(static_cast<size_t>(size), 0);
  const long got = j.file.read_at(0, log.data(), log.size());
  if (got < long(at)) return false;
  log.resize(size_t(got));
  const uint32_t salt = log.size() >= kHeadSize ? load_u32(&log[8]) : 0;
  // A note from before the journal was emptied or replayed at a start names
  // a record of another salt: it is done with.
  if (salt != std::atomic_ref<uint32_t>(*share.applying_salt).load(std::memory_order_acquire)) {
    mark_applied(folder);
    return false;
  }
  return whole_record_at(log, size_t(at), salt, files) != 0;
}

// The data file whose lock covers a file of the folder: NAME.DAT for
// NAME.K01 and NAME.MEM.
std::string data_file_of(const std::string& name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".DAT";
}

}  // namespace

bool finish_dead_clerks_record(const std::string& folder) {
  if (!dead_clerks_record_noted(folder)) return false;
  FolderJournal& j = journal_of(folder);
  // Which files the record changes: their locks come first, in the order
  // actions take them, then the journal's (as a committing action takes
  // them), so that no clerk applying or reading them meanwhile sees half
  // of it.  The caller holds no lock of the folder.
  std::vector<uint8_t> log;
  std::vector<ReplayFile> files;
  {
    if (j.file.try_lock(DosFile::Lock::kExclusive) != DosFile::LockTry::kTaken) return false;
    const bool noted = read_noted_record(folder, j, log, files);
    j.file.try_lock(DosFile::Lock::kNone);
    if (!noted) return false;
  }
  std::vector<std::string> data_paths;
  for (const ReplayFile& f : files) data_paths.push_back(path_in(folder, data_file_of(f.name)));
  std::sort(data_paths.begin(), data_paths.end());
  data_paths.erase(std::unique(data_paths.begin(), data_paths.end()), data_paths.end());
  std::vector<DosFile> held(data_paths.size());
  for (size_t i = 0; i < data_paths.size(); ++i) {
    if (held[i].open(data_paths[i]) != 0) continue;  // removed since: nothing to keep apart
    lock_file_waiting(held[i], DosFile::Lock::kExclusive, data_paths[i]);
  }
  lock_file_waiting(j.file, DosFile::Lock::kExclusive, j.path);
  struct Unlock {
    DosFile& file;
    ~Unlock() { file.try_lock(DosFile::Lock::kNone); }
  } unlock{j.file};
  // Another clerk may have finished it meanwhile.
  if (!read_noted_record(folder, j, log, files)) return false;
  for (const ReplayFile& f : files)
    if (!replay_file(folder, f)) file_error(kDosAccessDenied, path_in(folder, f.name));
  mark_applied(folder);
  // Every clerk's caches of those files are stale now.
  for (const ReplayFile& f : files) ChangeCounter::of(path_in(folder, f.name)).bump();
  return true;
}

// --- actions ------------------------------------------------------------------

namespace {

Action* g_outermost = nullptr;

template <typename Fn>
void for_each_file_of(FileControlBlock& f, Fn fn) {
  fn(f.data, f.path);
  if (f.memo_file.is_open()) fn(f.memo_file, f.memo_path);
  for (auto& k : f.keys)
    if (k.file.is_open()) fn(k.file, k.path);
}

}  // namespace

// What a control block held when it joined the action, given back to it
// when the action is undone.
struct Action::Joined {
  FileControlBlock* f = nullptr;
  DataFileHeader header;
  struct Key {
    KeyFileHeader header;
    KeyNode root;
    uint32_t nodes_written = 0;
  };
  std::vector<Key> keys;
};

Action::Action(std::initializer_list<FileControlBlock*> files)
    : Action(std::vector<FileControlBlock*>(files)) {}

Action::Action(const std::vector<FileControlBlock*>& files) : files_(files) {
  if (g_outermost) {
    for (FileControlBlock* f : files_)
      if (std::find(g_outermost->files_.begin(), g_outermost->files_.end(), f) ==
          g_outermost->files_.end())
        raise_error(kInternalInvalidOperand, "ACTION DOES NOT NAME " + f->declared_name);
    for (FileControlBlock* f : files_) g_outermost->join(*f);
    return;
  }
  // Locked before anything of the files is read: another clerk's change
  // shows (the caches dropped) before the action's first statement.
  locks_ = std::make_unique<ActionLocks>(files_);
  outermost_ = true;
  g_outermost = this;
  for (FileControlBlock* f : files_) join(*f);
}

Action::~Action() {
  if (!outermost_) {
    if (!committed_ && g_outermost) g_outermost->failed_ = true;
    return;
  }
  if (!committed_) roll_back();
  g_outermost = nullptr;
}

bool Action::active() {
  return g_outermost != nullptr;
}

void Action::join(FileControlBlock& f) {
  if (!f.is_open() || f.read_only) return;
  for (const Joined& j : joined_)
    if (j.f == &f) return;
  Joined j;
  j.f = &f;
  j.header = f.header;
  for (const auto& k : f.keys) j.keys.push_back({k.header, k.root_copy, k.nodes_written});
  joined_.push_back(std::move(j));
  for_each_file_of(f, [](DosFile& d, const std::string&) { d.begin_overlay(); });
}

void Action::roll_back() {
  for (Joined& j : joined_) {
    FileControlBlock& f = *j.f;
    for_each_file_of(f, [](DosFile& d, const std::string&) { d.discard_overlay(); });
    f.header = j.header;
    f.slot_cache.clear();
    for (size_t i = 0; i < f.keys.size() && i < j.keys.size(); ++i) {
      KeyControlBlock& k = f.keys[i];
      k.header = j.keys[i].header;
      k.root_copy = j.keys[i].root;
      k.nodes_written = j.keys[i].nodes_written;
      k.node_cache.clear();
      k.changed_nodes.clear();
      k.header_changed = false;
    }
  }
  joined_.clear();
}

void Action::commit() {
  if (!outermost_) {
    committed_ = true;
    return;
  }
  if (committed_) return;
  if (failed_) {
    roll_back();
    raise_error(kInternalInvalidOperand, "ACTION LEFT IN PART");
  }
  // A file closed inside the action has lost its part of it.
  for (const Joined& j : joined_)
    if (!j.f->is_open()) {
      const std::string name = j.f->declared_name;
      roll_back();
      raise_error(kInternalInvalidOperand, "ACTION LOST " + name);
    }
  // One record per folder (the program's files share one).
  std::map<std::string, std::vector<FileChange>> by_folder;
  std::vector<FileControlBlock*> changed;
  for (Joined& j : joined_)
    for_each_file_of(*j.f, [&](DosFile& d, const std::string& path) {
      if (!d.in_overlay() || !d.overlay()->changed()) return;
      by_folder[folder_of(path)].push_back({name_of(path), d.overlay()});
      if (changed.empty() || changed.back() != j.f) changed.push_back(j.f);
    });
  // The journal's lock is held from the append to the end of the writes in
  // place (and any checkpoint), so that a clerk dying in between has its
  // record finished by the next one (finish_dead_clerks_record).
  std::vector<std::unique_ptr<JournalLock>> journal_locks;
  for (auto& [folder, changes] : by_folder) {
    FolderJournal& j = journal_of(folder);
    journal_locks.push_back(std::make_unique<JournalLock>(j, folder));
    const uint64_t at = j.size;
    append_record(j, changes);
    mark_applying(folder, j, at);
  }
  committed_ = true;
  // Past the commit point the files change (here, or in the replay of a
  // clerk that finishes the record of this one killed): other clerks'
  // caches of them are stale from now on, not only once the locks are let
  // go, which a clerk killed in its writes or its checkpoint never does.
  // (The writes in place that follow are not counted as writes.)
  for (FileControlBlock* f : changed) {
    f->changes_seen = f->changes.bump();
    f->writes_before_lock = writes_of(*f);  // counted: the let-go need not again
  }
  int failed = 0;
  std::string failed_path;
  for (Joined& j : joined_)
    for_each_file_of(*j.f, [&](DosFile& d, const std::string& path) {
      if (!d.apply_overlay() && !failed) {
        failed = d.last_error();
        failed_path = path;
      }
    });
  joined_.clear();
  if (failed) {
    // The journal holds the action whole: the next start finishes it.
    for (auto& [folder, changes] : by_folder) journal_of(folder).keep = true;
    file_error(failed, failed_path);
  }
  for (auto& [folder, changes] : by_folder) {
    mark_applied(folder);
    FolderJournal& j = journal_of(folder);
    if (j.size > g_checkpoint_bytes && !checkpoint(j, folder))
      file_error(j.file.last_error(), j.path);
  }
}

bool statement_needs_action(const FileControlBlock& f) {
  return f.commit_mode == CommitMode::EveryStatement && !f.read_only;
}

size_t journal_records_left(const std::string& folder) {
  return count_records_left(folder);
}

}  // namespace zv
