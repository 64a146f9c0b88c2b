// A disk that fills up under the program and under import (and one that
// is read-only), on a small tmpfs of its own: the failure names the disk and the file, the folder
// stays marked as left open, and once there is room again the next start
// repairs it: no finding, every change whole or absent.  Skipped where the
// test may not mount a file system.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "tests/app/program_runner.h"
#include "tests/tools/tools_fixture.h"

namespace zv::tools_test {
namespace {

using test::run_in;
using test::RunOptions;
using test::slurp;

constexpr size_t kPage = 4096;

class DiskFullTest : public ToolsTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                   << "): the full-disk tests need one";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    ToolsTest::TearDown();
  }

  // Fills the disk with a ballast file, then gives `pages` pages back.
  void fill_leaving(size_t pages) {
    const std::string ballast = disk_ + "/ballast";
    {
      std::ofstream out(ballast, std::ios::binary);
      const std::string block(kPage, 'b');
      while (out.write(block.data(), block.size())) {
      }
    }
    const auto size = std::filesystem::file_size(ballast);
    std::filesystem::resize_file(ballast, size - std::min<uintmax_t>(size, pages * kPage));
  }
  // Room again: the disk grows, the ballast goes.
  void free_space() {
    ASSERT_EQ(::mount("tmpfs", disk_.c_str(), "tmpfs", MS_REMOUNT, "size=8m"), 0);
    std::filesystem::remove(disk_ + "/ballast");
  }
  bool marked_left_open() const { return std::filesystem::file_size(disk_ + "/ZELVANTOR.LCK") > 0; }
  // The data rows of a CSV export.
  static size_t rows(const std::string& csv) {
    return size_t(std::count(csv.begin(), csv.end(), '\n')) - 1;
  }

  const std::string disk_ = dir_ + "/disk";
  bool mounted_ = false;
};

// Import writes its rows in batches of 4,096: on a disk of 2 MB the first
// batch of companies with notes fits and the second does not.
TEST_F(DiskFullTest, ImportStopsNamingTheDiskAndTheNextStartRepairs) {
  ASSERT_EQ(::mount("tmpfs", disk_.c_str(), "tmpfs", MS_REMOUNT, "size=2m"), 0);
  {
    std::ofstream csv(path("companies.csv"));
    csv << "NAME,ADDRESS,CITY,STATE,ZIP,PHONE,SALES,NOTES\n";
    for (int i = 1; i <= 8000; ++i)
      csv << "Company " << i * 7919 % 100003 << "," << i << " Main Street,Springfield,MA,,," << i
          << ".25,\"Customer since " << 1990 + i % 30 << "\nCalls on Mondays\"\n";
  }
  ToolRun r = run_tbxutil({"import", disk_, "COMPANY", path("companies.csv")});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find(disk_ + "/COMPANY."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": disk full"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("error 31"), std::string::npos) << r.err;
  const size_t added = std::strtoul(r.out.c_str() + r.out.find(": ") + 2, nullptr, 10);
  EXPECT_GT(added, 0u) << r.out;
  EXPECT_TRUE(marked_left_open());

  free_space();
  EXPECT_EQ(run_in(disk_, RunOptions{}), 255);
  r = run_tbxutil({"verify", disk_});
  EXPECT_EQ(r.status, 0) << r.out;
  // Every company that import counted is there with its notes, no other.
  r = run_tbxutil({"export", disk_, "COMPANY"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(rows(r.out), 2 * added);  // each company's notes take a second line
}

// Fifteen companies with a block of notes each fill COMPANY.MEM up to its
// page: the next company's notes need a new page, which the disk no longer
// has.
TEST_F(DiskFullTest, AddOnAFullDiskHaltsNamingTheDiskAndTheNextStartRepairs) {
  {
    std::ofstream csv(path("companies.csv"));
    csv << "NAME,ADDRESS,CITY,STATE,ZIP,PHONE,SALES,NOTES\n";
    for (int i = 1; i <= 15; ++i) csv << "Company " << i << ",,,,,,0,Notes of " << i << "\n";
  }
  ASSERT_EQ(run_tbxutil({"import", disk_, "COMPANY", path("companies.csv")}).status, 0);
  ASSERT_EQ(run_in(disk_, RunOptions{}), 255);  // the other files
  const std::string before = run_tbxutil({"export", disk_, "COMPANY"}).out;
  // One page for the start's marker, none for the new notes.
  fill_leaving(1);
  const std::string screen = dir_ + "/screen.txt";
  test::KeyScript keys;
  keys.keys({"Enter", "Down", "Down", "Enter", "Ins"}).type("Acme").repeat("Enter", 7);
  keys.type("Notes of Acme").keys({"Ctrl-Enter"});
  const std::string err = dir_ + "/err.txt";
  EXPECT_EQ(run_in(disk_, RunOptions{.keys = keys.text(), .screen_out = screen, .stderr_to = err}),
            255);
  const std::string shown = slurp(screen);
  // The action's writes wait for its journal record, which finds no room.
  EXPECT_NE(shown.find("ZELVANTOR.JNL: disk full"), std::string::npos) << shown;
  EXPECT_NE(shown.find("DISK FULL"), std::string::npos) << shown;
  // No room for the dump either: the program says so at its end.
  EXPECT_NE(slurp(err).find(disk_ + "/TAMBRIX.DMP: disk full"), std::string::npos) << slurp(err);
  EXPECT_TRUE(marked_left_open());

  free_space();
  EXPECT_EQ(run_in(disk_, RunOptions{}), 255);
  ToolRun r = run_tbxutil({"verify", disk_});
  EXPECT_EQ(r.status, 0) << r.out;
  // The add that failed is absent, the rest as before.
  EXPECT_EQ(run_tbxutil({"export", disk_, "COMPANY"}).out, before);
}

TEST_F(DiskFullTest, StartOnAFullDiskSaysSoAndNamesTheFile) {
  ASSERT_EQ(run_in(disk_, RunOptions{}), 255);
  fill_leaving(0);
  const std::string err = dir_ + "/err.txt";
  EXPECT_EQ(run_in(disk_, RunOptions{.stderr_to = err}), 1);
  const std::string said = slurp(err);
  EXPECT_NE(said.find(disk_ + "/ZELVANTOR.LCK cannot be written: the disk is full"),
            std::string::npos)
      << said;
  ToolRun r = run_tbxutil({"rebuild", disk_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ZELVANTOR.LCK: disk full"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("in use by the program"), std::string::npos) << r.err;
}

TEST_F(DiskFullTest, RebuildOnAReadOnlyFileSystemSaysWhy) {
  ASSERT_EQ(run_in(disk_, RunOptions{}), 255);
  ASSERT_EQ(::mount("tmpfs", disk_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
  ToolRun r = run_tbxutil({"rebuild", disk_, "SALES"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ZELVANTOR.LCK: cannot be opened: Read-only file system"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("in use by the program"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zv::tools_test
