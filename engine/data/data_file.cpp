/*
 * Moves the header and the record slots of a data file between disk and a FileControlBlock, the
 * state these functions share. The header is read and checked first, because slot offsets and
 * record number limits come from it. Reading a record fills the prefix fields, the record buffer
 * and a snapshot from which old key values are later built; writing and deleting take their status
 * and link from those prefix fields. Adds and deletes change the header's counts and chain in
 * memory, and a separate header write stores them. Key changes gather in memory until a commit, a
 * sync or the end of a statement writes them out.
 */
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "engine/core/date.h"
#include "engine/core/run_error.h"
#include "engine/core/time_value.h"
#include "engine/data/data_recovery.h"
#include "engine/data/file_control_block.h"
#include "engine/data/key_value.h"

namespace zv {

namespace {

// Reports contents that break the file's rules, while file_error reports a failed system call. As
// it does not return, code after a check may rely on the value checked.
[[noreturn]] void damaged(const FileControlBlock& f) {
  raise_error(kInvalidDataFile, f.path);
}

// Slots count from 1, so n must not be 0: n - 1 would wrap. The product is formed in 64 bits so
// that large files do not overflow. With record length 105 and record 1 at offset 300, slot 3
// starts at 2 x 105 + 300 = 510.
uint64_t slot_offset(const FileControlBlock& f, uint32_t n) {
  return uint64_t(n - 1) * f.header.record_length + f.header.first_record_offset;
}

// Reads data file bytes through the slot cache: the number of bytes read
// (short at the end of the file); a failed read raises.
size_t read_data(FileControlBlock& f, uint64_t offset, uint8_t* out, size_t len) {
  BlockCache& cache = f.slot_cache;
  const size_t bs = cache.block_size();
  // The cache's block size must not exceed kSlotCacheBlock, since a missed block is read whole
  // into this buffer.
  uint8_t block[kSlotCacheBlock];
  size_t done = 0;
  // Each round copies what one block can give. If blocks were 4096 bytes, 100 bytes wanted at
  // offset 4050 would come as 46 from block 0 and 54 from block 1.
  while (done < len) {
    const uint64_t at = offset + done;
    const uint64_t b = at / bs;
    const size_t in = size_t(at % bs);
    size_t valid = 0;
    const uint8_t* bytes = cache.find(b, valid);
    if (!bytes) {
      long got = f.data.read_at(b * bs, block, bs);
      if (got < 0) file_error(f.data.last_error(), f.path);
      valid = size_t(got);
      cache.insert(b, block, valid);
      bytes = block;
    }
    // The file ends at or before the wanted byte. Stopping here also keeps valid - in from
    // wrapping below zero.
    if (in >= valid) break;
    const size_t take = std::min(len - done, valid - in);
    std::memcpy(out + done, bytes + in, take);
    done += take;
    // A block that came up short is the last of the file, so the next one is not tried.
    if (valid < bs) break;
  }
  return done;
}

void write_data(FileControlBlock& f, uint64_t offset, const uint8_t* bytes, size_t len,
                bool extends_file = false) {
  // The file is written before the cache: a failed write raises first, and the cache never shows
  // bytes that the file refused.
  if (!f.data.write_at(offset, bytes, len)) file_error(f.data.last_error(), f.path);
  f.slot_cache.update(offset, bytes, len, extends_file);
}

}  // namespace

// Stores a slot so that a cut between its two writes cannot leave a live status beside a link that
// is not the record's own. A slot becoming live gets its link and data first, then a commit, then
// the status byte; a slot being deleted gets its status first, as its new link would otherwise be
// taken for a memo chain. The bytes must not be empty.
void write_slot_in_order(FileControlBlock& f, uint64_t at, std::span<const uint8_t> bytes,
                         bool becomes_live) {
  // A slot inside one sector goes out in a single write. If sectors were 512 bytes, 105 bytes at
  // offset 1000 would end at 1104, in sector 2 after starting in sector 1, and be split. Deferred
  // mode skips the split and its commit in the middle.
  const bool one_sector = at / kDiskSector == (at + bytes.size() - 1) / kDiskSector;
  if (one_sector || f.commit_mode == CommitMode::Deferred)
    return write_data(f, at, bytes.data(), bytes.size());
  const std::span<const uint8_t> status = bytes.first(1), rest = bytes.subspan(1);
  const std::span<const uint8_t> first = becomes_live ? rest : status;
  const std::span<const uint8_t> second = becomes_live ? status : rest;
  write_data(f, at + (becomes_live ? 1 : 0), first.data(), first.size());
  if (!f.data.commit()) file_error(f.data.last_error(), f.path);
  write_data(f, at + (becomes_live ? 0 : 1), second.data(), second.size());
}

// Builds a control block without opening a file; returns null when the declaration does not parse.
// A record or memo buffer passed in is referred to, not copied, so it must outlive the block; an
// empty one is replaced by a blank buffer the block owns.
std::unique_ptr<FileControlBlock> make_file_control_block(
    const std::string& declared_name, std::span<const uint8_t> declaration,
    std::span<uint8_t> record, std::span<uint8_t> memo,
    const std::vector<std::vector<ValueKind>>& kinds, std::string* why) {
  auto layout = parse_file_declaration(ByteView(declaration), why);
  if (!layout) return nullptr;
  auto f = std::make_unique<FileControlBlock>();
  f->declared_name = declared_name;
  f->owner = layout->prefix;
  f->declaration.assign(declaration.begin(), declaration.end());
  f->layout = *layout;
  if (record.empty()) {
    f->own_record.assign(layout->data_length(), ' ');
    f->record = f->own_record;
  } else {
    f->record = record;
  }
  if (layout->has_memo()) {
    if (memo.empty()) {
      f->own_memo.assign(layout->memo_length, ' ');
      f->memo = f->own_memo;
    } else {
      f->memo = memo;
    }
  }
  f->scramble_key = scramble_key_of(f->password);
  int ordinal = 0;
  for (size_t i = 0; i < layout->keys.size(); ++i) {
    KeyControlBlock k;
    k.decl = layout->keys[i];
    k.ordinal = ++ordinal;
    // The caller's kinds count only when there is one for each key component; otherwise they are
    // derived from the declared type codes.
    if (i < kinds.size() && kinds[i].size() == k.decl.components.size()) {
      k.kinds = kinds[i];
    } else {
      for (auto& c : k.decl.components) k.kinds.push_back(value_kind_of_type_code(c.type));
    }
    k.saved_value.assign(k.key_length(), ' ');
    k.position_entry.assign(k.entry_length(), 0);
    f->keys.push_back(std::move(k));
  }
  return f;
}

// A dot counts as the start of an extension only after the last slash: with ".MEM", /data.d/CUST
// becomes /data.d/CUST.MEM, and /data.d/CUST.DAT gives the same.
std::string with_extension(const std::string& path, const char* ext) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  std::string base = path;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  return base + ext;
}

