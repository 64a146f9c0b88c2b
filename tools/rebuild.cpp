// tbxutil rebuild DIR [FILE...]: makes the key files of the given files
// (default: all six) anew from their data files, which keep their records
// (a change cut off between slot and header is mended first).  Each key file is built under a
// temporary name and then put in place of the old one, so an interrupted rebuild leaves the old key
// file (or none) and can simply be run again.

#include <cstdio>

#include "engine/core/run_error.h"
#include "engine/data/data_recovery.h"
#include "engine/data/folder_lock.h"
#include "engine/data/key_rebuild.h"
#include "engine/data/memo_file.h"
#include "tools/command.h"
#include "tools/csv_program_files.h"
#include "tools/folder_check.h"

namespace zv::tools {

namespace {

constexpr const char* kUsage = "rebuild DIR [FILE...]";

constexpr const char* kHelp =
    "Makes the key files of the named files of DIR (default: all six) anew\n"
    "from the data files, keeping the data and the memos.  This repairs\n"
    "error 46 KEY FILE MUST BE REBUILT and key files left inconsistent by an\n"
    "interrupted program.  While the program runs on DIR, rebuild refuses:\n"
    "the folder is in use by the program.\n"
    "Exit status: 0 rebuilt, 1 a file could not be rebuilt, 2 bad usage.\n";

std::string memo_name(const std::string& data_path) {
  std::string memo = with_extension(data_path, ".MEM");
  return memo.substr(memo.find_last_of('/') + 1);
}

// Rebuilds the key files of one file; returns the problem, empty on success.
std::string rebuild_file(const std::string& dir, const ProgramFile& pf, size_t& entries) {
  std::string path = data_path_in(dir, pf);
  auto f = file_block_in(dir, pf);
  if (!f) return pf.definition.dos_name + ": declaration is malformed";
  std::string name = pf.definition.dos_name;
  if (int err = acquire_folder(path)) return open_failure(name, err, dir);
  struct FolderUse {
    std::string path;
    ~FolderUse() { release_folder(path); }
  } use{path};
  if (int err = f->data.open(path)) {
    if (err == kDosFileNotFound) return name + ": cannot be opened: " + run_error_text(err, "");
    return open_failure(name, err, dir);
  }
  f->path = path;
  try {
    // Readers wait while the files change.
    ChangeLock lock(*f);
    read_header(*f);
    if (f->header.record_length != f->layout.record_length ||
        f->header.key_count != f->layout.key_count)
      return name + ": record length or key count differs from the declaration";
    if (recover_interrupted_change(*f))
      std::printf("%s: repaired the record bookkeeping of a change that was cut off\n",
                  name.c_str());
    long long size = f->data.size();
    uint64_t want =
        f->header.first_record_offset + uint64_t(f->header.slot_count) * f->header.record_length;
    if (size < 0 || uint64_t(size) < want) return name + ": shorter than its slot count";
    // What a change cut off left beside the file: lost or partial memo
    // blocks, the temporary files of a rebuild or CREATE.
    if (f->layout.has_memo()) {
      f->memo_path = with_extension(path, ".MEM");
      if (int err = open_memo_file(*f)) return open_failure(memo_name(path), err);
      MemoReclaim memo = reclaim_memo_blocks(*f);
      if (memo.partial)
        std::printf("%s: a partial memo block (%u bytes) cut from the end of the memo file\n",
                    name.c_str(), memo.partial);
      if (memo.lost)
        std::printf("%s: %u lost memo block%s put back on the free chain\n", name.c_str(),
                    memo.lost, memo.lost == 1 ? "" : "s");
      f->memo_file.close();
    }
    for (const std::string& removed : remove_leftover_files(*f))
      std::printf("%s: removed, left by a rebuild or CREATE that was cut off\n", removed.c_str());
    rebuild_key_files(*f);
    for (const KeyControlBlock& k : f->keys) entries += k.header.entries;
  } catch (const RunError& e) {
    return name + ": " + run_error_text(e.code, e.text);
  }
  return {};
}

int rebuild_command(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error("rebuild", "no folder given");
  const std::string& dir = args[0];
  std::vector<const ProgramFile*> files;
  if (int status = folder_and_files("rebuild", args, files)) return status;
  if (!check_folder_before_writing(dir, "rebuild")) return kExitFindings;
  int status = kExitOk;
  for (const ProgramFile* f : files) {
    size_t entries = 0;
    std::string problem = rebuild_file(dir, *f, entries);
    if (!problem.empty()) {
      std::fprintf(stderr, "tbxutil rebuild: %s\n", problem.c_str());
      status = kExitFindings;
      continue;
    }
    std::printf("%s: %zu key file%s rebuilt, %zu entries\n", f->definition.dos_name.c_str(),
                f->definition.keys.size(), f->definition.keys.size() == 1 ? "" : "s", entries);
  }
  return status;
}

const ToolCommand kRebuild("rebuild", kUsage, "make key files anew from the data files", kHelp,
                           rebuild_command);

}  // namespace

}  // namespace zv::tools
