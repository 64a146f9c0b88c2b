/*
 * Decides from the folder's state whether a writing command may go on, and repairs what an
 * unclosed run left. The exclusive gate is set first, then the folder is probed; unless it was
 * left open, nothing is opened here. Otherwise all the files are opened before the repair sees
 * them as one set.
 */
#include "tools/folder_check.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/run_error.h"
#include "engine/data/folder_lock.h"
#include "engine/data/folder_repair.h"
#include "engine/data/record_statements.h"
#include "tools/csv_program_files.h"

namespace zv::tools {

bool check_folder_before_writing(const std::string& dir, const char* command) {
  // The tools that write need the folder to themselves: no clerk beside them.
  set_folder_gate(FolderGate::kExclusive);
  // Any file of the table would do, as only its folder is probed.
  const std::string some_file = data_path_in(dir, program_files().front());
  if (probe_folder(folder_of(some_file)) != FolderState::kLeftOpen) return true;
  std::printf("%s: the last run did not close its files; checking them\n", dir.c_str());
  // blocks owns the control blocks and files points to them; unique_ptr keeps their addresses
  // fixed while the vector grows.
  std::vector<std::unique_ptr<FileControlBlock>> blocks;
  std::vector<FileControlBlock*> files;
  std::vector<int> open_errors;
  bool left_open = false;
  try {
    for (const ProgramFile& pf : program_files()) {
      blocks.push_back(file_block_in(dir, pf));
      FileControlBlock& f = *blocks.back();
      const int err = open_file(f);
      // Only a denied access stops here. Other codes go into open_errors, at the same index as
      // their file, for the repair to deal with.
      if (err == kDosAccessDenied) {
        std::fprintf(stderr, "tbxutil %s: %s\n", command,
                     open_failure(pf.definition.dos_name, err).c_str());
        return false;
      }
      if (f.is_open() && folder_left_open(f.path)) left_open = true;
      files.push_back(&f);
      open_errors.push_back(err);
    }
    for (const FileRepairReport& r : repair_files_at_start(files, open_errors, left_open)) {
      if (r.keys_rebuilt) std::printf("%s: key files rebuilt\n", r.name.c_str());
      if (r.memo_free_chain)
        std::printf("%s: memo free chain made anew, %u lost block%s put back\n", r.name.c_str(),
                    r.memo_blocks, r.memo_blocks == 1 ? "" : "s");
      if (r.memo_partial)
        std::printf("%s: a partial memo block (%u bytes) cut from the end of the memo file\n",
                    r.name.c_str(), r.memo_partial);
      for (const std::string& name : r.leftovers)
        std::printf("%s: removed, left by a rebuild or CREATE that was cut off\n", name.c_str());
      // Findings are printed but do not change the result: the command still goes on.
      for (const std::string& finding : r.findings) std::printf("%s\n", finding.c_str());
    }
  } catch (const RunError& e) {
    std::fprintf(stderr, "tbxutil %s: %s\n", command, run_error_text(e.code, e.text).c_str());
    return false;
  }
  return true;
}

}  // namespace zv::tools
