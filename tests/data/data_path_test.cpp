// File names: the declared name to the full path, derived key and memo
// names, and one open files entry per path whatever its letter case.
#include "engine/data/key_file.h"
#include "engine/data/open_files.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

using PathTest = DataTest;

TEST_F(PathTest, DeclaredNamesBecomeFullPaths) {
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    const char* declared;
    std::string path;
  };
  const Case cases[] = {
      {"SALES.DAT", cwd + "/SALES.DAT"},
      {"sales", cwd + "/SALES.DAT"},
      {"SALES   ", cwd + "/SALES.DAT"},
      {"Sub/Dir/log.dat", cwd + "/Sub/Dir/LOG.DAT"},
      {"/Abs/Folder/Type", "/Abs/Folder/TYPE.DAT"},
      {"", ""},
      {"   ", ""},
      {"Folder/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(full_data_path(c.declared), c.path) << c.declared;
  EXPECT_EQ(full_data_path(std::string(300, 'A')), "");
}

TEST_F(PathTest, KeyFileNamesCountInBase36) {
  EXPECT_EQ(key_file_name("/d/SALES.DAT", 1, false), "/d/SALES.K01");
  EXPECT_EQ(key_file_name("/d/SALES.DAT", 3, false), "/d/SALES.K03");
  EXPECT_EQ(key_file_name("/d/SALES.DAT", 10, false), "/d/SALES.K0A");
  EXPECT_EQ(key_file_name("/d/SALES.DAT", 37, true), "/d/SALES.I11");
  EXPECT_EQ(key_file_name("/d.x/SALES", 2, false), "/d.x/SALES.K02");
}

TEST_F(PathTest, PathsThatDifferInCaseAreOneOpenFile) {
  ASSERT_TRUE(register_open_file("/Data/SALES.DAT", 90, "SAL", OpenFileKind::Data));
  EXPECT_FALSE(register_open_file("/data/sales.dat", 91, "SAL", OpenFileKind::Data));
  EXPECT_TRUE(is_open_path("/DATA/SALES.DAT"));
  EXPECT_EQ(path_of_handle(90), "/Data/SALES.DAT");
  unregister_open_file("/DATA/Sales.Dat");
  EXPECT_FALSE(is_open_path("/Data/SALES.DAT"));
  // A created file registers its data, key and memo files, and CLOSE
  // removes them all.
  auto f = created(company_layout());
  size_t open = open_files().size();
  EXPECT_TRUE(is_open_path(path("COMPANY.DAT")));
  EXPECT_TRUE(is_open_path(path("COMPANY.K01")));
  EXPECT_TRUE(is_open_path(path("COMPANY.MEM")));
  ASSERT_EQ(close_file(*f), 0);
  EXPECT_EQ(open_files().size(), open - 3);
}

}  // namespace
}  // namespace zv::test