// Turns a declared name into an absolute path, or an empty string when the name is unusable or the
// current folder cannot be read. In the current folder /work, " sub/cust " becomes
// /work/sub/CUST.DAT: blanks are trimmed, .DAT is added where the file name has no dot, and only
// the file name is put in capitals, ASCII letters alone.
std::string full_data_path(const std::string& declared_name) {
  std::string name = declared_name;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  size_t lead = name.find_first_not_of(' ');
  // A name may be a whole path (the tools name the folder): it is bounded
  // as the system bounds paths, and the file's own name as a file name.
  if (lead == std::string::npos || name.size() >= PATH_MAX || name.find('\0') != std::string::npos)
    return {};
  name = name.substr(lead);
  auto slash = name.find_last_of('/');
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (file.empty() || file == "." || file == ".." || file.size() > NAME_MAX) return {};
  if (file.find('.') == std::string::npos) file += ".DAT";
  for (auto& c : file)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  if (folder.empty() || folder[0] != '/') {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return {};
    std::string base = cwd;
    if (base.empty() || base.back() != '/') base += '/';
    folder = base + folder;
  }
  return folder + file;
}

// Replaces f.header only once decoding and the checks succeed, so a raised error leaves the former
// header in place, though the cache is already empty. The first and last live numbers must both be
// 0 or both be set. The scramble key must be in place before the call.
void read_header(FileControlBlock& f) {
  // A header read anew starts the slot cache anew.
  f.slot_cache.clear();
  uint8_t b[kDataHeaderSize];
  long got = f.data.read_at(0, b, sizeof b);
  if (got < 0) file_error(f.data.last_error(), f.path);
  DataFileHeader h;
  if (decode_data_header(ByteView(b, size_t(got)), f.scramble_key, h) != HeaderFault::None)
    damaged(f);
  // Every count is checked against the others before it is used.
  if (h.record_length <= kRecordPrefixSize || h.first_record_offset < kDataHeaderSize ||
      h.deleted_count > h.slot_count || h.last_live > h.slot_count || h.first_live > h.slot_count ||
      h.first_deleted > h.slot_count || (h.first_live == 0) != (h.last_live == 0) ||
      h.first_live > h.last_live)
    damaged(f);
  f.header = h;
}

