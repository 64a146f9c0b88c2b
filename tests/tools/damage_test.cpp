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

// Memo chains that export follows: each kind of damage stops it with the
// memo file and the finding, as verify reports it; without the check a
// loop repeated the notes and a shared block gave one company another's.
TEST_F(ToolCommandsTest, ExportChecksEveryMemoChainItFollows) {
  make_fixture();
  const std::string pristine = dir_ + "_pristine";
  std::filesystem::copy(dir_, pristine);
  // Acme (record 1) has blocks 1 and 2, Brill (record 2) block 3.
  const uint32_t rec1 = u32_of("COMPANY.DAT", 21), rec2 = rec1 + 101;
  ASSERT_EQ(u32_of("COMPANY.DAT", rec1 + 1), 1u);
  ASSERT_EQ(u32_of("COMPANY.DAT", rec2 + 1), 3u);
  auto link_of_block = [](uint32_t n) { return 6 + 256LL * (n - 1); };
  struct Case {
    const char* what;
    const char* file;
    long long offset;
    uint32_t value;
    const char* expect;
  };
  const Case cases[] = {
      {"a chain that loops", "COMPANY.MEM", link_of_block(2), 1, "memo of record 1 loops"},
      {"a chain beyond the file", "COMPANY.MEM", link_of_block(1), 50,
       "memo of record 1 names block 50 beyond the file"},
      {"a block of two records", "COMPANY.DAT", rec2 + 1, 2, "block 2 is in two chains"},
      {"a block also on the free chain", "COMPANY.MEM", 2, 3, "block 3 is in two chains"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::copy(pristine, dir_);
    corrupt_bytes(c.file, c.offset, u32(c.value));
    ToolRun r = run_tbxutil({"export", dir_, "COMPANY"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(std::string("COMPANY.MEM: ") + c.expect), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the output is incomplete"), std::string::npos) << r.err;
    r = run_tbxutil({"verify", dir_, "COMPANY"});
    EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
  }
  std::filesystem::remove_all(pristine);
}

// What a killed rebuild, import or a full disk leaves beside the files: a
// temporary key file, a memo block no chain names, a partial block at the
// end of the memo file.  verify reports each; the next start (after a run
// that left the folder open) and rebuild remove or reclaim them.
TEST_F(ToolCommandsTest, LeftoversOfCutOffChangesAreReportedThenReclaimed) {
  for (const char* remedy : {"start", "rebuild"}) {
    SCOPED_TRACE(remedy);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    make_fixture();
    const std::string companies = run_tbxutil({"export", dir_, "COMPANY"}).out;
    write_text("SALES.K01.NEW", std::string(1024, 'k'));
    // Block 4 (no chain names it), then 100 bytes of a fifth.
    std::ofstream(path("COMPANY.MEM"), std::ios::app | std::ios::binary)
        << std::string(256, '\0') << std::string(100, 'p');
    ToolRun r = run_tbxutil({"verify", dir_, "SALES", "COMPANY"});
    EXPECT_EQ(r.status, 1);
    for (const char* finding : {"SALES.K01.NEW: left by a rebuild or CREATE that was cut off",
                                "COMPANY.MEM: 1 block held by no memo and not on the free chain",
                                "COMPANY.MEM: 100 bytes of a partial block at the end"})
      EXPECT_NE(r.out.find(finding), std::string::npos) << finding << "\n" << r.out;

    if (std::string(remedy) == "start") {
      write_text("ZELVANTOR.LCK", "OPEN 1\n");  // as a killed run leaves it
      EXPECT_EQ(run_in(dir_, RunOptions{}), 255);
    } else {
      r = run_tbxutil({"rebuild", dir_, "SALES", "COMPANY"});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("SALES.K01.NEW: removed"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("COMPANY.DAT: a partial memo block (100 bytes)"), std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("COMPANY.DAT: 1 lost memo block put back"), std::string::npos) << r.out;
    }
    r = run_tbxutil({"verify", dir_, "SALES", "COMPANY"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(path("SALES.K01.NEW")));
    EXPECT_EQ(std::filesystem::file_size(path("COMPANY.MEM")), 6u + 4 * 256);
    EXPECT_EQ(u32_of("COMPANY.MEM", 2), 4u);  // the lost block heads the free chain
    EXPECT_EQ(run_tbxutil({"export", dir_, "COMPANY"}).out, companies);
  }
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
