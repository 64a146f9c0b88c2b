// OPEN, CREATE and CLOSE.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/core/exit_routines.h"
#include "engine/core/run_error.h"
#include "engine/data/data_recovery.h"
#include "engine/data/file_locks.h"
#include "engine/data/file_system_calls.h"
#include "engine/data/folder_lock.h"
#include "engine/data/memo_file.h"
#include "engine/data/open_files.h"
#include "engine/data/record_statements.h"

namespace zv {

namespace {

std::vector<FileControlBlock*>& open_blocks() {
  static std::vector<FileControlBlock*> blocks;
  return blocks;
}

bool exists(const std::string& path) {
  struct stat st;
  return file_system_calls().stat(path.c_str(), &st) == 0;
}

// Closes whatever of the file is open and forgets its registrations.
void close_everything(FileControlBlock& f) {
  for (auto& k : f.keys) {
    if (k.file.is_open()) unregister_open_file(k.path);
    close_key_file(k);
  }
  if (f.memo_file.is_open()) unregister_open_file(f.memo_path);
  f.memo_file.close();
  if (f.data.is_open()) unregister_open_file(f.path);
  f.data.close();
  drop_caches(f);
  f.slot_cache.set_file_size(0);
  // The descriptors took their byte locks with them.
  forget_lock_of(f);
  if (f.holds_folder) release_folder(f.path);
  f.holds_folder = false;
  f.open_state = 0;
  f.sequence_mode = kSequenceNone;
  auto& blocks = open_blocks();
  blocks.erase(std::remove(blocks.begin(), blocks.end(), &f), blocks.end());
}

int open_checked(FileControlBlock& f, const std::string& path) {
  // A clerk holds the folder's gate for as long as it has a file of it
  // open; a reader takes no gate and shares the data file with the clerks'
  // statements (folder_lock.h).
  if (!f.read_only) {
    if (int err = acquire_folder(path)) return err;
    f.holds_folder = true;
  }
  if (int err = f.data.open(path, f.read_only)) {
    if (f.holds_folder) release_folder(path);
    f.holds_folder = false;
    return err;
  }
  f.path = path;
  if (!register_open_file(path, f.data.fd(), f.owner, OpenFileKind::Data)) {
    f.data.close();
    if (f.holds_folder) release_folder(path);
    f.holds_folder = false;
    return kFileAlreadyOpen;
  }
  // A reader holds its shared lock until it closes the file: its view is
  // one state of the file.  A clerk's OPEN is one statement, under the
  // file's exclusive lock (it may mend a change cut off by a kill).
  std::optional<StatementLock> lock;
  if (f.read_only) {
    lock_file_waiting(f.data, DosFile::Lock::kShared, path);
  } else {
    f.changes = ChangeCounter::of(path);
    f.changes_seen = f.changes.value();
    lock.emplace(f, DosFile::Lock::kExclusive);
  }
  read_header(f);
  f.slot_cache.set_file_size(uint64_t(std::max(0LL, f.data.size())));
  if (f.header.attributes & kFileAttrNoOpen) {
    close_everything(f);
    return 0;
  }
  const FileLayout& l = f.layout;
  if (!f.read_only) {
    ChangeLock change(f);
    // Write test: a file that cannot be written fails here.
    uint8_t sig[2] = {'T', '3'};
    if (!f.data.write_at(0, sig, 2)) {
      int err = f.data.last_error();
      close_everything(f);
      return err;
    }
    // The test rewrites the bytes that are there: no change to count.
    f.writes_before_lock = writes_of(f);
    if (f.header.record_length != l.record_length || f.header.key_count != l.key_count ||
        f.record.size() + kRecordPrefixSize != f.header.record_length)
      raise_error(kInvalidRecordDeclaration, f.path);
    // After a run that did not close the folder's files, every slot's
    // status is read: a power cut can leave more than the marks of a kill.
    recover_interrupted_change(f, folder_left_open(path));
  } else if (f.header.record_length != l.record_length || f.header.key_count != l.key_count ||
             f.record.size() + kRecordPrefixSize != f.header.record_length) {
    raise_error(kInvalidRecordDeclaration, f.path);
  }
  if (l.has_memo()) {
    if (f.header.memo_length != l.memo_length || f.memo.size() != l.memo_length)
      raise_error(kInvalidRecordDeclaration, f.path);
    f.memo_path = with_extension(path, ".MEM");
    if (int err = open_memo_file(f)) {
      close_everything(f);
      return err;
    }
    if (!register_open_file(f.memo_path, f.memo_file.fd(), f.owner, OpenFileKind::Memo)) {
      f.memo_file.close();
      close_everything(f);
      return kFileAlreadyOpen;
    }
  }
  f.current = 0;
  f.position = 0;
  f.prefix_status = 0;
  f.prefix_link = 0;
  f.key_position = KeyPosition{};
  f.flags = kPosBof | kPosEof | kPosWriteThrough;
  f.sequence_mode = kSequenceNone;
  f.sequence_key = -1;
  f.memo_crc = 0;
  // After a run that ended without closing the folder's files, and for the
  // start-up repair, a key file that cannot be opened is left to be rebuilt
  // (folder_repair.h) rather than failing the OPEN.
  const bool without_keys = !f.read_only && (f.open_without_keys || folder_left_open(path));
  for (auto& k : f.keys) {
    bool index = k.decl.is_index();
    k.path = key_file_name(path, k.ordinal, index);
    int err = 0;
    try {
      err = open_key_file(k, f.read_only);
    } catch (const RunError&) {
      if (!without_keys) throw;
      close_key_file(k);
      err = kKeyFileMustBeRebuilt;
    }
    if (err == 0 && !register_open_file(k.path, k.file.fd(), f.owner, OpenFileKind::Key)) {
      close_key_file(k);
      err = kFileAlreadyOpen;
    }
    if (err) {
      // An index that cannot be opened is simply left closed, and so is a
      // key file that the start-up repair is about to make anew.
      if (index || (without_keys && err == kKeyFileMustBeRebuilt)) continue;
      close_everything(f);
      return err;
    }
  }
  return 0;
}

}  // namespace

FileControlBlock::~FileControlBlock() {
  close_everything(*this);
}

int open_file(FileControlBlock& f) {
  if (!f.record_declared) raise_error(kInternalRecordNotDeclared, "ERROR IN OPEN");
  if (f.is_open()) return kFileAlreadyOpen;
  std::string path = full_data_path(f.declared_name);
  if (path.empty()) return kInvalidFilename;
  if (is_open_path(path)) return kFileAlreadyOpen;
  f.scramble_key = scramble_key_of(f.password);
  int err;
  try {
    err = open_checked(f, path);
  } catch (...) {
    close_everything(f);
    throw;
  }
  if (err || !f.data.is_open()) return err;
  f.open_state = 1;
  open_blocks().push_back(&f);
  static bool hooked = false;
  if (!hooked) {
    set_exit_step(ExitStep::kCloseFiles, [] { close_all_files(); });
    hooked = true;
  }
  return 0;
}

int create_file(FileControlBlock& f) {
  std::string path = full_data_path(f.declared_name);
  if (path.empty()) return kInvalidFilename;
  const FileLayout& l = f.layout;
  if (!(l.attributes & kFileAttrCreate)) return kNoCreateAttribute;
  std::string log = with_extension(path, ".LOG");
  if (exists(log)) raise_error(kLogoutAlreadyActive, log);
  if (f.is_open()) close_file(f);
  // The folder is taken before the file is made anew: a folder that another
  // program holds keeps its file.
  if (int err = acquire_folder(path)) return err;
  struct FolderUse {
    std::string path;
    ~FolderUse() { release_folder(path); }
  } use{path};
  f.scramble_key = scramble_key_of(f.password);
  // The data file is made under a temporary name and put in place once its
  // key and memo files are there: cut off before that, CREATE leaves no
  // data file (the next OPEN finds none and it is made again) rather than
  // one without its header or key files.
  const std::string temp = path + ".NEW";
  DosFile d;
  if (int err = d.create_new(temp)) return err;
  DataFileHeader& h = f.header;
  h = DataFileHeader{};
  h.attributes = l.attributes;
  h.key_count = l.key_count;
  h.field_count = l.field_count;
  h.picture_count = l.picture_count;
  h.array_count = l.array_count;
  h.record_length = l.record_length;
  h.first_record_offset = l.first_record_offset();
  h.record_name = l.record_name;
  h.memo_name = l.memo_name;
  h.prefix = l.prefix;
  h.further = l.further;
  h.memo_length = l.has_memo() ? l.memo_length : 0;
  h.memo_word2 = l.has_memo() ? l.memo_word2 : 0;
  f.path = path;
  stamp_header(f);
  auto head = encode_data_header(h, f.scramble_key);
  auto desc = file_form_descriptors(l, f.scramble_key);
  if (!d.write_at(0, head.data(), head.size()) ||
      !d.write_at(head.size(), desc.data(), desc.size()) || !d.commit())
    file_error(d.last_error(), temp);
  d.close();
  for (auto& k : f.keys) {
    if (k.decl.is_index()) continue;
    if (create_key_file(key_file_name(path, k.ordinal, false), k.decl) != 0)
      raise_error(kInvalidFilename, "ERROR IN CREATE");
  }
  if (l.has_memo()) {
    std::string memo = with_extension(path, ".MEM");
    if (!create_memo_file(memo)) raise_error(kInvalidFilename, memo);
  }
  sync_folder_of(path);
  if (file_system_calls().rename(temp.c_str(), path.c_str()) != 0)
    file_error(kDosAccessDenied, path);
  sync_folder_of(path);
  return open_file(f);
}

int close_file(FileControlBlock& f) {
  if (!f.is_open()) return kFileNotOpen;
  close_everything(f);
  return 0;
}

void close_all_files() {
  auto blocks = open_blocks();
  for (FileControlBlock* f : blocks) close_everything(*f);
}

void open_on_demand(FileControlBlock& f, int code_on_failure, const char* text) {
  if (f.is_open()) return;
  int err = open_file(f);
  if (err || !f.is_open())
    raise_error(code_on_failure ? code_on_failure : (err ? err : kFileNotOpen), text);
}

}  // namespace zv
