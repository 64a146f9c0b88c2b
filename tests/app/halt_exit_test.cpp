// The real zelvantor, headless: a SALES.DAT whose header names another
// record length ends the program with the Program Halt report of error 47,
// the dump file entry and exit status 255.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/app/program_runner.h"

namespace {

namespace fs = std::filesystem;
using zv::test::run_in;
using zv::test::slurp;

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
