// The start-up check's window (folder_repair.h).  When the folder's last run
// ended without closing its files, or an OPEN found a key file missing, the
// check runs before the main menu in a box titled "Checking the files": a
// line on why, then one line per data file that tells where its check
// stands (the share of the slots read while its key files are made anew)
// and what was repaired.  The box goes away by itself when every file is
// sound again; damage that no repair mends is listed in it, with "Press any
// key to continue", until a key is pressed.
#pragma once

#include <span>

#include "engine/data/file_control_block.h"

namespace zv {

inline constexpr int kRepairTop = 6;
inline constexpr int kRepairLeft = 11;
inline constexpr int kRepairCols = 58;

// files and open_errors as for repair_files_at_start: the files in the
// order they were opened, and what OPEN returned for each.
void check_files_at_start(std::span<FileControlBlock* const> files,
                          std::span<const int> open_errors);

}  // namespace zv
