// The real zelvantor, headless: a run-time error met on the way (a company
// record cut short, read when the company list is shown) ends the program
// with the Program Halt report, the dump file entry and exit status 255; a
// SALES.DAT whose header names another record length is refused at start
// instead, before the menu and without a dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/app/program_runner.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using zv::test::run_in;
using zv::test::RunOptions;
using zv::test::slurp;

class HaltExit : public ::testing::Test {
 protected:
  const zv::test::TempFolder folder_{"zv_halt"};
  const fs::path dir_ = folder_.path();
};

TEST_F(HaltExit, RecordCutShortHaltsTheProgramWithTheDump) {
  // One company, then the program ends (Esc on the list and on the menu).
  ASSERT_EQ(run_in(dir_, RunOptions{.keys = "Enter Down Down Enter A c m e Ctrl-Enter Esc Esc"}),
            255);
  EXPECT_FALSE(fs::exists(dir_ / "TAMBRIX.DMP"));
  fs::resize_file(dir_ / "COMPANY.DAT", fs::file_size(dir_ / "COMPANY.DAT") - 10);

  const RunOptions list = {.keys = "Enter Down Down Enter"};
  EXPECT_EQ(run_in(dir_, list), 255);
  std::string dump = slurp(dir_ / "TAMBRIX.DMP");
  EXPECT_EQ(dump.rfind("TAMBRIX Version 2.0 Release 2007-B ", 0), 0u) << dump;
  EXPECT_NE(dump.find("COMPANY.DAT\r\nERROR CODE:36 INVALID DATA FILE\r\nDOS ERROR :0 \r\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\r\nComputer  :"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\r\nOper. Sys.:"), std::string::npos) << dump;
  // The six files are open when the list reads the company.
  EXPECT_NE(dump.find("Open Files:\r\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("/SALES.DAT\r\n"), std::string::npos) << dump;
  ASSERT_GE(dump.size(), 21u);
  EXPECT_EQ(dump.substr(dump.size() - 21), "-------------------\r\n");

  // A second failing run appends; the dump file only grows.  In it the log
  // file is made anew at start (its open fails with DOS error 2): the DOS
  // error reported is still that of the read that met the cut record, 0.
  for (const char* f : {"LOG.DAT", "LOG.K01", "LOG.MEM"}) fs::remove(dir_ / f);
  size_t before = dump.size();
  EXPECT_EQ(run_in(dir_, list), 255);
  dump = slurp(dir_ / "TAMBRIX.DMP");
  EXPECT_GT(dump.size(), before);
  EXPECT_NE(dump.find("ERROR CODE:36 INVALID DATA FILE\r\nDOS ERROR :0 \r\n", before),
            std::string::npos)
      << dump.substr(before);
}

TEST_F(HaltExit, SalesFileOfAnotherRecordLengthIsRefusedAtStart) {
  ASSERT_EQ(run_in(dir_), 255);
  // The record length is the word at offset 19 of the data file header.
  {
    std::fstream io(dir_ / "SALES.DAT", std::ios::binary | std::ios::in | std::ios::out);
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
  const std::string sales = slurp(dir_ / "SALES.DAT");
  const fs::path err = dir_.string() + ".err";
  EXPECT_EQ(run_in(dir_, RunOptions{.stderr_to = err.string()}), 1);
  EXPECT_EQ(slurp(err), "zelvantor: " + (dir_ / "SALES.DAT").string() +
                            " is damaged: see tbxutil verify " + dir_.string() + ".\n");
  EXPECT_FALSE(fs::exists(dir_ / "TAMBRIX.DMP"));
  EXPECT_EQ(slurp(dir_ / "SALES.DAT"), sales);
  fs::remove(err);
}

}  // namespace
