// The start-up check for the commands that write a folder (import,
// rebuild): a run that ended without closing the folder's files leaves
// repairs to the next one that writes, and the folder's marker is cleared
// when that one closes its files, so each such command first checks and
// repairs all six files as the program does at start (folder_repair.h).
#pragma once

#include <string>

namespace zv::tools {

// When the last run on `dir` ended without closing its files: opens the six
// files, runs the start-up check, prints what it repaired and what it found
// on standard output, and closes them.  False, with the reason on standard
// error as "tbxutil COMMAND: ...", when the folder is in use or a file
// cannot be opened or repaired.
bool check_folder_before_writing(const std::string& dir, const char* command);

}  // namespace zv::tools
