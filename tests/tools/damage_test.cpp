// Damaged files met by the real program and tools: counts the file
// inflates must not lead a reading loop on for ever, memo chains that
// export follows are checked like the keys.
#include <cstring>

#include "tests/app/program_runner.h"
#include "tests/tools/tools_fixture.h"

namespace zv::tools_test {
namespace {

using test::run_in;
using test::RunOptions;

// A key header whose entry count is beyond what its nodes can hold: the
// sales list trusted the count and went round without waiting for a key.
// The program now refuses the key file at start, naming it.
TEST_F(ToolCommandsTest, KeyEntryCountBeyondItsNodesIsRefusedNotWalked) {
  make_fixture();
  corrupt_bytes("SALES.K01", 4, u32(0xFFFFFFFF));
  const std::string err = dir_ + ".err";
  const int status = run_in(dir_, RunOptions{.keys = "Enter Enter Enter", .stderr_to = err});
  EXPECT_EQ(status, 1) << "-1: the program did not end by itself";
  const std::string said = test::slurp(err);
  EXPECT_NE(said.find(path("SALES.K01") + " is damaged"), std::string::npos) << said;
  std::filesystem::remove(err);
  ToolRun r = run_tbxutil({"export", dir_, "SALES"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("SALES.K01"), std::string::npos) << r.err;
}

// Names the program and the tools write under without asking the user: a
// link planted there is removed or refused, and its target keeps its bytes.
TEST_F(ToolCommandsTest, PlantedLinksUnderTheProgramsOwnNamesAreNotWrittenThrough) {
  make_fixture();
  const std::string victim = dir_ + ".victim";
  auto plant = [&](const std::string& name) {
    std::ofstream(victim, std::ios::binary | std::ios::trunc) << "precious";
    std::filesystem::create_symlink(victim, path(name));
  };
  // rebuild, through its temporary key file.
  plant("SALES.K01.NEW");
  ToolRun r = run_tbxutil({"rebuild", dir_, "SALES"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::slurp(victim), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(path("SALES.K01.NEW")));
  EXPECT_EQ(run_tbxutil({"verify", dir_, "SALES"}).status, 0);

  // CREATE of a missing file, through its temporary data file.
  std::filesystem::remove(path("COMPANY.DAT"));
  plant("COMPANY.DAT.NEW");
  EXPECT_EQ(run_in(dir_, RunOptions{}), 255);
  EXPECT_EQ(test::slurp(victim), "precious");
  EXPECT_EQ(run_tbxutil({"verify", dir_, "COMPANY"}).status, 0);

  // The default printer file: a report printed (Day Sales by Products).
  plant("PRINTER.TXT");
  run_in(dir_, RunOptions{.keys = "Enter Down Down Down Down Down Enter Enter Enter"});
  EXPECT_EQ(test::slurp(victim), "precious");

  // The dump file, written by a halt (a company record cut short).
  plant("TAMBRIX.DMP");
  std::filesystem::resize_file(path("COMPANY.DAT"),
                               std::filesystem::file_size(path("COMPANY.DAT")) - 10);
  EXPECT_EQ(run_in(dir_, RunOptions{.keys = "Enter Down Down Enter"}), 255);
  EXPECT_EQ(test::slurp(victim), "precious");
  std::filesystem::remove(victim);
}

}  // namespace
}  // namespace zv::tools_test
