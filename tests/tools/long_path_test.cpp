// A data folder whose path is longer than a file name may be: the program
// and every tool work there alike.
#include "tests/app/program_runner.h"
#include "tests/tools/tools_fixture.h"

namespace zv::tools_test {
namespace {

TEST_F(ToolsTest, EveryToolWorksInAFolderWithALongPath) {
  const std::string deep = dir_ + "/" + std::string(120, 'd') + "/" + std::string(140, 'e');
  ASSERT_GT(deep.size(), 260u);
  std::filesystem::create_directories(deep);
  EXPECT_EQ(test::run_in(deep, test::RunOptions{}), 255);
  const std::string csv = deep + "/sales.csv";
  std::ofstream(csv) << "COMPANY,DATE,ITEM,QUANTITY,AMOUNT,ARP,INVP\n"
                        "Acme,2026-01-02,Hammer,3,37.5,N,N\n";
  ToolRun r = run_tbxutil({"import", deep, "SALES", csv});
  EXPECT_EQ(r.status, 0) << r.err;
  r = run_tbxutil({"export", deep, "SALES"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Acme,2026-01-02,Hammer"), std::string::npos) << r.out;
  for (const char* command : {"verify", "rebuild"}) {
    r = run_tbxutil({command, deep});
    EXPECT_EQ(r.status, 0) << command << ": " << r.out << r.err;
  }
}

}  // namespace
}  // namespace zv::tools_test
