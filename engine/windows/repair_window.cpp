/*
 * Checks the data files at start and shows the progress and any lasting damage in a box. The need
 * for a check is settled first from the OPEN results and the folders' state; without it nothing is
 * drawn. One window follows the repair through a progress callback and closes, then a second,
 * taller one opens only if the reports hold findings, and waits for a key.
 */
#include "engine/windows/repair_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/folder_lock.h"
#include "engine/data/folder_repair.h"
#include "engine/windows/message_box.h"
#include "engine/windows/message_window.h"
#include "platform/platform.h"

namespace zv {

namespace {

constexpr int kTextCol = kRepairLeft + 3;
constexpr int kTextWidth = kRepairCols - 6;
constexpr int kStateCol = kTextCol + 14;
constexpr size_t kFindingsShown = 4;

// Cutting comes first, so the unsigned difference below cannot wrap. The padding wipes what is
// left of a longer text written there before.
std::string fitted(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s + std::string(width - s.size(), ' ');
}

std::string base_name(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0 and the whole string is returned.
  return path.substr(path.find_last_of('/') + 1);
}

// The first match wins, so damage hides any repair made to the same file.
std::string outcome(const FileRepairReport& r) {
  if (!r.findings.empty()) return "damaged, see below";
  if (r.keys_rebuilt && r.memo_free_chain) return "key files rebuilt, memo blocks freed";
  if (r.keys_rebuilt) return "key files rebuilt";
  if (r.memo_free_chain || r.memo_partial) return "memo blocks freed";
  if (!r.leftovers.empty()) return "leftover files removed";
  return "sound";
}

class RepairWindow {
 public:
  RepairWindow(std::span<FileControlBlock* const> files, bool left_open, size_t findings)
      : files_(files) {
    // The line "and N more" takes a row of its own: 6 findings need 4 + 1 = 5.
    const size_t shown = std::min(findings, kFindingsShown) + (findings > kFindingsShown);
    // Must agree with the rows that findings() writes. Three files and 6 findings give 3 + 6 + 7 =
    // 16 rows, 6 to 21: files on 10 to 12, findings on 14 to 17, the "more" line on 18 and the key
    // prompt on 20, just above the frame.
    const int rows = int(files.size()) + 6 + (findings ? int(shown) + 2 : 0);
    under_ = open_engine_box(kRepairTop, kRepairLeft, rows, kRepairCols, "Checking the files");
    put_text(kRepairTop + 2, kTextCol,
             left_open ? "The last run did not close the files." : "A key file is missing.",
             error_colour());
    for (size_t i = 0; i < files.size(); ++i) {
      // A file that is not open is shown by its declared name.
      const std::string& name = files[i]->is_open() ? files[i]->path : files[i]->declared_name;
      put_text(row_of(i), kTextCol, base_name(name), error_colour());
    }
  }
  ~RepairWindow() { restore_cells(under_); }

  void state(size_t file, const std::string& text) {
    put_text(row_of(file), kStateCol, fitted(text, size_t(kTextWidth - 14)), error_colour());
    platform::platform().flush();
  }
  // Lists the findings below the files and waits for a key.
  void findings(const std::vector<std::string>& all) {
    int row = row_of(files_.size()) + 1;
    for (size_t i = 0; i < std::min(all.size(), kFindingsShown); ++i)
      put_text(row++, kTextCol, fitted(all[i], size_t(kTextWidth)), error_colour());
    if (all.size() > kFindingsShown)
      put_text(row++, kTextCol,
               fitted("and " + std::to_string(all.size() - kFindingsShown) +
                          " more; tbxutil verify names them all",
                      size_t(kTextWidth)),
               error_colour());
    put_text(row + 1, centred_col(kTextCol, kTextWidth, int(kMessagePrompt.size())), kMessagePrompt,
             error_colour());
    platform::platform().flush();
    read_box_key();
  }

 private:
  int row_of(size_t file) const { return kRepairTop + 4 + int(file); }

  // Only a view: the caller's array must outlive the window.
  std::span<FileControlBlock* const> files_;
  SavedCells under_;
};

}  // namespace

void check_files_at_start(std::span<FileControlBlock* const> files,
                          std::span<const int> open_errors) {
  bool left_open = false;
  for (const FileControlBlock* f : files)
    if (f->is_open() && folder_left_open(f->path)) left_open = true;
  if (!start_check_needed(open_errors, left_open)) return;
  std::vector<FileRepairReport> reports;
  {
    // The block ends this window before the second one opens, so that one saves the real screen
    // and not this box.
    RepairWindow window(files, left_open, 0);
    reports = repair_files_at_start(files, open_errors, left_open, [&](const RepairProgress& p) {
      if (p.step == RepairProgress::Step::kChecking) window.state(p.file, "checking");
      // The share is multiplied in 64 bits and rounded down: 37 of 150 shows 24%. A total of zero
      // shows 0% and avoids the division.
      if (p.step == RepairProgress::Step::kRebuilding)
        window.state(p.file, "rebuilding the key files " +
                                 std::to_string(p.total ? uint64_t(p.done) * 100 / p.total : 0) +
                                 "%");
    });
  }
  std::vector<std::string> findings;
  for (const FileRepairReport& r : reports)
    findings.insert(findings.end(), r.findings.begin(), r.findings.end());
  if (findings.empty()) return;
  RepairWindow window(files, left_open, findings.size());
  // Reports are matched to rows by file name, not by position; a file that is not open or has no
  // matching report keeps an empty state.
  for (size_t i = 0; i < files.size(); ++i)
    for (const FileRepairReport& r : reports)
      if (files[i]->is_open() && r.name == base_name(files[i]->path)) window.state(i, outcome(r));
  window.findings(findings);
}

}  // namespace zv
