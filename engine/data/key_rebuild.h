// Making a file's key files anew from its data file.
//
// Each key's entries are taken from the live records, sorted (value, then
// record number) and laid into nodes bottom-up, in memory, exactly as
// appending them one by one in that order would leave them: every node
// full but the last of its level, node numbers given in the order the
// appends would start the nodes.  The file is then written once, synced
// and put in place of the old one by a rename, so a rebuild cut off at any
// moment leaves either the old key file or the whole new one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/file_control_block.h"

namespace zv {

// Rebuilds every key file (indexes are left alone) of a data file that is
// open for writing with its header read and its bookkeeping sound (OPEN's
// repairs done).  Its key files may be open or missing; afterwards every
// one is new, consistent and open (registered in open_files when the data
// file is), and any key-order reading position is dropped.  progress, when
// given, is called as the data file is read, with the slots read so far
// and the slot count, and once more when all is done.  Failures raise as
// every data file access does.
void rebuild_key_files(FileControlBlock& f,
                       const std::function<void(uint32_t done, uint32_t total)>& progress = {});

// The temporary files that a rebuild (NAME.K01.NEW ...) or a CREATE
// (NAME.DAT.NEW) cut off before its rename leaves beside a data file, by
// full path.  They hold nothing the files need.
std::vector<std::string> leftover_files(const std::string& data_path, const FileLayout& layout);
// Removes them; returns the names (SALES.K01.NEW) of those it removed.
std::vector<std::string> remove_leftover_files(const FileControlBlock& f);

}  // namespace zv
