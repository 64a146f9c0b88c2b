/*
 * Runs one file through positioned reads, writes, cuts, syncs and a byte lock, and turns each
 * errno into a DOS error number. read_at, write_at, size and truncate first ask whether an overlay
 * is on: if so they work on pages held in memory, and if not they go straight to the descriptor.
 * begin_overlay takes the file's length as the starting point, and apply_overlay later replays the
 * cut, the changed bytes and the final length onto the file. dirty_ links the writing calls to
 * commit, which syncs only when it is set.
 */
#include "engine/data/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/core/error_state.h"
#include "engine/core/run_error.h"

namespace zv {

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dirty_(other.dirty_),
      last_error_(other.last_error_),
      reads_(other.reads_),
      writes_(other.writes_),
      overlay_(std::move(other.overlay_)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  // Without this test a self-move would close the very descriptor it is meant to keep.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    dirty_ = other.dirty_;
    last_error_ = other.last_error_;
    reads_ = other.reads_;
    writes_ = other.writes_;
    overlay_ = std::move(other.overlay_);
  }
  return *this;
}

DosFile::~DosFile() {
  close();
}

int DosFile::open(const std::string& path, bool read_only) {
  close();
  int fd = file_system_calls().open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return fail_on(path, errno);
  struct stat st;
  bool known = file_system_calls().fstat(fd, &st) == 0;
  // A directory can be opened read-only, so the open alone does not refuse it. It gives 5 here; a
  // device, a pipe or a failed fstat gives 2.
  if (!known || !S_ISREG(st.st_mode)) {
    file_system_calls().close(fd);
    return fail_as((known && S_ISDIR(st.st_mode)) ? kDosAccessDenied : kDosFileNotFound);
  }
  fd_ = fd;
  dirty_ = false;
  reads_ = writes_ = 0;
  return succeeded();
}

int DosFile::create(const std::string& path) {
  close();
  int fd = file_system_calls().open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail_on(path, errno);
  fd_ = fd;
  // Creating or emptying the file is itself a change, so commit syncs it even when no byte is
  // written afterwards.
  dirty_ = true;
  reads_ = writes_ = 0;
  return succeeded();
}

int DosFile::create_new(const std::string& path) {
  close();
  if (file_system_calls().unlink(path.c_str()) != 0 && errno != ENOENT) return fail_on(path, errno);
  int fd = file_system_calls().open(path.c_str(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail_on(path, errno);
  fd_ = fd;
  dirty_ = true;
  reads_ = writes_ = 0;
  return succeeded();
}

int DosFile::open_shared_own(const std::string& path, bool* made) {
  close();
  *made = false;
  int fd = -1;
  // Another program may make it between the two opens: then it is opened.
  for (int tries = 0; fd < 0 && tries < 3; ++tries) {
    // Opening comes first, creating only after ENOENT. If another program creates the file in
    // between, O_EXCL fails with EEXIST and the next round opens that file. A link under the name
    // fails with ELOOP and ends the loop at once. After three lost rounds the EEXIST still in
    // errno is what gets reported.
    fd = file_system_calls().open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) break;
    fd = file_system_calls().open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                  0666);
    if (fd >= 0) *made = true;
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail_on(path, errno);
  struct stat st;
  bool known = file_system_calls().fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    file_system_calls().close(fd);
    return fail_as(kDosAccessDenied);
  }
  fd_ = fd;
  dirty_ = *made;
  reads_ = writes_ = 0;
  return succeeded();
}

