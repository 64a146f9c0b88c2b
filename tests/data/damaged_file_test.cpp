// Damaged files give their error, never undefined behaviour; a second
// program cannot open files for writing that the first holds open.
#include <sys/wait.h>
#include <unistd.h>

#include "engine/data/folder_lock.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

using DamagedTest = DataTest;

struct Damage {
  const char* name;
  const char* file;
  long long offset;  // -1: truncate to `size`
  std::vector<uint8_t> bytes;
  long long size;
  int raised;  // run-time error of OPEN (or of reading the file in key order)
};

TEST_F(DamagedTest, DamagedFilesRaiseTheirError) {
  const Damage cases[] = {
      {"truncated header", "LOG.DAT", -1, {}, 50, 36},
      {"empty data file", "LOG.DAT", -1, {}, 0, 36},
      {"wrong signature", "LOG.DAT", 0, {'T', '2'}, 0, 36},
      {"wrong record length", "LOG.DAT", 19, {94, 0}, 0, 47},
      {"live numbers beyond the slots", "LOG.DAT", 25, {0xFF, 0xFF, 0, 0}, 0, 36},
      {"short key header", "LOG.K01", -1, {}, 100, 38},
      {"key entry length", "LOG.K01", 31, {13, 0}, 0, 1018},
      {"root beyond the nodes", "LOG.K01", 0, {9, 0, 0, 0}, 0, 38},
      {"node count beyond the file", "LOG.K01", 8, {50, 0, 0, 0}, 0, 38},
      {"root entry count above capacity", "LOG.K01", 3 * 512, {42}, 0, 38},
      {"leaf entry count above capacity", "LOG.K01", 2 * 512, {200}, 0, 38},
      {"child loop", "LOG.K01", 3 * 512 + 13, {3, 0, 0, 0}, 0, 38},
      {"child out of range", "LOG.K01", 3 * 512 + 13, {77, 0, 0, 0}, 0, 38},
      {"last leaf names the first as next", "LOG.K01", 2 * 512 + 1, {1, 0, 0, 0}, 0, 38},
      {"first leaf names the last as previous", "LOG.K01", 512 + 5, {2, 0, 0, 0}, 0, 38},
      {"leaf names itself as next", "LOG.K01", 2 * 512 + 1, {2, 0, 0, 0}, 0, 38},
      // The first leaf names the last as previous, and its first entry
      // (record 1) now holds the highest value: each link meets entries in
      // order at its ends, and PREVIOUS went round the two leaves for ever.
      {"leaves in a loop round a leaf out of order",
       "LOG.K01",
       512 + 5,
       {2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0xFF},
       0,
       38},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    {
      auto f = created(log_layout());
      for (int i = 1; i <= 42; ++i) add_log(*f, i, 1);
    }
    if (d.offset < 0)
      truncate(d.file, d.size);
    else
      corrupt_bytes(d.file, d.offset, d.bytes);
    EXPECT_FALSE(check_data_file(path("LOG.DAT"), file_declaration_bytes(log_layout())).ok());
    auto f = block(log_layout());
    int code = raised_code([&] {
      if (open_file(*f) != 0) return;
      // Reading loops stop by themselves; the bound only keeps a failing
      // case from hanging the test.
      int steps = 0;
      set_key(*f, 0);
      while (next_record(*f) == 0 && ++steps < 500) {
      }
      EXPECT_LT(steps, 500) << "NEXT did not reach the end";
      steps = 0;
      set_key(*f, 0);
      while (previous_record(*f) == 0 && ++steps < 500) {
      }
      EXPECT_LT(steps, 500) << "PREVIOUS did not reach the beginning";
      set_key(*f, 0);
      skip_records(*f, -50);
      clear_record(*f);
      put_long(*f, 0, 5);
      put_long(*f, 4, 1);
      get_by_key(*f, 0);
    });
    EXPECT_EQ(code, d.raised);
  }
}

