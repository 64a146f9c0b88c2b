// GET, ADD, PUT, DELETE and the functions POINTER, record_count, EOF, BOF.
#include <algorithm>
#include <optional>

#include "engine/core/run_error.h"
#include "engine/data/folder_lock.h"
#include "engine/data/journal.h"
#include "engine/data/memo_file.h"
#include "engine/data/record_statements.h"

namespace zv {

namespace {

// A record read by GET: the slot must hold a live record.
int get_slot(FileControlBlock& f, uint32_t n) {
  // Slot numbers start at 1, so 0 and anything past slot_count is refused before the data file is
  // read.
  if (n == 0 || n > f.header.slot_count) return kRecordNotFound;
  if (read_record(f, n) & kStatusDeleted) return kRecordNotFound;
  read_memo(f);
  f.flags |= kPosCurrent;
  f.current = n;
  return 0;
}

// Drops the current record before anything can fail. Only get_slot sets kPosCurrent again, so
// after a GET that returns an error POINTER gives 0 and PUT and DELETE are refused.
void begin_get(FileControlBlock& f) {
  f.last_statement = LastStatement::Get;
  f.flags &= uint16_t(~(kPosCurrent | kPosHeld));
  open_on_demand(f, 0, "ERROR FROM GET");
}

// After a key of the sequence changed: EOF and BOF tell whether the
// sequence position is the key's last (first) entry.
void mark_sequence_ends(FileControlBlock& f, size_t key) {
  // A change to a key the sequence does not run on leaves EOF and BOF as they are.
  if (f.sequence_mode != kSequenceKey || f.sequence_key != int(key)) return;
  const KeyControlBlock& k = f.keys[key];
  f.flags &= uint16_t(~(kPosEof | kPosBof));
  if (f.flags & kPosStart) return;
  // With a single entry both flags are set: position 7 equals last_record 7 and first_record 7.
  // Position 0 is kept out because a key without entries has 0 in both header fields.
  if (f.position != 0 && f.position == k.header.last_record) f.flags |= kPosEof;
  if (f.position != 0 && f.position == k.header.first_record) f.flags |= kPosBof;
}

// The action a changing statement is part of: the one under way, else its
// own, committed when the statement has made every write.
class StatementAction {
 public:
  explicit StatementAction(FileControlBlock& f) {
    if (statement_needs_action(f)) action_.emplace(std::vector<FileControlBlock*>{&f});
  }
  void commit() {
    // A return or a raised error before this call leaves the statement's own action uncommitted,
    // so it must come after the last write.
    if (action_) action_->commit();
  }