void write_header(FileControlBlock& f) {
  auto b = encode_data_header(f.header, f.scramble_key);
  write_data(f, 0, b.data(), b.size());
}

// Changes the header in memory only; write_header must follow to store it.
void stamp_header(FileControlBlock& f) {
  f.header.change_date = uint32_t(today_day_number());
  f.header.change_time = uint32_t(clock_time_value());
}

uint8_t read_status(FileControlBlock& f, uint32_t n) {
  if (n == 0 || n > f.header.slot_count) damaged(f);
  uint8_t s;
  if (read_data(f, slot_offset(f, n), &s, 1) < 1) damaged(f);
  return s;
}

// Returns the status. For a deleted slot only the prefix fields are set, and the record buffer and
// the key snapshot keep their former contents, so callers must test the status before using the
// record.
uint8_t read_record(FileControlBlock& f, uint32_t n) {
  if (n == 0 || n > f.header.slot_count) damaged(f);
  // Prefix and data in one read, mostly from the slot cache.
  const size_t len = f.layout.data_length();
  std::vector<uint8_t>& slot = f.slot_bytes;
  slot.resize(kRecordPrefixSize + len);
  size_t got = read_data(f, slot_offset(f, n), slot.data(), slot.size());
  if (got < kRecordPrefixSize) damaged(f);
  f.prefix_status = slot[0];
  f.prefix_link = load_u32(&slot[1]);
  if (f.prefix_status & kStatusDeleted) return f.prefix_status;
  if (got < slot.size()) damaged(f);
  uint8_t* data = slot.data() + kRecordPrefixSize;
  // Unscrambles the copy in slot_bytes; the slot cache keeps the bytes as they are stored.
  if (f.layout.attributes & kFileAttrScrambleData) scramble(data, len, f.scramble_key);
  std::memcpy(f.record.data(), data, std::min(len, f.record.size()));
  save_key_values(f);
  return f.prefix_status;
}

// Brings the snapshot and prefix up to date from the file but leaves the record buffer alone, so
// changes made there survive. Returns false, changing neither, when the number is out of range or
// the slot is deleted.
bool refresh_record_as_read(FileControlBlock& f, uint32_t n) {
  if (n == 0 || n > f.header.slot_count) return false;
  const size_t len = f.layout.data_length();
  std::vector<uint8_t> slot(kRecordPrefixSize + len);
  size_t got = read_data(f, slot_offset(f, n), slot.data(), slot.size());
  if (got < kRecordPrefixSize) damaged(f);
  if (slot[0] & kStatusDeleted) return false;
  if (got < slot.size()) damaged(f);
  uint8_t* data = slot.data() + kRecordPrefixSize;
  if (f.layout.attributes & kFileAttrScrambleData) scramble(data, len, f.scramble_key);
  const size_t keep = std::min(len, f.record.size());
  // Key values are marked for rebuilding only when the stored bytes differ from the snapshot.
  if (f.record_as_read.size() != keep || !std::equal(data, data + keep, f.record_as_read.begin())) {
    f.record_as_read.assign(data, data + keep);
    for (auto& k : f.keys) k.saved_value_stale = true;
  }
  f.prefix_status = slot[0];
  f.prefix_link = load_u32(&slot[1]);
  return true;
}

