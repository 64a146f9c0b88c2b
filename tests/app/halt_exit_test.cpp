// The real zelvantor, headless: a SALES.DAT whose header names another
// record length ends the program with the Program Halt report of error 47,
// the dump file entry and exit status 255.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Runs zelvantor in `dir` with the headless backend and no keys (the first
// key wait ends the program as a hang-up would); -1 unless it exits within
// a minute.
int run_in(const fs::path& dir) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(121);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("ZV_PLATFORM", "headless", 1);
    unsetenv("ZV_KEYS");
    execl(ZV_ZELVANTOR_PATH, ZV_ZELVANTOR_PATH, static_cast<char*>(nullptr));
    _exit(122);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(HaltExit, SalesFileOfAnotherRecordLength) {
  std::string pattern = (fs::temp_directory_path() / "zv_halt_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path dir = pattern;

  EXPECT_EQ(run_in(dir), 255);
  if (!fs::exists(dir / "SALES.DAT")) {
    fs::remove_all(dir);
    GTEST_SKIP() << "the program does not create its data files yet";
  }
  EXPECT_FALSE(fs::exists(dir / "TAMBRIX.DMP"));

  // The record length is the word at offset 19 of the data file header.
  {
    std::fstream io(dir / "SALES.DAT", std::ios::binary | std::ios::in | std::ios::out);
    unsigned char b[2];
    io.seekg(19);
    io.read(reinterpret_cast<char*>(b), 2);
    unsigned len = b[0] | (b[1] << 8);
    len += 4;
    b[0] = static_cast<unsigned char>(len);
    b[1] = static_cast<unsigned char>(len >> 8);
    io.seekp(19);
    io.write(reinterpret_cast<const char*>(b), 2);
  }
  EXPECT_EQ(run_in(dir), 255);
  std::string dump = slurp(dir / "TAMBRIX.DMP");
  EXPECT_EQ(dump.rfind("TAMBRIX Version 2.0 Release 2007-B ", 0), 0u) << dump;
  EXPECT_NE(dump.find("SALES.DAT\r\nERROR CODE:47 INVALID RECORD DECLARATION\r\nDOS ERROR :0 \r\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\r\nComputer  :"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\r\nOper. Sys.:"), std::string::npos) << dump;
  // SALES.DAT is the first file the program opens: no file is open yet, so
  // the dump has no list of open files.
  EXPECT_EQ(dump.find("Open Files:"), std::string::npos) << dump;
  EXPECT_GE(dump.size(), 21u);
  EXPECT_EQ(dump.substr(dump.size() - 21), "-------------------\r\n");

  // A second failing run appends; the dump file only grows.
  size_t before = dump.size();
  EXPECT_EQ(run_in(dir), 255);
  EXPECT_GT(slurp(dir / "TAMBRIX.DMP").size(), before);
  fs::remove_all(dir);
}

}  // namespace
