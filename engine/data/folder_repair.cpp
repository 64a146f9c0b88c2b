/*
 * Repairs a folder's data files one by one in a single pass, each through its own open control
 * block. A file whose OPEN failed for a missing key file is first opened again without it; the
 * closed key file then leads to the rebuild further down. A repair that raises ends the pass
 * before the loop that calls folder_checked, so a marker that was set stays for all the files,
 * including those already repaired.
 */
#include "engine/data/folder_repair.h"

#include <algorithm>

#include "engine/data/data_check.h"
#include "engine/data/folder_lock.h"
#include "engine/data/key_rebuild.h"
#include "engine/data/memo_file.h"
#include "engine/data/record_statements.h"

namespace zv {

namespace {

std::string base_name(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

bool names_a_key_file(const FileControlBlock& f, const std::string& problem) {
  // The problem must begin with the key file's name and a colon, so this rests on how
  // check_data_file words its findings. The colon keeps SALES.K01 from matching a problem of
  // SALES.K011.
  for (const KeyControlBlock& k : f.keys)
    if (k.decl.is_key() && problem.rfind(base_name(k.path) + ":", 0) == 0) return true;
  return false;
}

bool key_file_closed(const FileControlBlock& f) {
  return std::any_of(f.keys.begin(), f.keys.end(),
                     [](const KeyControlBlock& k) { return k.decl.is_key() && !k.open; });
}

std::vector<std::vector<ValueKind>> kinds_of(const FileControlBlock& f) {
  std::vector<std::vector<ValueKind>> kinds;
  for (const KeyControlBlock& k : f.keys) kinds.push_back(k.kinds);
  return kinds;
}

}  // namespace

// With open_errors {0, 46} the answer is true even after a clean close.
bool start_check_needed(std::span<const int> open_errors, bool left_open) {
  return left_open || std::find(open_errors.begin(), open_errors.end(),
                                int(kKeyFileMustBeRebuilt)) != open_errors.end();
}

std::vector<FileRepairReport> repair_files_at_start(std::span<FileControlBlock* const> files,
                                                    std::span<const int> open_errors,
                                                    bool left_open,
                                                    const RepairProgressFn& progress) {
  std::vector<FileRepairReport> reports;
  for (size_t i = 0; i < files.size(); ++i) {
    FileControlBlock& f = *files[i];
    // A file past the end of open_errors counts as having no error.
    if (!f.is_open() && i < open_errors.size() && open_errors[i] == kKeyFileMustBeRebuilt) {
      // Set for this one call only, so a later OPEN again reports a missing key file.
      f.open_without_keys = true;
      int err = open_file(f);
      f.open_without_keys = false;
      if (err) continue;
    }
    if (!f.is_open() || (!left_open && !key_file_closed(f))) continue;
    FileRepairReport r;
    r.name = base_name(f.path);
    RepairProgress step{.file = i, .files = files.size(), .name = r.name};
    // Counts left out go back to 0, so the kDone step carries 0 of 0.
    auto report = [&](RepairProgress::Step s, uint32_t done = 0, uint32_t total = 0) {
      step.step = s;
      step.done = done;
      step.total = total;
      if (progress) progress(step);
    };
    report(RepairProgress::Step::kChecking);
    // The check reads the files as a reader does, sharing the data file's
    // lock: it runs with no change lock held.
    auto check = [&] {
      return check_data_file(f.path, f.declaration, kinds_of(f), f.password).problems;
    };
    // Taken before the check, as a closed key file calls for the rebuild whatever the findings
    // say.
    bool rebuild = key_file_closed(f);
    if (left_open) {
      {
        ChangeLock lock(f);
        MemoReclaim memo = reclaim_memo_blocks(f);
        r.memo_free_chain = memo.rebuilt;
        r.memo_blocks = memo.lost;
        r.memo_partial = memo.partial;
        r.leftovers = remove_leftover_files(f);
      }
      r.findings = check();
      for (const std::string& problem : r.findings)
        rebuild = rebuild || names_a_key_file(f, problem);
    }
    if (rebuild) {
      report(RepairProgress::Step::kRebuilding, 0, f.header.slot_count);
      rebuild_key_files(f, [&](uint32_t done, uint32_t total) {
        report(RepairProgress::Step::kRebuilding, done, total);
      });
      // After a clean close no check runs, so findings stays empty.
      r.keys_rebuilt = true;
      // What the new key files cannot mend (a unique value held twice, damage
      // of the data or memo file) is left.
      if (left_open) r.findings = check();
    }
    report(RepairProgress::Step::kDone);
    reports.push_back(std::move(r));
  }
  // Repaired: the folder's marker may go at the last close.
  if (left_open)
    for (FileControlBlock* f : files)
      if (f->is_open()) folder_checked(f->path);
  return reports;
}

}  // namespace zv
