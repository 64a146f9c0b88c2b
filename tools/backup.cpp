// tbxutil backup DIR DEST: copies the six files of DIR (each data file with
// its key and memo files) into DEST while clerks keep working.  The copy is
// one state of the folder: the shared locks of all six data files are taken
// in the order the clerks' actions take theirs (file_locks.h), so no action
// is half in the copy, and held only while the bytes are copied.  Each copy
// is written under a temporary name, synced and put in place; DIR changes
// no byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/core/run_error.h"
#include "engine/data/change_counters.h"
#include "engine/data/dos_file.h"
#include "engine/data/file_locks.h"
#include "engine/data/journal.h"
#include "tools/command.h"
#include "tools/csv_program_files.h"

namespace zv::tools {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "backup DIR DEST";

constexpr const char* kHelp =
    "Copies the six files of DIR, each data file with its key and memo files,\n"
    "into the folder DEST (made when missing), also while clerks work on DIR:\n"
    "the copy holds every change a clerk made whole or not at all.  A file of\n"
    "the same name in DEST is replaced; DIR is only read.\n"
    "Exit status: 0 copied, 1 a file could not be read or written, 2 bad usage.\n";

// The files of one data file: NAME.DAT, NAME.MEM, NAME.Knn and NAME.Inn.
bool belongs_to(const std::string& file, const std::string& data_name) {
  const std::string stem = data_name.substr(0, data_name.find('.') + 1);
  if (file.size() != stem.size() + 3 || file.compare(0, stem.size(), stem) != 0) return false;
  const std::string ext = file.substr(stem.size());
  return ext == "DAT" || ext == "MEM" || ext[0] == 'K' || ext[0] == 'I';
}

// Copies `from` to `to` through a temporary file; the problem, or empty.
std::string copy_file(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return from + ": " + std::strerror(errno);
  const std::string temp = to + ".NEW";
  ::unlink(temp.c_str());
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return temp + ": " + std::strerror(err);
  }
  char buf[1 << 16];
  std::string problem;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) problem = from + ": " + std::strerror(errno);
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && problem.empty();) {
      const ssize_t w = ::write(out, buf + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) problem = temp + ": " + std::strerror(errno);
      done += std::max<ssize_t>(w, 0);
    }
    if (!problem.empty()) break;
  }
  if (problem.empty() && ::fsync(out) != 0) problem = temp + ": " + std::strerror(errno);
  ::close(in);
  ::close(out);
  if (problem.empty() && std::rename(temp.c_str(), to.c_str()) != 0)
    problem = to + ": " + std::strerror(errno);
  if (!problem.empty()) ::unlink(temp.c_str());
  return problem;
}

int backup_command(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error("backup", "takes a folder and a destination");
  const std::string& dir = args[0];
  const std::string& dest = args[1];
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "tbxutil backup: %s: the folder does not exist\n", dir.c_str());
    return kExitFindings;
  }
  fs::create_directories(dest, ec);
  if (!fs::is_directory(dest, ec)) {
    std::fprintf(stderr, "tbxutil backup: %s: cannot be made\n", dest.c_str());
    return kExitFindings;
  }
  if (fs::equivalent(dir, dest, ec)) {
    std::fprintf(stderr, "tbxutil backup: %s is the folder itself\n", dest.c_str());
    return kExitFindings;
  }
  // The data files in the fixed order of the actions' locks.
  std::vector<std::string> names;
  for (const ProgramFile& pf : program_files()) names.push_back(pf.definition.dos_name);
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back(data_path_in(dir, *find_program_file(n)));
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return paths[a] < paths[b]; });
  std::vector<std::unique_ptr<DosFile>> held;
  try {
    for (size_t i : order) {
      auto f = std::make_unique<DosFile>();
      const int err = f->open(paths[i], true);
      if (err == kDosFileNotFound) continue;  // not made yet: nothing to copy
      if (err) {
        std::fprintf(stderr, "tbxutil backup: %s: %s\n", names[i].c_str(),
                     run_error_text(err, "").c_str());
        return kExitFindings;
      }
      lock_file_waiting(*f, DosFile::Lock::kShared, paths[i]);
      held.push_back(std::move(f));
    }
  } catch (const RunError& e) {
    std::fprintf(stderr, "tbxutil backup: %s\n", run_error_text(e.code, e.text).c_str());
    return kExitFindings;
  }
  // A clerk killed while it applied an action leaves it to the next
  // statement of another clerk: until then the files are not one state.
  const std::string folder = paths[0].substr(0, paths[0].find_last_of('/'));
  const JournalShare share =
      fs::exists(fs::path(folder) / kCounterFileName, ec) ? journal_share(folder) : JournalShare{};
  if (share.known() && std::atomic_ref<uint32_t>(*share.applying_pid).load() != 0) {
    std::fprintf(stderr,
                 "tbxutil backup: %s: a clerk's last action is not finished; start zelvantor "
                 "there (or let a clerk work), then back up again\n",
                 dir.c_str());
    return kExitFindings;
  }
  int status = kExitOk;
  size_t copied = 0;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string file = e.path().filename().string();
    if (!e.is_regular_file()) continue;
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& n) { return belongs_to(file, n); }))
      continue;
    const std::string problem = copy_file(e.path().string(), (fs::path(dest) / file).string());
    if (!problem.empty()) {
      std::fprintf(stderr, "tbxutil backup: %s\n", problem.c_str());
      status = kExitFindings;
      continue;
    }
    ++copied;
  }
  held.clear();
  sync_folder_of((fs::path(dest) / "x").string());
  std::printf("%s: %zu files copied to %s\n", dir.c_str(), copied, dest.c_str());
  return status;
}

const ToolCommand kBackup("backup", kUsage, "copy the six files while clerks work", kHelp,
                          backup_command);

}  // namespace

}  // namespace zv::tools