DosFile::LockTry DosFile::try_lock(Lock kind) {
  // The zeroed struct matters: open-file-description locks require l_pid to be 0.
  struct flock fl {};
  fl.l_type = short(kind == Lock::kNone ? F_UNLCK : kind == Lock::kShared ? F_RDLCK : F_WRLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  while (file_system_calls().fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return LockTry::kBusy;
    fail_with(errno);
    return LockTry::kFailed;
  }
  // Taking or giving back a lock leaves the last DOS error alone: a lock is
  // given back on the way out of a statement that failed, whose error the
  // report gives.
  return LockTry::kTaken;
}

int DosFile::fail_on(const std::string& path, int err) {
  fail_with(err);
  set_failed_path(path);
  return last_error_;
}

// The last DOS error is that of the last call: a failure's number, 0 after
// a call that succeeded.
int DosFile::fail_with(int err) {
  set_dos_error_from_errno(err);
  last_error_ = dos_error_from_errno(err);
  // Callers take 0 as success, so an errno without a DOS number becomes 5.
  if (last_error_ == 0) return fail_as(kDosAccessDenied);
  return last_error_;
}

int DosFile::fail_as(int dos_error) {
  set_dos_error(dos_error);
  return last_error_ = dos_error;
}

// Clears only the shared DOS error. last_error_ keeps the number of the last failure, so read it
// only after a call that reported one.
int DosFile::succeeded() {
  set_dos_error(0);
  return 0;
}

// Writes still held in an overlay are dropped, so apply_overlay has to come before this. A second
// call does nothing more, and the read and write counts stay readable.
void DosFile::close() {
  if (fd_ >= 0) file_system_calls().close(fd_);
  fd_ = -1;
  dirty_ = false;
  overlay_.reset();
}

long DosFile::read_at(uint64_t offset, void* buf, size_t len) {
  ++reads_;
  if (overlay_) return read_overlay(offset, static_cast<uint8_t*>(buf), len);
  return read_disk(offset, buf, len);
}

long DosFile::read_disk(uint64_t offset, void* buf, size_t len) {
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < len) {
    ssize_t n = file_system_calls().pread(fd_, p + done, len - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_with(errno);
      return -1;
    }
    // End of file ends the loop without an error: 50 bytes asked for at offset 80 of a 100-byte
    // file give 20, then 0, and the call returns 20.
    if (n == 0) break;
    done += size_t(n);
  }
  succeeded();
  return long(done);
}

bool DosFile::write_at(uint64_t offset, const void* buf, size_t len) {
  ++writes_;
  if (overlay_) return write_overlay(offset, static_cast<const uint8_t*>(buf), len);
  return write_disk(offset, buf, len);
}

bool DosFile::write_disk(uint64_t offset, const void* buf, size_t len) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  // Set before the first pwrite, because a write that fails half way may already have changed the
  // file.
  dirty_ = true;
  while (done < len) {
    ssize_t n = file_system_calls().pwrite(fd_, p + done, len - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_with(errno);
      return false;
    }
    // A pwrite of 0 bytes sets no errno and would keep the loop turning forever, so it counts as a
    // failure.
    if (n == 0) {
      fail_as(kDosAccessDenied);
      return false;
    }
    done += size_t(n);
  }
  succeeded();
  return true;
}

long long DosFile::size() {
  if (overlay_) return (long long)overlay_->length;
  struct stat st;
  if (file_system_calls().fstat(fd_, &st) != 0) {
    fail_with(errno);
    return -1;
  }
  succeeded();
  return st.st_size;
}

bool DosFile::truncate(uint64_t length) {
  if (overlay_) {
    FileOverlay& o = *overlay_;
    // What lies past the new length reads as zeros from now on (past the
    // cut, the file's own bytes too), and is no longer the action's to
    // write.
    o.cut = std::min(o.cut, length);
    for (auto it = o.pages.begin(); it != o.pages.end();) {
      const uint64_t start = it->first * kOverlayPage;
      if (start >= length) {
        it = o.pages.erase(it);
        continue;
      }
      // With a cut to 5000, page 1 starts at 4096 and keeps 904 bytes: a run [800, 1000) becomes
      // [800, 904), and a run [950, 1000) becomes the empty [904, 904). Page 2 starts at 8192 and
      // is erased.
      const uint32_t keep = uint32_t(std::min<uint64_t>(kOverlayPage, length - start));
      it->second.hi = std::min(it->second.hi, keep);
      it->second.lo = std::min(it->second.lo, it->second.hi);
      ++it;
    }
    // Growing moves only the length. A 10000-byte file cut to 6000 and then set to 9000 keeps cut
    // at 6000, so bytes 6000 to 8999 read as zeros.
    o.length = length;
    return true;
  }
  return truncate_disk(length);
}

bool DosFile::truncate_disk(uint64_t length) {
  dirty_ = true;
  while (file_system_calls().ftruncate(fd_, off_t(length)) != 0) {
    if (errno == EINTR) continue;
    fail_with(errno);
    return false;
  }
  succeeded();
  return true;
}

bool g_commit_to_disk = true;

bool DosFile::commit() {
  if (overlay_ || !dirty_ || fd_ < 0) return true;
  if (!g_commit_to_disk) {
    dirty_ = false;
    return true;
  }
  // On failure dirty_ stays set, so a later commit tries again.
  if (file_system_calls().fdatasync(fd_) != 0) {
    fail_with(errno);
    return false;
  }
  dirty_ = false;
  succeeded();
  return true;
}

