// tbxutil verify DIR [FILE...]: checks the data, memo and key files of the
// sales program in DIR against each other and against their declarations
// and names every inconsistency with the file it is in.

#include <cstdio>

#include "engine/data/data_check.h"
#include "engine/data/folder_lock.h"
#include "engine/data/journal.h"
#include "tools/command.h"
#include "tools/csv_program_files.h"

namespace zv::tools {

namespace {

constexpr const char* kUsage = "verify DIR [FILE...]";

constexpr const char* kHelp =
    "Checks the data files of DIR (default: all six) with their key and memo\n"
    "files: header counts, deleted chain, first and last live records, memo\n"
    "chains and free list, key file headers, tree shape, links, parent entries,\n"
    "order, and that every key holds exactly the key values of the live records.\n"
    "Exit status: 0 all sound, 1 problems found or DIR is not a folder, 2 bad\n"
    "usage.\n";

int verify_command(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error("verify", "no folder given");
  const std::string& dir = args[0];
  std::vector<const ProgramFile*> files;
  if (int status = folder_and_files("verify", args, files)) return status;
  size_t problems = 0, bad_files = 0;
  // A run that ended without closing (killed, a power cut) may have left
  // changes in the journal that its files do not hold yet.
  if (probe_folder(dir) == FolderState::kLeftOpen) {
    if (size_t left = journal_records_left(dir)) {
      std::printf(
          "%s: a run that did not end left %zu change%s here; the next start of the "
          "program makes sure the files hold %s\n",
          kJournalName, left, left == 1 ? "" : "s", left == 1 ? "it" : "them");
      ++problems;
    }
  }
  for (const ProgramFile* f : files) {
    std::vector<uint8_t> decl = file_declaration_bytes(f->definition);
    CheckReport r = check_data_file(data_path_in(dir, *f), decl);
    for (const std::string& p : r.problems) std::printf("%s\n", p.c_str());
    problems += r.problems.size();
    if (!r.ok()) ++bad_files;
  }
  if (problems == 0) {
    std::printf("%zu file%s sound\n", files.size(), files.size() == 1 ? "" : "s");
    return kExitOk;
  }
  std::printf("%zu problem%s in %zu of %zu files\n", problems, problems == 1 ? "" : "s", bad_files,
              files.size());
  return kExitFindings;
}

const ToolCommand kVerify("verify", kUsage, "check data, key and memo files against each other",
                          kHelp, verify_command);

}  // namespace

}  // namespace zv::tools
