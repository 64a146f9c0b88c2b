// tbxutil rebuild DIR [FILE...]: makes the key files of the given files
// (default: all six) anew from their data files.  The data and memo files
// are only read.  Each key file is built under a temporary name and then
// put in place of the old one, so an interrupted rebuild leaves the old key
// file (or none) and can simply be run again.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/run_error.h"
#include "engine/data/data_recovery.h"
#include "engine/data/key_file.h"
#include "engine/data/key_value.h"
#include "tools/command.h"
#include "tools/csv_program_files.h"

namespace zv::tools {

namespace {

constexpr const char* kUsage = "rebuild DIR [FILE...]";

constexpr const char* kHelp =
    "Makes the key files of the named files of DIR (default: all six) anew\n"
    "from the data files, keeping the data and the memos.  This repairs\n"
    "error 46 KEY FILE MUST BE REBUILT and key files left inconsistent by an\n"
    "interrupted program.  The program must not be running on DIR.\n"
    "Exit status: 0 rebuilt, 1 a file could not be rebuilt, 2 bad usage.\n";

struct Entry {
  std::vector<uint8_t> value;
  uint32_t record;
};

// Rebuilds the key files of one file; returns the problem, empty on success.
std::string rebuild_file(const std::string& dir, const ProgramFile& pf, size_t& entries) {
  std::string path = data_path_in(dir, pf);
  auto f = file_block_in(dir, pf);
  if (!f) return pf.definition.dos_name + ": declaration is malformed";
  std::string name = pf.definition.dos_name;
  if (int err = f->data.open(path)) return name + ": cannot be opened: " + run_error_text(err, "");
  if (f->data.lock_for_writing() != 0) return name + ": in use by another program";
  f->path = path;
  try {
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
    std::vector<std::vector<Entry>> per_key(f->keys.size());
    for (uint32_t n = 1; n <= f->header.slot_count; ++n) {
      if (read_record(*f, n) & kStatusDeleted) continue;
      for (size_t i = 0; i < f->keys.size(); ++i) {
        KeyControlBlock& k = f->keys[i];
        if (!k.decl.is_key()) continue;
        std::vector<uint8_t> v = key_value_of(*f, int(i));
        if (!(k.decl.attributes & kKeyAttrNulls) && is_null_key_value(k.decl, k.kinds, v)) continue;
        per_key[i].push_back(Entry{std::move(v), n});
      }
    }
    for (size_t i = 0; i < f->keys.size(); ++i) {
      KeyControlBlock& k = f->keys[i];
      if (!k.decl.is_key()) continue;
      std::vector<Entry>& list = per_key[i];
      std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        if (a.value != b.value) return a.value < b.value;
        return a.record < b.record;
      });
      std::string final_path = key_file_name(path, k.ordinal, false);
      std::string temp = final_path + ".NEW";
      if (create_key_file(temp, k.decl) != 0)
        return final_path.substr(final_path.find_last_of('/') + 1) + ": cannot be created";
      k.path = temp;
      if (int err = open_key_file(k)) return temp + ": " + run_error_text(err, "");
      // Ascending entries append at the end of the last leaf: the new tree
      // is dense.
      for (const Entry& e : list) key_insert(k, e.record, e.value);
      write_key_header(k);
      if (!k.file.commit()) file_error(k.file.last_error(), temp);
      close_key_file(k);
      if (std::rename(temp.c_str(), final_path.c_str()) != 0)
        return final_path + ": cannot be replaced: " + std::strerror(errno);
      entries += list.size();
    }
    sync_folder_of(path);
  } catch (const RunError& e) {
    return name + ": " + run_error_text(e.code, e.text);
  }
  return {};
}

int rebuild_command(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error("rebuild", "no folder given");
  const std::string& dir = args[0];
  std::vector<const ProgramFile*> files;
  if (!folder_and_files("rebuild", args, files)) return kExitUsage;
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