// Unlike commit this does not look at dirty_, which apply_overlay clears for journaled writes that
// are not yet synced.
bool DosFile::sync() {
  if (fd_ < 0 || !g_commit_to_disk) return true;
  if (file_system_calls().fdatasync(fd_) != 0) {
    fail_with(errno);
    return false;
  }
  dirty_ = false;
  succeeded();
  return true;
}

// --- the overlay of an action -------------------------------------------------

bool FileOverlay::changed() const {
  // Comparing the length alone would miss a file cut from 10000 to 6000 and grown back to 10000;
  // cut still says 6000.
  if (cut != disk_length || length != disk_length) return true;
  for (const auto& [number, page] : pages)
    if (page.lo < page.hi) return true;
  return false;
}

std::vector<FileOverlay::Span> FileOverlay::spans() const {
  std::vector<Span> out;
  for (const auto& [number, page] : pages) {
    const uint64_t start = number * kOverlayPage;
    // A write_overlay that failed part way can leave changed bytes past length, since it raises
    // length only at its end. They are skipped or clipped here. The spans point into the pages and
    // hold only while those stay unchanged.
    if (page.lo >= page.hi || start + page.lo >= length) continue;
    const uint64_t hi = std::min<uint64_t>(start + page.hi, length);
    out.push_back({start + page.lo, page.bytes.get() + page.lo, size_t(hi - start - page.lo)});
  }
  return out;
}

void DosFile::begin_overlay() {
  if (overlay_ || fd_ < 0) return;
  // Must run before overlay_ is set, or size would answer from the overlay.
  long long n = size();
  auto o = std::make_unique<FileOverlay>();
  o->disk_length = o->cut = o->length = n > 0 ? uint64_t(n) : 0;
  overlay_ = std::move(o);
}

// Reads what lies beneath the changed bytes and always fills the whole buffer unless the disk read
// fails. With cut at 5000, 4096 bytes from offset 4096 are 904 from the file and 3192 zeros.
long DosFile::read_base(uint64_t offset, uint8_t* buf, size_t len) {
  const FileOverlay& o = *overlay_;
  size_t from_disk = offset < o.cut ? size_t(std::min<uint64_t>(len, o.cut - offset)) : 0;
  if (from_disk) {
    long got = read_disk(offset, buf, from_disk);
    if (got < 0) return -1;
    from_disk = size_t(got);
  }
  std::memset(buf + from_disk, 0, len - from_disk);
  return long(len);
}

long DosFile::read_overlay(uint64_t offset, uint8_t* buf, size_t len) {
  const FileOverlay& o = *overlay_;
  if (offset >= o.length) return 0;
  len = size_t(std::min<uint64_t>(len, o.length - offset));
  size_t done = 0;
  while (done < len) {
    const uint64_t at = offset + done;
    const uint64_t number = at / kOverlayPage;
    const size_t in = size_t(at % kOverlayPage);
    const size_t take = std::min(len - done, kOverlayPage - in);
    auto it = o.pages.find(number);
    // The page's changed bytes, and around them the file's own.
    size_t lo = in + take, hi = in + take;
    // Clamping the run to the piece splits it in three. For a run [100, 200) and 300 bytes read
    // from page offset 50, bytes 50 to 99 come from the base, 100 to 199 from the page and 200 to
    // 349 from the base. Without a run, lo and hi both stay at the end and the base gives
    // everything.
    if (it != o.pages.end() && it->second.lo < it->second.hi) {
      lo = std::clamp<size_t>(it->second.lo, in, in + take);
      hi = std::clamp<size_t>(it->second.hi, lo, in + take);
    }
    if (lo > in && read_base(at, buf + done, lo - in) < 0) return -1;
    if (hi > lo) std::memcpy(buf + done + (lo - in), it->second.bytes.get() + lo, hi - lo);
    if (in + take > hi &&
        read_base(number * kOverlayPage + hi, buf + done + (hi - in), in + take - hi) < 0)
      return -1;
    done += take;
  }
  return long(done);
}