 private:
  std::optional<Action> action_;
};

// The precondition of PUT and DELETE: there is a current record, and if its prefix carries the
// held bit, this control block must be the one with kPosHeld.
bool may_change_current(const FileControlBlock& f) {
  if (!(f.flags & kPosCurrent)) return false;
  if ((f.prefix_status & kStatusHeld) && !(f.flags & kPosHeld)) return false;
  return true;
}

}  // namespace

int get_record(FileControlBlock& f, uint32_t n) {
  begin_get(f);
  StatementLock lock(f, DosFile::Lock::kShared);
  if (f.live_count() == 0) return kRecordNotFound;
  return get_slot(f, n);
}

int get_by_key(FileControlBlock& f, int key) {
  begin_get(f);
  StatementLock lock(f, DosFile::Lock::kShared);
  if (f.live_count() == 0) return kRecordNotFound;
  KeyControlBlock& k = f.keys[size_t(key)];
  if (!k.open) raise_error(kFileNotOpen, "ERROR FROM GET");
  // The value looked for is taken before get_slot reads the record that was found. An outcome
  // other than kFoundEqual, such as a neighbouring entry, counts as not found.
  SearchResult r = key_search(k, key_value_of(f, key));
  if (r.outcome != kFoundEqual) return kRecordNotFound;
  return get_slot(f, r.record);
}

int get_by_position(FileControlBlock& f, int key, int32_t n) {
  begin_get(f);
  StatementLock lock(f, DosFile::Lock::kShared);
  if (f.live_count() == 0) return kRecordNotFound;
  KeyControlBlock& k = f.keys[size_t(key)];
  if (!k.open) raise_error(kFileNotOpen, "ERROR FROM GET");
  // Positions run from 1 to entries: with 5 entries, 0 and 6 both give kRecordNotFound. Testing n
  // < 1 first keeps a negative number out of the unsigned conversion.
  if (n < 1 || uint32_t(n) > k.header.entries) return kRecordNotFound;
  SearchResult r = key_locate_position(k, uint32_t(n));
  if (r.outcome != kFoundEqual) return kRecordNotFound;
  return get_slot(f, r.record);
}

int add_record(FileControlBlock& f) {
  f.last_statement = LastStatement::Add;
  open_on_demand(f, 0, "ERROR IN ADD");
  // The whole statement, the duplicate checks included, under the lock.
  ChangeLock lock(f);
  // This pass only checks. Each key is tested before the first write, so an ADD refused as a
  // duplicate has changed neither the data file nor a key.
  for (size_t i = 0; i < f.keys.size(); ++i) {
    KeyControlBlock& k = f.keys[i];
    if (k.decl.is_index()) continue;
    if (!k.decl.is_key()) raise_error(kInvalidKeyDeclaration, "ERROR IN ADD");
    if (!k.open) raise_error(kFileNotOpen, "ERROR IN ADD");
    if (!(k.decl.attributes & kKeyAttrDuplicates) && key_value_exists(k, key_value_of(f, int(i))))
      return kCreatesDuplicateKey;
  }
  if (!f.record_declared) raise_error(kInvalidRecordDeclaration, "ERROR IN ADD");
  StatementAction action(f);
  StatementWrites writes(f);
  // The prefix can still hold the link and status of the record last read; the new record must
  // start without deleted or held bits.
  f.prefix_link = 0;
  f.prefix_status = 0;
  write_new_memo(f);
  // Record number 0 leaves the choice of slot to write_record, which returns the number used from
  // here on.
  uint32_t n = write_record(f, 0);
  // 0 stands for no live record. With first_live 4 and last_live 9, a record placed in slot 2
  // moves first_live to 2 and leaves last_live; one in slot 10 moves only last_live.
  if (f.header.last_live == 0 || n > f.header.last_live) f.header.last_live = n;
  if (f.header.first_live == 0 || n < f.header.first_live) f.header.first_live = n;
  f.current = n;
  stamp_header(f);
  write_header(f);
  for (size_t i = 0; i < f.keys.size(); ++i) {
    KeyControlBlock& k = f.keys[i];
    // A key with entries_deferred gets no entry here, although the duplicate check above did
    // include it.
    if (k.decl.is_index() || k.entries_deferred) continue;
    key_insert(k, n, key_value_of(f, int(i)));
    mark_sequence_ends(f, i);
  }
  // PUT and DELETE find a record's key entries by these saved values, so they must match the
  // entries just inserted.
  save_key_values(f);
  f.flags |= kPosCurrent;
  f.flags &= uint16_t(~kPosHeld);
  commit_files(f);
  action.commit();
  return 0;
}

int put_record(FileControlBlock& f) {
  f.last_statement = LastStatement::Put;
  if (!f.is_open()) return kRecordNotAvailable;
  if (!may_change_current(f)) return kRecordNotAvailable;
  if (!f.record_declared) raise_error(kInvalidRecordDeclaration, "ERROR IN PUT");
  ChangeLock lock(f);
  if (!refresh_record_as_read(f, f.current)) return kRecordNotFound;
  // The new values are collected for all keys before any write and used again in the second loop.
  std::vector<std::vector<uint8_t>> values(f.keys.size());
  for (size_t i = 0; i < f.keys.size(); ++i) {
    KeyControlBlock& k = f.keys[i];
    if (k.decl.is_index()) continue;
    if (!k.open) raise_error(kFileNotOpen, "ERROR IN PUT");
    values[i] = key_value_of(f, int(i));
    // An unchanged value is not searched for: the record's own entry would be found and reported
    // as a duplicate.
    if (values[i] != saved_key_value(f, i) && !(k.decl.attributes & kKeyAttrDuplicates) &&
        key_value_exists(k, values[i]))
      return kCreatesDuplicateKey;
  }
  StatementAction action(f);
  StatementWrites writes(f);
  // PUT ends the hold: the bit is cleared before write_record, so the slot is written without it.
  f.prefix_status &= uint8_t(~kStatusHeld);
  f.flags &= uint16_t(~kPosHeld);
  // The new memo goes into blocks of its own; the old chain is freed once
  // the record names the new one (memo_file.h).
  uint32_t old_memo = rewrite_memo(f);
  write_record(f, f.current);
  stamp_header(f);
  write_header(f);
  free_memo_after_record(f, old_memo);
  for (size_t i = 0; i < f.keys.size(); ++i) {
    KeyControlBlock& k = f.keys[i];
    if (k.decl.is_index() || values[i] == saved_key_value(f, i)) continue;
    // The old entry is removed under the saved value, because the record buffer already yields the
    // new one. If a key goes from A to B, entry A of this record is deleted and B inserted.
    key_delete(k, f.current, saved_key_value(f, i));
    key_insert(k, f.current, values[i]);
    mark_sequence_ends(f, i);
  }
  save_key_values(f);
  commit_files(f);
  action.commit();
  return 0;
}

int delete_record(FileControlBlock& f) {
  f.last_statement = LastStatement::Delete;
  if (!f.is_open()) return kRecordNotAvailable;
  if (!may_change_current(f) || (f.prefix_status & kStatusDeleted)) return kRecordNotAvailable;
  ChangeLock lock(f);
  if (!refresh_record_as_read(f, f.current)) return kRecordNotFound;
  StatementAction action(f);
  StatementWrites writes(f);
  // Writes the header, then the slot.
  uint32_t memo_first = delete_data_record(f);
  f.flags &= uint16_t(~kPosHeld);
  // The record's link on disk keeps the deleted chain; the memo chain it
  // held before is freed from its first block.
  if (f.has_memo()) free_memo_after_record(f, memo_first);
  for (size_t i = 0; i < f.keys.size(); ++i) {
    KeyControlBlock& k = f.keys[i];
    if (k.decl.is_index()) continue;
    if (!k.open) raise_error(kFileNotOpen, "ERROR IN DELETE");
    // Uses the value saved for the record, not one built from the buffer, which the program may
    // have changed since.
    key_delete(k, f.current, saved_key_value(f, i));
  }
  // f.current keeps its number, but without this flag POINTER gives 0 and a second DELETE is
  // refused.
  f.flags &= uint16_t(~kPosCurrent);
  commit_files(f);
  action.commit();
  return 0;
}

int remove_all_records(FileControlBlock& f) {
  if (!f.is_open()) return kRecordNotAvailable;
  StatementAction action(f);
  ChangeLock lock(f);
  DataFileHeader& h = f.header;
  h.slot_count = h.deleted_count = h.first_deleted = h.first_live = h.last_live = 0;
  stamp_header(f);
  write_header(f);
  if (!f.data.truncate(h.first_record_offset)) file_error(f.data.last_error(), f.path);
  // The cached slots describe records that have just been cut off.
  f.slot_cache.clear();
  if (f.memo_file.is_open()) {
    uint8_t head[kMemoHeaderSize] = {uint8_t(kMemoSignature), uint8_t(kMemoSignature >> 8)};
    if (!f.memo_file.write_at(0, head, sizeof head) || !f.memo_file.truncate(sizeof head))
      file_error(f.memo_file.last_error(), f.memo_path);
  }
  for (KeyControlBlock& k : f.keys) {
    if (!k.file.is_open()) continue;
    KeyFileHeader empty = k.header;
    // Node 1 is the root and the only leaf. It lies right behind the header block, at
    // kKeyBlockSize, which is why the file is cut to two blocks below.
    empty.root = empty.nodes = empty.last_leaf = empty.depth = 1;
    empty.entries = empty.last_record = empty.first_record = 0;
    k.header = empty;
    k.root_copy.clear();
    k.changed_nodes.clear();
    write_key_header(k);
    if (!k.file.write_at(kKeyBlockSize, k.root_copy.b.data(), kKeyBlockSize) ||
        !k.file.truncate(2 * kKeyBlockSize))
      file_error(k.file.last_error(), k.path);
    k.node_cache.clear();
    k.nodes_written = 1;
  }
  f.current = f.position = 0;
  // The sequence stands at its start and at both ends at once, with no current or held record.
  f.flags = uint16_t((f.flags | kPosBof | kPosEof | kPosStart) & ~(kPosCurrent | kPosHeld));
  sync_files(f);
  action.commit();
  return 0;
}

uint32_t pointer_of_file(const FileControlBlock& f) {
  if (!f.is_open() || !(f.flags & kPosCurrent)) return 0;
  return f.current;
}

uint32_t pointer_of_key(FileControlBlock& f, int key) {
  if (!f.is_open() || !(f.flags & kPosCurrent)) return 0;
  StatementLock lock(f, DosFile::Lock::kShared);
  KeyControlBlock& k = f.keys[size_t(key)];
  if (!k.open) return 0;
  return key_position_of(k, f.current);
}

// Unlike pointer_of_key, this opens a closed file, and a key that is not open raises an error
// instead of giving 0.
uint32_t record_count_of(FileControlBlock& f, int key) {
  open_on_demand(f, kInternalOpenFailed, "ERROR IN RECORDS");
  StatementLock lock(f, DosFile::Lock::kShared);
  KeyControlBlock& k = f.keys[size_t(key)];
  if (!k.open) raise_error(kInternalOpenFailed, "ERROR IN RECORDS");
  return k.header.entries;
}

bool eof_of(const FileControlBlock& f) {
  // A closed or empty file is at its end whatever the flags say, so a loop that tests EOF first
  // does not start.
  if (!f.is_open() || f.live_count() == 0) return true;
  return f.flags & kPosEof;
}

bool bof_of(const FileControlBlock& f) {
  if (!f.is_open() || f.live_count() == 0) return true;
  return f.flags & kPosBof;
}

}  // namespace zv
