// tbxutil verify DIR [FILE...]: checks the data, memo and key files of the
// sales program in DIR against each other and against their declarations
// and names every inconsistency with the file it is in.
#include <sys/stat.h>

#include <cstdio>

#include "engine/data/data_check.h"
#include "tools/command.h"
#include "tools/csv_program_files.h"

namespace zv::tools {

namespace {

constexpr const char* kUsage = "verify DIR [FILE...]";

void usage(FILE* out) {
  std::fprintf(out,
               "usage: tbxutil %s\n"
               "Checks the data files of DIR (default: all six) with their key and memo\n"
               "files: header counts, deleted chain, first and last live records, memo\n"
               "chains and free list, key file headers, tree shape, links, parent entries,\n"
               "order, and that every key holds exactly the key values of the live records.\n"
               "Exit status: 0 all sound, 1 problems found, 2 bad usage.\n",
               kUsage);
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int verify_command(const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    usage(stdout);
    return kExitOk;
  }
  if (args.empty()) {
    usage(stderr);
    return kExitUsage;
  }
  const std::string& dir = args[0];
  if (!is_folder(dir)) {
    std::fprintf(stderr, "tbxutil verify: %s is not a folder\n", dir.c_str());
    return kExitUsage;
  }
  std::vector<const ProgramFile*> files;
  for (size_t i = 1; i < args.size(); ++i) {
    const ProgramFile* f = find_program_file(args[i]);
    if (!f) {
      std::fprintf(stderr, "tbxutil verify: %s is not a file of the sales program\n",
                   args[i].c_str());
      return kExitUsage;
    }
    files.push_back(f);
  }
  if (files.empty())
    for (const ProgramFile& f : program_files()) files.push_back(&f);
  size_t problems = 0, bad_files = 0;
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
                          verify_command);

}  // namespace

}  // namespace zv::tools
