/*
 * Fills a temporary file through the caller's callback, flushes and closes it, then tries one
 * final name after another. A taken name only moves on to the next. Another error ends the work,
 * removes the temporary name and is returned.
 */
#include "platform/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace zv {
namespace {

constexpr int kMaxVariants = 1000;

// Gives `from` the name `to` unless `to` exists.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two mean that the flag is not supported. Other errors go back to the caller, which
  // answers EEXIST with its next name.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// Makes the new directory entry durable. Failures are ignored, as the file already has its name.
void sync_folder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int create_new_file(const std::string& folder_in, const std::string& name,
                    const std::function<int(int fd)>& write, std::string* given) {
  const std::string folder = folder_in.empty() ? "." : folder_in;
  // Lies in the target folder because neither a rename nor a hard link can cross file systems.
  const std::string temp = folder + "/." + name + "." + std::to_string(::getpid()) + ".tmp";
  int fd;
  do {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int err = write(fd);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // An earlier error is kept. EINTR is passed over since Linux has already released the
  // descriptor.
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return err;
  }
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  // REPORT.csv is followed by REPORT-2.csv and so on to REPORT-1000.csv; when all are taken,
  // EEXIST is returned.
  for (int n = 1; n <= kMaxVariants; ++n) {
    const std::string file = n == 1 ? name : stem + "-" + std::to_string(n) + ext;
    err = rename_no_replace(temp, folder + "/" + file);
    if (err == EEXIST) continue;
    if (err == 0) {
      sync_folder(folder);
      if (given) *given = file;
    }
    break;
  }
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

}  // namespace zv
