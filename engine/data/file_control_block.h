// The run-time state of a declared file (FileControlBlock) and the
// low-level operations on its data file: the header, record slots, the
// deleted chain.
//
// A FileControlBlock is made from the declared name, the FileDeclaration
// bytes and the record and memo buffers; nothing else of the engine is
// needed, so tools open files the same way the statements do.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/data/change_counters.h"
#include "engine/data/data_file_header.h"
#include "engine/data/dos_file.h"
#include "engine/data/file_declaration.h"
#include "engine/data/key_file.h"
#include "engine/data/position_flags.h"

namespace zv {

// Last statement codes.
enum class LastStatement : uint8_t {
  None = 0,
  Set = 1,
  Get = 2,
  Next = 3,
  Previous = 4,
  Add = 5,
  Put = 6,
  Delete = 7,
  Skip = 18
};

inline constexpr size_t kSlotCacheBlock = 4096;

// When a changing statement's writes reach the disk.  EveryStatement: ADD,
// PUT and DELETE are actions (journal.h), durable through the journal before
// they return, as the program always has them.  InOrder: without the
// journal, each statement syncs its files in the order that leaves the
// marks of data_recovery.h (how earlier versions wrote, and what the tests
// of those marks write).  Deferred: they leave the syncs to sync_files(),
// which a bulk import calls after each batch of rows and at its end, and
// their key changes wait for it too.
enum class CommitMode : uint8_t { EveryStatement, InOrder, Deferred };

inline constexpr int kSequenceNone = 0;
inline constexpr int kSequenceRecord = 1;
inline constexpr int kSequenceKey = 2;

struct FileControlBlock {
  FileControlBlock() = default;
  FileControlBlock(const FileControlBlock&) = delete;
  FileControlBlock& operator=(const FileControlBlock&) = delete;
  // Closes the files that are still open.
  ~FileControlBlock();

  // The declaration.
  std::string declared_name;  // as declared, e.g. "SALES.DAT"
  std::string owner;          // symbol named in open_files (the prefix)
  std::vector<uint8_t> declaration;
  FileLayout layout;
  bool record_declared = true;  // the file's record entry is a record
  std::span<uint8_t> record;    // the record buffer (data length bytes)
  std::span<uint8_t> memo;      // the memo buffer (memo length) or empty
  std::string password;         // source of the scrambling key
  uint16_t scramble_key = 0;

  // Open files.
  std::string path;
  std::string memo_path;
  DosFile data;
  DosFile memo_file;
  int open_state = 0;  // 0 closed, 1 open
  // Set before OPEN by a reader: the files are opened read-only, without
  // the folder's lock and without OPEN's repairs (folder_lock.h).
  bool read_only = false;
  bool holds_folder = false;  // this open counts as a user of the folder lock
  // Sharing the file with other programs (file_locks.h): the byte lock
  // this process holds, how many statements and actions hold it, the
  // file's change counter and its value when the caches were last known
  // good, and the writes made before the lock was taken.
  DosFile::Lock lock_kind = DosFile::Lock::kNone;
  int lock_uses = 0;
  ChangeCounter changes;
  uint64_t changes_seen = 0;
  uint64_t writes_before_lock = 0;
  // Set before OPEN by the start-up repair (folder_repair.h), and in effect
  // when the folder's last run ended without closing its files: a key file
  // that is missing or damaged is left closed, to be rebuilt, instead of
  // failing the OPEN.
  bool open_without_keys = false;

  // Counts taken from the header and kept in step with it.
  DataFileHeader header;
  // The data file's bytes as last read or written, in blocks of
  // kSlotCacheBlock.
  BlockCache slot_cache{kSlotCacheBlock};

  // Reading and writing state.
  uint16_t flags = kPosBof | kPosEof;
  LastStatement last_statement = LastStatement::None;
  uint8_t prefix_status = 0;
  uint32_t prefix_link = 0;
  uint32_t current = 0;
  uint32_t position = 0;
  int sequence_mode = kSequenceNone;
  int sequence_key = -1;  // index into keys in key order
  KeyPosition key_position;
  uint16_t memo_crc = 0;
  CommitMode commit_mode = CommitMode::EveryStatement;

  std::vector<KeyControlBlock> keys;

  // Buffers of a block made without engine storage.
  std::vector<uint8_t> own_record;
  std::vector<uint8_t> own_memo;
  // The slot as last read, and the record buffer as last read or written:
  // the source of the keys' saved values.
  std::vector<uint8_t> slot_bytes;
  std::vector<uint8_t> record_as_read;

