// The answers every tbxutil command gives about the folder and the files it
// was named: one wording, one exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/command.h"

namespace zv::tools {

// stat follows symbolic links, so a link to a folder passes. ENOTDIR, where an earlier part of the
// path is a plain file, gets the same wording as a missing folder.
int check_folder(std::string_view command, const std::string& dir) {
  struct stat st;
  std::string problem;
  if (::stat(dir.c_str(), &st) != 0)
    problem = errno == ENOENT || errno == ENOTDIR ? "no such folder" : std::strerror(errno);
  else if (!S_ISDIR(st.st_mode))
    problem = "not a folder";
  else
    return kExitOk;
  std::fprintf(stderr, "tbxutil %.*s: %s: %s\n", int(command.size()), command.data(), dir.c_str(),
               problem.c_str());
  return kExitFindings;
}

// Called once a read has failed or cannot work: it probes the path again to find the reason, and
// keeps the general wording when no probe explains it. The status is kExitFindings whatever the
// reason.
int cannot_read(std::string_view command, const std::string& path) {
  struct stat st;
  const char* problem = "cannot be read";
  if (::stat(path.c_str(), &st) != 0)
    problem = errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    problem = "is a folder";
  else if (::access(path.c_str(), R_OK) != 0)
    problem = std::strerror(errno);
  std::fprintf(stderr, "tbxutil %.*s: %s: %s\n", int(command.size()), command.data(), path.c_str(),
               problem);
  return kExitFindings;
}

}  // namespace zv::tools
