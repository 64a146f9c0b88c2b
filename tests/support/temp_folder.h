// A folder of a test's own: made fresh (mkdtemp) under a base folder and
// removed with all it holds when the object goes.  Shared by the test
// binaries, the fuzz targets and the benchmarks, so it needs only the
// standard library and POSIX.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zv::test {

// The base for files that are synced at every statement: memory-backed
// where the machine has /dev/shm, so the syncs cost little.
inline std::filesystem::path memory_backed_base() {
  return std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
}

class TempFolder {
 public:
  // BASE/PREFIX_XXXXXX; throws std::system_error when it cannot be made.
  explicit TempFolder(std::string_view prefix,
                      const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / (std::string(prefix) + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zv::test
