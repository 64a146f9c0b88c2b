/*
 * Keeps one process-wide list of open files, searched linearly by path or descriptor. Registration
 * refuses a path already listed, so unregistering removes at most one entry.
 */
#include "engine/data/open_files.h"

#include <algorithm>
#include <cctype>

namespace zv {

namespace {

std::vector<OpenFileEntry>& list() {
  static std::vector<OpenFileEntry> files;
  return files;
}

bool same_path(const std::string& a, const std::string& b) {
  // Compares spelling only, so a relative and a full path to one file differ. The cast keeps the
  // argument of toupper non-negative, as it requires.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(uint8_t(x)) == std::toupper(uint8_t(y));
         });
}

}  // namespace

bool register_open_file(const std::string& path, int fd, const std::string& owner,
                        OpenFileKind kind) {
  if (is_open_path(path)) return false;
  list().push_back(OpenFileEntry{path, fd, owner, kind});
  return true;
}

void unregister_open_file(const std::string& path) {
  auto& l = list();
  l.erase(std::remove_if(l.begin(), l.end(),
                         [&](const OpenFileEntry& e) { return same_path(e.path, path); }),
          l.end());
}

bool is_open_path(const std::string& path) {
  for (auto& e : list())
    if (same_path(e.path, path)) return true;
  return false;
}

std::string path_of_handle(int fd) {
  for (auto& e : list())
    if (e.fd == fd) return e.path;
  return {};
}

const std::vector<OpenFileEntry>& open_files() {
  // This is the live list, so registering or unregistering a file can invalidate iterators into
  // it.
  return list();
}

}  // namespace zv
