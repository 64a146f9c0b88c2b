// Actions and the folder's journal, ZELVANTOR.JNL.
//
// An action is what one user's key press changes as a whole: a sale's save
// (PUT product, PUT company, ADD sale), a sale's change or delete with its
// totals, each batch of a reset.  Every changing statement outside an action
// is an action of its own.
//
//     Action action({&items, &companies, &sales});  // the files it may change
//     ... PUT, ADD, DELETE on those files ...
//     action.commit();                              // or the destructor undoes it
//
// While an action runs, the writes to the data, key and memo files of its
// files stay in each file's overlay (DosFile::begin_overlay), which the
// statements' own reads see.  commit() appends one record holding every
// changed byte to the journal of the files' folder, syncs the journal (the
// commit point, and the action's one sync), then writes the bytes in place
// without syncing them.  An action left without commit() (a raised error)
// leaves the files as they were, and its control blocks as they were at its
// start.  Actions nest: only the outermost commits; a statement on a file
// the outermost action does not name raises internal error 1011, and so
// does the commit of an action one of whose files was closed in it (its
// writes to that file are gone: the rest is undone).
//
// A checkpoint syncs every file the journal's records named and empties the
// journal (a new salt in its head; the file keeps its length, growing in
// steps of 256 KB of zeros, so that a record's sync seldom has a new length
// to write): when it has grown past journal_checkpoint_bytes, and when the
// folder's last file is closed (the journal is then removed).  The start of
// a run on the folder (acquire_folder, folder_lock.h) replays what a run that
// ended without its checkpoint left in the journal, before any file is
// opened.
//
// ZELVANTOR.JNL, little-endian:
//   file head, 16 bytes:
//     0  8   "ZVJNL" 0x1A 0x01 0x00
//     8  32  salt: changes at every checkpoint
//     12 32  zero
//   then records, one per committed action:
//     0  32  "ZVAC"
//     4  32  the salt of the file head (a record of another salt is stale)
//     8  32  body length B
//     12 32  number of files F (1 and up)
//     16 B   F file entries:
//              0 16 name length N (1..255), 2 N the file's name in the
//              folder (no '/'), then 64 cut: the bytes of the file kept
//              before the writes, 64 length: the file's length after them,
//              32 number of spans S, then S spans: 64 offset, 32 length L,
//              L bytes
//     16+B 32 CRC-32 (IEEE) of the bytes 0 .. 16+B
// Replaying a record cuts each file to `cut` (when longer), writes the
// spans, and sets the length: after-images, so replaying twice is harmless.
// A record that is short, of another salt, fails its CRC, names something
// outside the folder, or would make a file longer by more bytes than it
// writes ends the replay: its action never committed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/file_control_block.h"
#include "engine/data/file_locks.h"

namespace zv {

inline constexpr const char* kJournalName = "ZELVANTOR.JNL";

class Action {
 public:
  explicit Action(std::initializer_list<FileControlBlock*> files);
  explicit Action(const std::vector<FileControlBlock*>& files);
  ~Action();
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  // The outermost action: journals, syncs and applies every change of its
  // files.  A failed journal write raises (the files unchanged); a nested
  // action only marks itself done.
  void commit();
  // Whether an action is under way in this process.
  static bool active();

 private:
  struct Joined;
  void join(FileControlBlock& f);
  void roll_back();
  bool outermost_ = false;
  bool committed_ = false;
  bool failed_ = false;  // a nested action was left without commit
  std::vector<FileControlBlock*> files_;
  std::vector<Joined> joined_;
  // The outermost action holds the exclusive locks of all its files, taken
  // in one fixed order, from its start to its end (file_locks.h).
  std::unique_ptr<ActionLocks> locks_;
};

// A changing statement on f: the action it is part of (a nested one when an
// action is under way, else its own).  Files written outside actions
// (CommitMode::Deferred, a bulk import) take none.
bool statement_needs_action(const FileControlBlock& f);

// Replays the journal of `folder` when one is there, syncs the files it
// names, and removes it.  Returns false with the DOS error set when a file
// cannot be read or written; a journal that holds nothing whole is simply
// removed.  `replayed` counts the records replayed.
bool recover_journal(const std::string& folder, int* replayed = nullptr);
// Syncs the files of the journal's records and empties it.  False when a
// sync failed (the journal is kept).
bool checkpoint_journal(const std::string& folder);
// The folder's last file closed: a checkpoint, then, when no other clerk
// has the folder open (last_clerk), the journal removed.  False when the
// journal had to be kept (its records are replayed by the next start).
bool close_journal(const std::string& folder, bool last_clerk = true);
// Several clerks share the folder's journal.  One killed between its
// commit point and the end of its writes in place leaves its record
// unapplied: the next statement of another clerk that finds that (the
// folder's shared state names an applying clerk whose journal lock is gone)
// replays the record and tells every clerk's caches.  True when it did.
// It takes the locks of the record's files itself: call it holding no lock
// of the folder.
bool finish_dead_clerks_record(const std::string& folder);
// Whether such a record waits (cheap: the folder's shared state, and a try
// of the journal's lock).
bool dead_clerks_record_noted(const std::string& folder);
// The start-up replay has put every record in: no note of an applying clerk
// stays.
void forget_dead_clerks_record(const std::string& folder);

// The whole records of the current salt in the journal of `folder`, read
// without changing a byte (and never through a link): what the next start
// replays when no program holds the folder.  0 without a journal.
size_t journal_records_left(const std::string& folder);

// A journal longer than this is checkpointed after the action that grew it.
size_t journal_checkpoint_bytes();
void set_journal_checkpoint_bytes(size_t bytes);

// CRC-32 (IEEE 802.3, reflected, as zlib computes it).
uint32_t crc32_ieee(const uint8_t* bytes, size_t len, uint32_t crc = 0);

}  // namespace zv
