/*
 * Appends text to one file on disk, and separately collects and formats a numbered list of open
 * files. Each append opens, writes, syncs and closes the file, so no descriptor is held between
 * calls and a new name takes effect at the next append. The list comes from callbacks registered
 * beforehand; formatting it only builds a string.
 */
#include "engine/core/dump_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zv {
namespace {

std::string& dump_name() {
  static std::string name(kDumpFileName);
  return name;
}

// Once set it is not overwritten, so a later failure does not hide the first cause.
int g_dump_error = 0;

std::vector<DumpFilesSource>& sources() {
  static std::vector<DumpFilesSource> s;
  return s;
}

}  // namespace

void set_dump_file_name(std::string path) {
  dump_name() = std::move(path);
}
const std::string& dump_file_name() {
  return dump_name();
}

bool append_to_dump(std::string_view text) {
  // Write access, sharing with everybody; created when missing.  The dump
  // file is the program's own: a link planted under its name is not
  // followed.
  int fd =
      ::open(dump_name().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    if (!g_dump_error) g_dump_error = errno;
    return false;
  }
  bool ok = true;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is repeated with pointer and count unchanged.
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno and is recorded as ENOSPC; leaving the loop here also
      // keeps it from spinning.
      if (!g_dump_error) g_dump_error = n < 0 ? errno : ENOSPC;
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  // EINVAL means that the target cannot be synced at all, as with a pipe, and does not count as a
  // failure.
  if (::fdatasync(fd) != 0 && errno != EINVAL) {
    if (!g_dump_error) g_dump_error = errno;
    ok = false;
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

int dump_write_error() {
  return g_dump_error;
}

std::string_view dump_file_kind_name(DumpFileKind kind) {
  switch (kind) {
    case DumpFileKind::kDataFile:
      return "FILE";
    case DumpFileKind::kKeyFile:
      return "KEY";
    case DumpFileKind::kIndexFile:
      return "INDX";
    case DumpFileKind::kMemoFile:
      return "MEMO";
    case DumpFileKind::kProgramFile:
      return "DOS";
    case DumpFileKind::kReport:
      return "RPT";
    case DumpFileKind::kOther:
      break;
  }
  return "OTHR";
}

void add_dump_files_source(DumpFilesSource source) {
  sources().push_back(std::move(source));
}
void clear_dump_files_sources() {
  sources().clear();
}

std::vector<DumpFileEntry> dump_open_files() {
  std::vector<DumpFileEntry> all;
  // Sources run while the vector is being walked, so a source must not add or clear sources
  // itself.
  for (const auto& src : sources()) {
    if (!src) continue;
    auto part = src();
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

std::string format_dump_open_files(const std::vector<DumpFileEntry>& files) {
  if (files.empty()) return {};
  std::string out = "Open Files:\r\n";
  int number = 0;
  for (const auto& f : files) {
    ++number;
    std::string kind(dump_file_kind_name(f.kind));
    char mode = f.kind == DumpFileKind::kDataFile ? f.mode : ' ';
    if (mode == '\0') mode = ' ';
    std::string path = f.path.substr(0, 78);
    // Paths are printed as characters; a NUL would end the line early.
    for (char& c : path)
      if (c == '\0') c = ' ';
    // This call only measures the line; the second one needs the same format and arguments to fill
    // exactly that length.
    int n = std::snprintf(nullptr, 0, "%3d: %02X %4.4s %c %-.78s", number, unsigned(f.handle),
                          kind.c_str(), mode, path.c_str());
    std::string line(size_t(n > 0 ? n : 0), '\0');
    std::snprintf(line.data(), line.size() + 1, "%3d: %02X %4.4s %c %-.78s", number,
                  unsigned(f.handle), kind.c_str(), mode, path.c_str());
    if (line.size() > 3) line[3] = '|';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace zv