bool DosFile::write_overlay(uint64_t offset, const uint8_t* buf, size_t len) {
  FileOverlay& o = *overlay_;
  size_t done = 0;
  while (done < len) {
    const uint64_t at = offset + done;
    const uint64_t number = at / kOverlayPage;
    const uint64_t start = number * kOverlayPage;
    const uint32_t in = uint32_t(at % kOverlayPage);
    const uint32_t take = uint32_t(std::min<size_t>(len - done, kOverlayPage - in));
    FileOverlay::Page& page = o.pages[number];
    if (!page.bytes) page.bytes = std::make_unique_for_overwrite<uint8_t[]>(kOverlayPage);
    // Covers a new page and one whose run a truncate emptied; the old bytes there mean nothing, so
    // the run starts afresh.
    if (page.lo == page.hi) {
      page.lo = in;
      page.hi = in + take;
    } else {
      // A page holds one run of changed bytes: the file's bytes between
      // two runs join them.
      uint8_t* p = page.bytes.get();
      // A run [100, 200) and a write at [300, 350) need bytes 200 to 299 from the base before the
      // run can become [100, 350). Runs that touch or overlap need no read. The bounds move only
      // after the reads succeed, so a failed one leaves this page's run as it was.
      if (in + take < page.lo &&
          read_base(start + in + take, p + in + take, page.lo - in - take) < 0)
        return false;
      if (in > page.hi && read_base(start + page.hi, p + page.hi, in - page.hi) < 0) return false;
      page.lo = std::min(page.lo, in);
      page.hi = std::max(page.hi, in + take);
    }
    std::memcpy(page.bytes.get() + in, buf + done, take);
    done += take;
  }
  o.length = std::max(o.length, offset + len);
  return true;
}

bool DosFile::apply_overlay(Applied how) {
  if (!overlay_) return true;
  // The overlay ends here whatever follows: after a false return the file may hold part of the
  // writes, and nothing is held back any more.
  std::unique_ptr<FileOverlay> o = std::move(overlay_);
  // The cut goes first, so that old bytes past it cannot show up again when the file later grows.
  if (o->cut < o->disk_length && !truncate_disk(o->cut)) return false;
  uint64_t end = o->cut;
  // Spans that follow one another go out in one write, up to a bound.
  constexpr size_t kMostInOneWrite = size_t(1) << 20;
  std::vector<uint8_t> joined;
  uint64_t joined_at = 0;
  auto flush = [&] {
    if (joined.empty()) return true;
    const bool ok = write_disk(joined_at, joined.data(), joined.size());
    joined.clear();
    return ok;
  };
  const std::vector<FileOverlay::Span> spans = o->spans();
  const FileOverlay::Span* head = nullptr;
  for (const FileOverlay::Span& s : spans) {
    end = std::max(end, s.offset + s.len);
    // A page yields at most one span, so there is at most one head. The pointer stays good because
    // spans is not changed afterwards.
    if (s.offset < kOverlayPage) {
      head = &s;
      continue;
    }
    // A span joins the buffer only if it starts where the buffer ends: after bytes up to 8192, a
    // span at 8192 joins and one at 8200 starts a new write.
    if (!joined.empty() &&
        (joined_at + joined.size() != s.offset || joined.size() + s.len > kMostInOneWrite) &&
        !flush())
      return false;
    if (joined.empty()) joined_at = s.offset;
    joined.insert(joined.end(), s.bytes, s.bytes + s.len);
  }
  if (!flush()) return false;
  if (head && !write_disk(head->offset, head->bytes, head->len)) return false;
  // end is the length the writes leave behind. It falls short when the action grew the file
  // without writing there: cut 6000 and length 9000 with no spans needs this call to add the
  // zeros.
  if (end != o->length && !truncate_disk(o->length)) return false;
  // The journal keeps these writes durable until its checkpoint syncs them.
  if (how == Applied::kJournaled) dirty_ = false;
  return true;
}

void file_error(int dos_error, const std::string& path) {
  if (dos_error == 0) dos_error = kDosAccessDenied;
  // A full disk names itself: the number alone would send the user to the
  // permissions.
  if (dos_error == kDosAccessDenied && last_error_is_disk_full())
    raise_error(dos_error, path + ": disk full");
  raise_error(dos_error, path + " :" + std::to_string(dos_error));
}

void sync_folder_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  // "a.dat" gives ".", "/a.dat" gives "/" and "/x/a.dat" gives "/x".
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = file_system_calls().open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  file_system_calls().fsync(fd);
  file_system_calls().close(fd);
}

}  // namespace zv