  bool is_open() const { return open_state != 0; }
  uint32_t live_count() const { return header.slot_count - header.deleted_count; }
  bool has_memo() const { return layout.has_memo() && !memo.empty(); }
};

// Makes the control block of a declared file.  record and memo may be empty:
// the block then owns buffers of the declared sizes.  kinds gives the value
// kind of each key's components (taken from the type codes when missing).
// Returns nullptr with a reason when the declaration is malformed.
std::unique_ptr<FileControlBlock> make_file_control_block(
    const std::string& declared_name, std::span<const uint8_t> declaration,
    std::span<uint8_t> record = {}, std::span<uint8_t> memo = {},
    const std::vector<std::vector<ValueKind>>& kinds = {}, std::string* why = nullptr);

// The full path of a declared name: trailing blanks dropped, ".DAT" added
// when there is no extension, the current folder put in front of a relative
// name, the file name (not the folder) upper-cased.  Empty when the name is
// not a valid path.
std::string full_data_path(const std::string& declared_name);

// `path` with its extension (if its file name has one) replaced by `ext`
// (".MEM", ".LOG").
std::string with_extension(const std::string& path, const char* ext);

// Data file operations.
void read_header(FileControlBlock& f);   // raises 36 on a bad header
void write_header(FileControlBlock& f);  // the whole 85 bytes
void stamp_header(FileControlBlock& f);  // change date and time = now
// Reads slot n (1..slot count): the prefix, and the data unless deleted.
// Rebuilds the keys' saved values after a live record.  Returns the status.
uint8_t read_record(FileControlBlock& f, uint32_t n);
uint8_t read_status(FileControlBlock& f, uint32_t n);
// Under the exclusive lock, before PUT or DELETE changes slot n: takes the
// slot as it is on the disk now as the record as read (another program may
// have changed it since this one read it), leaving the record buffer alone,
// so that the old key entries and memo chain are the ones the file holds.
// False when the slot is no longer live.
bool refresh_record_as_read(FileControlBlock& f, uint32_t n);
// n = 0 writes a new record and returns its number; else rewrites slot n.
uint32_t write_record(FileControlBlock& f, uint32_t n);
uint32_t take_deleted_record(FileControlBlock& f);
// Writes the slot bytes (the prefix first) of a slot that turns live or
// deleted at offset `at`: whole when they lie in one disk sector; otherwise
// in two writes with a sync between them, the status byte last when the
// slot becomes live and first when it becomes deleted (data_recovery.h).  A
// bulk import that defers its syncs writes them whole.
void write_slot_in_order(FileControlBlock& f, uint64_t at, std::span<const uint8_t> bytes,
                         bool becomes_live);
// The data part of DELETE for the current record; the first memo block the
// record held is returned for freeing.
uint32_t delete_data_record(FileControlBlock& f);
// The record buffer becomes the source of every key's saved value; each is
// built when it is first asked for.
void save_key_values(FileControlBlock& f);
const std::vector<uint8_t>& saved_key_value(FileControlBlock& f, size_t key);
std::vector<uint8_t> key_value_of(FileControlBlock& f, int key);
// The end of a changing statement: writes its key changes, then syncs
// every file it changed, unless the commit mode defers both (a bulk import:
// its key changes are then gathered until sync_files).
void commit_files(FileControlBlock& f);
// Writes the key changes gathered, then syncs every file of f written since
// its last sync, whatever the mode.
void sync_files(FileControlBlock& f);
// Forgets what the caches of the file hold (its data file's blocks, its key
// files' nodes): for when another program may have changed the files.
void drop_caches(FileControlBlock& f);
// After another program changed the file: drops the caches and reads the
// header and the open key files' headers and roots again; a reading
// position in key order is found again from its entry at the next move.
void reload_after_change(FileControlBlock& f);
// Writes made to the data, memo and key files since they were opened.
uint64_t writes_of(const FileControlBlock& f);

// Kept by ADD, PUT and DELETE: a statement that ends in a raised error
// still writes the key changes it made up to the error.
class StatementWrites {
 public:
  explicit StatementWrites(FileControlBlock& f) : f_(f) {}
  StatementWrites(const StatementWrites&) = delete;
  StatementWrites& operator=(const StatementWrites&) = delete;
  ~StatementWrites();

 private:
  FileControlBlock& f_;
};

}  // namespace zv