TEST_F(DamagedTest, MissingOrForeignCompanionFilesAreReturnedErrors) {
  { auto f = created(company_layout()); }
  std::filesystem::rename(path("COMPANY.K01"), path("KEPT.K01"));
  auto f = block(company_layout());
  EXPECT_EQ(open_file(*f), kKeyFileMustBeRebuilt);
  EXPECT_FALSE(f->is_open());
  std::filesystem::rename(path("KEPT.K01"), path("COMPANY.K01"));
  corrupt_bytes("COMPANY.MEM", 0, {'X'});
  EXPECT_EQ(open_file(*f), kInvalidMemoFile);
  EXPECT_FALSE(f->is_open());
  corrupt_bytes("COMPANY.MEM", 0, {'M'});
  EXPECT_EQ(open_file(*f), 0);
  // A file that does not exist: error 2, and the file stays closed.
  auto s = block(sales_layout());
  EXPECT_EQ(open_file(*s), 2);
  EXPECT_FALSE(s->is_open());
  FileDescription no_create = sales_layout();
  no_create.attributes = kFileAttrReuse;
  auto n = block(no_create);
  EXPECT_EQ(create_file(*n), kNoCreateAttribute);
  EXPECT_FALSE(std::filesystem::exists(path("SALES.DAT")));
}

TEST_F(DamagedTest, LoopingChainsRaiseInsteadOfHanging) {
  auto f = created(company_layout());
  clear_record(*f);
  put_string(*f, 0, 30, "LOOP");
  std::memset(f->memo.data(), 'm', 400);
  ASSERT_EQ(add_record(*f), 0);  // memo blocks 1 -> 2
  clear_record(*f);
  put_string(*f, 0, 30, "OTHER");
  std::memset(f->memo.data(), ' ', 400);
  ASSERT_EQ(add_record(*f), 0);
  ASSERT_EQ(close_file(*f), 0);
  corrupt_bytes("COMPANY.MEM", 6 + 256, {1, 0, 0, 0});  // block 2 -> 1
  EXPECT_FALSE(check_data_file(path("COMPANY.DAT"), file_declaration_bytes(company_layout())).ok());
  ASSERT_EQ(open_file(*f), 0);
  ASSERT_EQ(get_record(*f, 1), 0);  // reading stops at the memo length
  EXPECT_EQ(raised_code([&] { delete_record(*f); }), 60);
  ASSERT_EQ(close_file(*f), 0);
  // A deleted record whose chain link names itself.
  uint32_t off = f->header.first_record_offset + 101;
  corrupt_bytes("COMPANY.DAT", off, {kStatusDeleted, 2, 0, 0, 0});
  corrupt_bytes("COMPANY.DAT", 33, {2, 0, 0, 0});
  corrupt_bytes("COMPANY.DAT", 9, {1, 0, 0, 0});
  ASSERT_EQ(open_file(*f), 0);
  clear_record(*f);
  put_string(*f, 0, 30, "NEW");
  EXPECT_EQ(raised_code([&] { add_record(*f); }), 36);
}

TEST_F(DamagedTest, SlotsBeyondTheEndOfTheFileAreAShortRead) {
  {
    auto f = created(sales_layout());
    clear_record(*f);
    put_string(*f, 0, 30, "ONE");
    ASSERT_EQ(add_record(*f), 0);
  }
  corrupt_bytes("SALES.DAT", 5, {3, 0, 0, 0});  // three slots, one written
  auto f = block(sales_layout());
  ASSERT_EQ(open_file(*f), 0);
  EXPECT_EQ(raised_code([&] { get_record(*f, 3); }), 36);
}

// A tool that holds the folder alone (import, rebuild) keeps the program out.
TEST_F(DamagedTest, ASecondProgramCannotOpenTheFilesForWriting) {
  set_folder_gate(FolderGate::kExclusive);
  auto f = created(sales_layout());
  set_folder_gate(FolderGate::kShared);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A separate program: nothing of the first one's open files is its own.
    close_all_files();
    auto g = block(sales_layout());
    int r = raised_code([&] { ::_exit(open_file(*g)); });
    ::_exit(100 + r);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  // Once the first program has closed the file, another may open it.
  ASSERT_EQ(close_file(*f), 0);
  child = ::fork();
  if (child == 0) {
    close_all_files();
    auto g = block(sales_layout());
    ::_exit(open_file(*g));
  }
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zv::test
