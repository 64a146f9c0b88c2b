// Shared pieces of the tbxutil tests: a fresh folder per test, running
// tbxutil with its output and exit status, corrupt_bytes() for damaged-file
// fixtures, and the declarations of the sales and company files.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/files.h"
#include "engine/data/file_definition.h"
#include "engine/data/record_statements.h"

namespace zv::tools_test {

// The program's declaration of a file, its name made a path in dir.
inline FileSpec spec_in(const std::string& dir, size_t index) {
  FileSpec s = app::file_specs()[index];
  s.dos_name = dir + "/" + s.dos_name;
  return s;
}
inline FileSpec sales_spec(const std::string& dir) {
  return spec_in(dir, 0);
}
inline FileSpec company_spec(const std::string& dir) {
  return spec_in(dir, 1);
}

struct ToolRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs tbxutil with the arguments (no shell involved).
inline ToolRun run_tbxutil(const std::vector<std::string>& args) {
  ToolRun r;
  char out_name[] = "/tmp/zv_tool_out_XXXXXX";
  char err_name[] = "/tmp/zv_tool_err_XXXXXX";
  int out_fd = ::mkstemp(out_name), err_fd = ::mkstemp(err_name);
  if (out_fd < 0 || err_fd < 0) return r;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    std::vector<char*> argv;
    std::string prog = ZV_TBXUTIL_PATH;
    argv.push_back(prog.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  auto slurp = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  r.out = slurp(out_name);
  r.err = slurp(err_name);
  ::close(out_fd);
  ::close(err_fd);
  ::unlink(out_name);
  ::unlink(err_name);
  return r;
}

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Memory-backed when there is one: every statement syncs its files.
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/zv_tools_XXXXXX";
    std::vector<char> tmpl(pattern.begin(), pattern.end());
    tmpl.push_back(0);
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl.data();
  }
  void TearDown() override {
    close_all_files();
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write_text(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read_text(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Overwrites bytes of a file in place.
  void corrupt_bytes(const std::string& name, long long offset,
                     const std::vector<uint8_t>& bytes) const {
    std::fstream io(path(name), std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(offset);
    io.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  std::string dir_;
};

}  // namespace zv::tools_test
