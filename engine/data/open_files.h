// The open files list (open_files): every open file of the data file manager
// (data, key and memo files) with its full path, its descriptor and the
// symbol that owns it.  It finds a file's path for messages and refuses to
// open the same path twice.  Two paths that differ only in letter case name
// the same file here, as they would on the system the files come from.
#pragma once

#include <string>
#include <vector>

namespace zv {

enum class OpenFileKind { Data, Key, Memo };

struct OpenFileEntry {
  std::string path;
  int fd = -1;
  std::string owner;
  OpenFileKind kind = OpenFileKind::Data;
};

// False when the path is already registered.
bool register_open_file(const std::string& path, int fd, const std::string& owner,
                        OpenFileKind kind);
void unregister_open_file(const std::string& path);
bool is_open_path(const std::string& path);
// The registered path of a descriptor, empty when none.
std::string path_of_handle(int fd);
const std::vector<OpenFileEntry>& open_files();

}  // namespace zv
