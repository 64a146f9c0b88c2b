/*
 * Checks the dump file: appending text to it, listing the open files and describing the machine.
 * The file name and the sources of open-file entries are global, so the fixture points the name
 * into a temporary folder and afterwards restores the default and clears the sources. The
 * formatting tests compare whole texts, including blanks and CR LF line ends.
 */
#include "engine/core/dump_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/machine_info.h"
#include "tests/support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  // Binary mode keeps the CR LF pairs as they were written.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DumpFileTest : public ::testing::Test {
 protected:
  void SetUp() override { set_dump_file_name((dir_ / "TAMBRIX.DMP").string()); }
  void TearDown() override {
    set_dump_file_name(std::string(kDumpFileName));
    clear_dump_files_sources();
  }
  const test::TempFolder folder_{"zv_dump"};
  // Must stay declared after folder_, because members are initialised in declaration order and
  // this one reads folder_.path().
  const fs::path dir_ = folder_.path();
};

TEST_F(DumpFileTest, AppendsAndNeverEmpties) {
  ASSERT_TRUE(append_to_dump("first\r\n"));
  ASSERT_TRUE(append_to_dump("second\r\n"));
  EXPECT_EQ(slurp(dir_ / "TAMBRIX.DMP"), "first\r\nsecond\r\n");
}

TEST_F(DumpFileTest, UnwritablePlaceIsSkipped) {
  // The parent folder does not exist; the append must return false rather than raise an error.
  set_dump_file_name((dir_ / "no_such_dir" / "TAMBRIX.DMP").string());
  EXPECT_FALSE(append_to_dump("lost\r\n"));
}

TEST_F(DumpFileTest, OpenFilesLinesInTheirFormat) {
  add_dump_files_source([] {
    return std::vector<DumpFileEntry>{
        {5, DumpFileKind::kDataFile, 'O', "/HOME/ANN/SALES.DAT"},
        {6, DumpFileKind::kKeyFile, 'O', "/HOME/ANN/SALES.K01"},  // mode shown only for data
        {7, DumpFileKind::kMemoFile, ' ', "/HOME/ANN/COMPANY.MEM"},
    };
  });
  add_dump_files_source([] {
    return std::vector<DumpFileEntry>{{0x1c, DumpFileKind::kReport, ' ', "/HOME/ANN/OUT.PRN"},
                                      {300, DumpFileKind::kOther, ' ', ""}};
  });
  // Numbering runs on across both sources, in the order they were added. Handles print in hex with
  // at least two digits, so 5 is 05 and 300 is 12C. An empty path leaves no trailing blanks on its
  // line.
  EXPECT_EQ(format_dump_open_files(dump_open_files()),
            "Open Files:\r\n"
            "  1| 05 FILE O /HOME/ANN/SALES.DAT\r\n"
            "  2| 06  KEY   /HOME/ANN/SALES.K01\r\n"
            "  3| 07 MEMO   /HOME/ANN/COMPANY.MEM\r\n"
            "  4| 1C  RPT   /HOME/ANN/OUT.PRN\r\n"
            "  5| 12C OTHR\r\n");
}

TEST_F(DumpFileTest, NoOpenFilesNoList) {
  EXPECT_EQ(format_dump_open_files(dump_open_files()), "");
}

TEST_F(DumpFileTest, LongPathsAreCutTo78) {
  std::string path(100, 'P');
  auto text = format_dump_open_files({{3, DumpFileKind::kDataFile, 'S', path}});
  EXPECT_EQ(text, "Open Files:\r\n  1| 03 FILE S " + std::string(78, 'P') + "\r\n");
}

TEST(MachineLines, ProcessorAndCoprocessorShownOrLeftBlank) {
  MachineDescription m{"x86_64", 386, true, 6, 1};
  // The processor number follows a fixed 80, so 386 prints as 80386 and 0 as 800.
  EXPECT_EQ(format_machine_lines(m), "Computer  :x86_64 80386 8087\r\nOper. Sys.:6.1\r\n");
  m.coprocessor = false;
  m.processor = 0;
  m.machine = "riscv64";
  EXPECT_EQ(format_machine_lines(m), "Computer  :riscv64 800  \r\nOper. Sys.:6.1\r\n");
}

TEST(MachineLines, KernelReleaseParsing) {
  struct Case {
    const char* release;
    unsigned major, minor;
  } cases[] = {{"6.1.0-13-amd64", 6, 1}, {"5.15", 5, 15}, {"4", 4, 0}, {"", 0, 0}, {"x.y", 0, 0}};
  for (const auto& c : cases) {
    // Starting at 9 shows that both numbers are written even when the release text is empty or has
    // no digits.
    unsigned ma = 9, mi = 9;
    parse_release(c.release, ma, mi);
    EXPECT_EQ(ma, c.major) << c.release;
    EXPECT_EQ(mi, c.minor) << c.release;
  }
}

TEST(MachineLines, DescribesThisHost) {
  MachineDescription m = describe_machine();
  EXPECT_FALSE(m.machine.empty());
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_EQ(m.processor, 386u);
  EXPECT_TRUE(m.coprocessor);
#endif
}

}  // namespace
}  // namespace zv