// Takes the head off the deleted chain, in memory only. With chain 7, 3 and a count of 2, it
// returns 7 and leaves head 3 and count 1. Returns 0 when the file does not reuse slots or the
// chain is empty.
uint32_t take_deleted_record(FileControlBlock& f) {
  if (!(f.layout.attributes & kFileAttrReuse) || f.header.first_deleted == 0) return 0;
  uint32_t n = f.header.first_deleted;
  uint8_t p[kRecordPrefixSize];
  if (read_data(f, slot_offset(f, n), p, sizeof p) < sizeof p) damaged(f);
  // A live head is what a delete cut off between header and slot leaves behind. Returning 0 makes
  // write_record append instead of overwriting that record.
  if (!(p[0] & kStatusDeleted)) return 0;
  uint32_t next = load_u32(p + 1);
  if (next > f.header.slot_count || next == n) damaged(f);
  f.header.first_deleted = next;
  if (f.header.deleted_count) --f.header.deleted_count;
  return n;
}

// Adds a record when n is 0, otherwise rewrites slot n, and returns the slot used. The caller sets
// prefix_link beforehand, and for a rewrite prefix_status must still be that of record n, since
// its bits are kept. The changed slot count or chain head reaches the disk only through
// write_header, and the first and last live numbers are not touched here.
uint32_t write_record(FileControlBlock& f, uint32_t n) {
  uint8_t status;
  bool reused = false, appended = false;
  if (n == 0) {
    n = take_deleted_record(f);
    reused = n != 0;
    if (n == 0) {
      if (f.header.slot_count == UINT32_MAX) damaged(f);
      n = ++f.header.slot_count;
      appended = true;
    }
    status = kStatusAdded;
  } else {
    status = uint8_t(f.prefix_status | kStatusChanged);
  }
  f.prefix_status = status;
  size_t len = f.layout.data_length();
  // Blanks fill the rest of the data when the record buffer is shorter than the declared length.
  std::vector<uint8_t> slot(kRecordPrefixSize + len, ' ');
  slot[0] = status;
  store_u32(slot.data() + 1, f.prefix_link);
  std::memcpy(slot.data() + kRecordPrefixSize, f.record.data(), std::min(len, f.record.size()));
  if (f.layout.attributes & kFileAttrScrambleData)
    scramble(slot.data() + kRecordPrefixSize, len, f.scramble_key);
  // A reused slot still has a deleted status and a chain link on disk, so its parts are written in
  // order.
  if (reused)
    write_slot_in_order(f, slot_offset(f, n), slot, true);
  else
    write_data(f, slot_offset(f, n), slot.data(), slot.size(), appended);
  return n;
}

// Deletes the record f.current, whose prefix must still be the one read, and puts it at the head
// of the deleted chain. Returns its first memo block. The data bytes stay in the slot, and key
// entries are not touched here.
uint32_t delete_data_record(FileControlBlock& f) {
  uint32_t n = f.current;
  uint32_t memo_first = f.prefix_link;
  f.prefix_status = uint8_t((f.prefix_status | kStatusDeleted) & ~kStatusHeld);
  // The deleted-chain link goes into the record's link on disk; the memo
  // chain it held is returned to be freed.
  f.prefix_link = f.header.first_deleted;
  f.header.first_deleted = n;
  ++f.header.deleted_count;
  const bool record_order = f.sequence_mode == kSequenceRecord;
  // Looks downward for the new last live record. With 2, 5 and 9 live, deleting 9 passes 8, 7 and
  // 6 and stops at 5. In record order, a position met on the way, even on the record found, has
  // nothing live after it, hence the end flag.
  if (n == f.header.last_live) {
    uint32_t m = n;
    uint32_t found = 0;
    while (m > 1) {
      --m;
      if (record_order && m == f.position) f.flags |= kPosEof;
      if (!(read_status(f, m) & kStatusDeleted)) {
        found = m;
        break;
      }
    }
    f.header.last_live = found;
  }
  // The same search upward, for the first live record. Finding none clears both numbers, because
  // read_header refuses a header with only one of them set.
  if (n == f.header.first_live) {
    uint32_t m = n;
    uint32_t found = 0;
    while (m < f.header.slot_count) {
      ++m;
      if (record_order && m == f.position) f.flags |= kPosBof;
      if (!(read_status(f, m) & kStatusDeleted)) {
        found = m;
        break;
      }
    }
    f.header.first_live = found;
    if (found == 0) f.header.last_live = 0;
  }
  if (f.header.last_live == 0) f.header.first_live = 0;
  // The header is written before the slot: cut off between the two, the
  // deleted chain starts at a live record, which OPEN repairs
  // (data_recovery.h).
  stamp_header(f);
  write_header(f);
  uint8_t p[kRecordPrefixSize];
  p[0] = f.prefix_status;
  store_u32(p + 1, f.prefix_link);
  write_slot_in_order(f, slot_offset(f, n), p, false);
  return memo_first;
}

