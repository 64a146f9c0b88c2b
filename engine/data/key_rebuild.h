// Making a file's key files anew from its data file.
//
// Each key's entries are taken from the live records (one read of the data
// file per key), sorted (value, then record number) within a bound on
// memory: runs of the entries sorted in memory and, when there is more than
// one, merged from a scratch file.  They are laid into nodes bottom-up
// exactly as appending them one by one in that order would leave them:
// every node full but the last of its level, node numbers given in the
// order the appends would start the nodes, each node written out when it
// is full.  The new file is synced and put in place of the old one by a
// rename, so a rebuild cut off at any moment leaves either the old key file
// or the whole new one.
#pragma once

#include <cstddef>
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
// The same for the keys whose entries ADD left out (entries_deferred), which
// are then no longer deferred; the other key files are left as they are.
void rebuild_deferred_keys(FileControlBlock& f);

// The temporary files that a rebuild (NAME.K01.NEW ...) or a CREATE
// (NAME.DAT.NEW) cut off before its rename leaves beside a data file, by
// full path.  They hold nothing the files need.
std::vector<std::string> leftover_files(const std::string& data_path, const FileLayout& layout);
// Removes them; returns the names (SALES.K01.NEW) of those it removed.
std::vector<std::string> remove_leftover_files(const FileControlBlock& f);

// The memory for one sorted run of a key's entries; tests make it small.
inline constexpr size_t kDefaultRebuildRunBytes = size_t(16) << 20;
void set_rebuild_run_bytes(size_t bytes);

}  // namespace zv
