// The start-up check of a folder's data files.
//
// A run that ends without closing its files (killed, crashed, the power
// cut) can leave each file with the traces of the change it was making:
// record bookkeeping at odds with the slots, memo blocks that no record and
// no free chain holds, key files that miss the change or hold half of it.
// The next program (or tool) that writes the folder learns of it from the
// folder's lock (folder_lock.h).  Its OPEN then makes each data file's
// record bookkeeping sound from the slots' status bytes (data_recovery.h)
// and leaves a key file it cannot open closed instead of failing; once the
// files are open, and before they are used, the start-up check repairs
// each one in place:
//   1. the memo free chain takes back every block no live record holds,
//      and a partial block at the end of the memo file goes
//      (reclaim_memo_blocks); the temporary files of a rebuild or CREATE
//      that was cut off are removed (remove_leftover_files);
//   2. the file is checked with its key and memo files (check_data_file);
//      when the check names a key file, or a key file could not be opened,
//      every key file of the file is made anew (rebuild_key_files) and the
//      file is checked again: what is still found is damage no repair mends.
// A key file that is missing at start (OPEN returned 46) is made anew in
// the same way, whatever the last run did.  Every repair writes through the
// file's own control block, under its change lock, so the file stays open
// and in step; the repairs are safe to cut off in turn, since the folder
// stays marked until the repairing run closes its files.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/data/file_control_block.h"

namespace zv {

// What the check did for one data file.
struct FileRepairReport {
  std::string name;                    // the data file's name, "SALES.DAT"
  bool memo_free_chain = false;        // the memo free chain was made anew
  uint32_t memo_blocks = 0;            // lost memo blocks put back on the free chain
  uint32_t memo_partial = 0;           // bytes of a partial last memo block cut off
  bool keys_rebuilt = false;           // its key files were made anew
  std::vector<std::string> leftovers;  // temporary files of a cut-off rebuild or CREATE removed
  std::vector<std::string> findings;   // damage that no repair mends, as the check words it
  bool repaired() const {
    return memo_free_chain || memo_partial || keys_rebuilt || !leftovers.empty();
  }
};

// Where the check stands, for a progress window: file `file` (from 0) of
// `files`, and while its key files are made anew the slots read so far.
struct RepairProgress {
  enum class Step { kChecking, kRebuilding, kDone };
  size_t file = 0;
  size_t files = 0;
  std::string name;
  Step step = Step::kChecking;
  uint32_t done = 0;
  uint32_t total = 0;
};
using RepairProgressFn = std::function<void(const RepairProgress&)>;

// Whether the check has work: the last run left the folder open, or an
// OPEN found a key file missing.  open_errors[i] is what OPEN returned for
// files[i].
bool start_check_needed(std::span<const int> open_errors, bool left_open);

// Runs the check on files that OPEN has been given (open_errors as above).
// With left_open every open file is checked and repaired; otherwise only
// those whose OPEN returned 46, which are opened again with their missing
// key files left closed and then rebuilt.  Returns one report per file it
// worked on.  Failures of the repairs raise as every data file access
// does.  Once the files are repaired the folder counts as opened cleanly
// (folder_checked); a check that fails leaves it marked for the next run.
std::vector<FileRepairReport> repair_files_at_start(std::span<FileControlBlock* const> files,
                                                    std::span<const int> open_errors,
                                                    bool left_open,
                                                    const RepairProgressFn& progress = {});

}  // namespace zv