// Builds no key value yet: it copies the record and marks the values stale, so saved_key_value
// does the work only for keys that are asked for.
void save_key_values(FileControlBlock& f) {
  f.record_as_read.assign(f.record.begin(), f.record.end());
  for (auto& k : f.keys) k.saved_value_stale = true;
}

// Gives the key value of the record as it was read, whatever the record buffer holds now. The
// reference shows new contents after a later rebuild.
const std::vector<uint8_t>& saved_key_value(FileControlBlock& f, size_t key) {
  KeyControlBlock& k = f.keys[key];
  if (k.saved_value_stale) {
    build_key_value(k.decl, k.kinds, f.record_as_read, k.saved_value);
    k.saved_value_stale = false;
  }
  return k.saved_value;
}

// Builds the value from the current record buffer, in contrast to saved_key_value. The key index
// counts from 0, while ordinals count from 1.
std::vector<uint8_t> key_value_of(FileControlBlock& f, int key) {
  KeyControlBlock& k = f.keys[size_t(key)];
  return build_key_value(k.decl, k.kinds, f.record);
}

void commit_files(FileControlBlock& f) {
  // A bulk import's statements leave their key changes gathered until the
  // batch is synced: each changed node is written once a batch.
  if (f.commit_mode == CommitMode::Deferred) return;
  for (auto& k : f.keys)
    if (k.file.is_open()) write_key_changes(k);
  sync_files(f);
}

// Gathered key changes are written first so that the commits below cover them. A failed commit
// raises, leaving the files after it uncommitted.
void sync_files(FileControlBlock& f) {
  for (auto& k : f.keys)
    if (k.file.is_open()) write_key_changes(k);
  if (!f.data.commit()) file_error(f.data.last_error(), f.path);
  if (f.memo_file.is_open() && !f.memo_file.commit())
    file_error(f.memo_file.last_error(), f.memo_path);
  for (auto& k : f.keys)
    if (k.file.is_open() && !k.file.commit()) file_error(k.file.last_error(), k.path);
}

void drop_caches(FileControlBlock& f) {
  f.slot_cache.clear();
  for (auto& k : f.keys) k.node_cache.clear();
}

// The caches go first, so that the headers and later reads come from the files and not from blocks
// held before the change.
void reload_after_change(FileControlBlock& f) {
  drop_caches(f);
  read_header(f);
  for (auto& k : f.keys)
    if (k.open && k.file.is_open()) read_key_file_header(k);
  // The node a key order's position holds may be gone: it is found again
  // from the position's entry.
  if (f.sequence_mode == kSequenceKey && !(f.flags & kPosStart)) f.flags |= kPosRefind;
}

uint64_t writes_of(const FileControlBlock& f) {
  uint64_t n = f.data.writes() + f.memo_file.writes();
  for (const auto& k : f.keys) n += k.file.writes();
  return n;
}

StatementWrites::~StatementWrites() {
  // A bulk import's changes wait for its batch, unless an error cuts the
  // statement off.
  if (f_.commit_mode == CommitMode::Deferred && std::uncaught_exceptions() == 0) return;
  for (auto& k : f_.keys) {
    if (!k.file.is_open() || (k.changed_nodes.empty() && !k.header_changed)) continue;
    // Only after a raised error: that error is the one reported.
    try {
      // Each key has its own try, so a failure in one does not keep the others from being written,
      // and no exception leaves the destructor, which would end the program.
      write_key_changes(k);
    } catch (...) {
    }
  }
}

}  // namespace zv
