// Shared pieces of the tbxutil tests: a fresh folder per test, running
// tbxutil with its output and exit status, corrupt_bytes() for damaged-file
// fixtures, the declarations of the sales and company files, and a small
// folder of sales and companies.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/files.h"
#include "engine/core/bytes.h"
#include "engine/data/data_file_header.h"
#include "engine/data/file_control_block.h"
#include "engine/data/file_definition.h"
#include "engine/data/record_statements.h"
#include "tests/support/temp_folder.h"

namespace zv::tools_test {

// The program's declaration of a file, its name made a path in dir.
inline FileDescription described_in(const std::string& dir, size_t index) {
  FileDescription s = app::file_descriptions()[index];
  s.dos_name = dir + "/" + s.dos_name;
  return s;
}
inline FileDescription sales_layout(const std::string& dir) {
  return described_in(dir, 0);
}
inline FileDescription company_layout(const std::string& dir) {
  return described_in(dir, 1);
}

struct ToolRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs tbxutil with the arguments (no shell involved).  With unprivileged,
// a test run as root runs it as the user nobody, for whom file permissions
// count.
inline ToolRun run_tbxutil(const std::vector<std::string>& args, bool unprivileged = false) {
  ToolRun r;
  char out_name[] = "/tmp/zv_tool_out_XXXXXX";
  char err_name[] = "/tmp/zv_tool_err_XXXXXX";
  int out_fd = ::mkstemp(out_name), err_fd = ::mkstemp(err_name);
  if (out_fd < 0 || err_fd < 0) return r;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(126);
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
  void TearDown() override { close_all_files(); }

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

  // Every file of the folder (not its sub-folders) by name, with its bytes.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (auto& e : std::filesystem::directory_iterator(dir_))
      if (e.is_regular_file()) files[e.path().filename().string()] = read_text(e.path().filename());
    return files;
  }

  // Memory-backed when there is one: every statement syncs its files.
  const test::TempFolder folder_{"zv_tools", test::memory_backed_base()};
  const std::string dir_ = folder_.path();
};

inline void put_text(FileControlBlock& f, size_t off, size_t len, const std::string& s) {
  for (size_t i = 0; i < len; ++i) f.record[off + i] = i < s.size() ? uint8_t(s[i]) : ' ';
}

class ToolCommandsTest : public ToolsTest {
 protected:
  std::unique_ptr<FileControlBlock> create(size_t index) {
    decl_.push_back(file_declaration_bytes(described_in(dir_, index)));
    auto f = make_file_control_block(described_in(dir_, index).dos_name, decl_.back());
    EXPECT_EQ(create_file(*f), 0);
    return f;
  }

  // SALES.DAT with 30 sales (two-level key trees: 13 entries per node)
  // and records 4 and 9 deleted; COMPANY.DAT with three companies, two of
  // them with memos (one of two blocks) and one company deleted.
  void make_fixture() {
    auto s = create(0);
    for (int i = 1; i <= 30; ++i) {
      std::memset(s->record.data(), ' ', s->record.size());
      put_text(*s, 0, 30, "Company " + std::to_string(i % 7));
      store_i32(s->record.data() + 30, 80000 + i);
      put_text(*s, 34, 20, "Item " + std::to_string(i % 3));
      store_f64(s->record.data() + 54, i);
      store_f64(s->record.data() + 62, i * 2.5);
      put_text(*s, 70, 2, "NN");
      ASSERT_EQ(add_record(*s), 0);
    }
    for (uint32_t n : {4u, 9u}) {
      ASSERT_EQ(get_record(*s, n), 0);
      ASSERT_EQ(delete_record(*s), 0);
    }
    auto c = create(1);
    const char* names[] = {"Acme", "Brill", "Corvo"};
    for (int i = 0; i < 3; ++i) {
      std::memset(c->record.data(), ' ', c->record.size());
      std::memset(c->record.data() + 77, 0, 19);
      put_text(*c, 0, 30, names[i]);
      std::memset(c->memo.data(), ' ', c->memo.size());
      if (i < 2) std::memset(c->memo.data(), 'a' + i, i == 0 ? 300 : 20);
      ASSERT_EQ(add_record(*c), 0);
    }
    ASSERT_EQ(get_record(*c, 3), 0);
    ASSERT_EQ(delete_record(*c), 0);
    close_all_files();
  }

  uint32_t u32_of(const std::string& name, size_t at) {
    std::string b = read_text(name);
    return load_u32(reinterpret_cast<const uint8_t*>(b.data()) + at);
  }
  std::vector<uint8_t> u32(uint32_t v) {
    std::vector<uint8_t> b(4);
    store_u32(b.data(), v);
    return b;
  }

  std::vector<std::vector<uint8_t>> decl_;
};

}  // namespace zv::tools_test
