// Key files made anew from the data file: the bottom-up build gives the
// bytes that inserting the sorted entries one by one gives, and leaves the
// file open and usable.
#include "engine/data/key_rebuild.h"

#include <algorithm>
#include <random>

#include "engine/data/key_file.h"
#include "engine/data/key_value.h"
#include "engine/data/open_files.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

using KeyRebuildTest = DataTest;

// The key file that inserting the live records' entries in key order into
// an empty key file gives.
std::vector<uint8_t> inserted_in_order(FileControlBlock& f, size_t key, const std::string& path) {
  KeyControlBlock k;
  k.decl = f.keys[key].decl;
  k.kinds = f.keys[key].kinds;
  k.path = path;
  std::vector<std::pair<std::vector<uint8_t>, uint32_t>> entries;
  for (uint32_t n = 1; n <= f.header.slot_count; ++n)
    if (!(read_record(f, n) & kStatusDeleted)) entries.emplace_back(key_value_of(f, int(key)), n);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(create_key_file(path, k.decl), 0);
  EXPECT_EQ(open_key_file(k), 0);
  for (auto& [value, record] : entries) key_insert(k, record, value);
  write_key_changes(k);
  close_key_file(k);
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sizes around the node capacity of LOG:LOGKEY (41) up to three levels;
// values added in random order with many duplicates, and some null values,
// which have no entry.  The entries sorted in one run, and in runs of a few
// entries (duplicates spread over several runs) or of one entry merged.
TEST_F(KeyRebuildTest, BottomUpBuildEqualsInsertingTheSortedEntries) {
  struct Case {
    int records;
    size_t run_bytes;
  };
  for (const auto& [records, run_bytes] :
       {Case{0, kDefaultRebuildRunBytes}, Case{1, kDefaultRebuildRunBytes},
        Case{41, kDefaultRebuildRunBytes}, Case{42, kDefaultRebuildRunBytes},
        Case{47, kDefaultRebuildRunBytes}, Case{2000, kDefaultRebuildRunBytes}, Case{47, 1},
        Case{2000, 1000}}) {
    SCOPED_TRACE(std::to_string(records) + " records, runs of " + std::to_string(run_bytes));
    set_rebuild_run_bytes(run_bytes);
    auto f = created(log_layout());
    std::mt19937 rng{unsigned(records)};
    for (int i = 0; i < records; ++i) {
      if (i % 10 == 9)
        add_log(*f, 0, 0);
      else
        add_log(*f, int32_t(70000 + rng() % 50), int32_t(rng() % 4));
    }
    std::vector<uint8_t> want = inserted_in_order(*f, 0, path("REF.K01"));
    rebuild_key_files(*f);
    set_rebuild_run_bytes(kDefaultRebuildRunBytes);
    EXPECT_EQ(bytes_of("LOG.K01"), want);
    EXPECT_FALSE(std::filesystem::exists(path("LOG.K01.SRT")));
    expect_sound(log_layout());
    ASSERT_EQ(close_file(*f), 0);
    std::filesystem::remove(path("LOG.DAT"));
  }
}

// Three keys of different capacities, deleted slots, a key file that is
// missing, and a progress report that ends at the slot count; the file is
// usable after the rebuild.
TEST_F(KeyRebuildTest, RebuildsEveryKeyOfAnOpenFileAndLeavesItUsable) {
  auto f = created(sales_layout());
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    clear_record(*f);
    put_string(*f, 0, 30, "Company " + std::to_string(rng() % 40));
    put_long(*f, 30, int32_t(80000 + rng() % 30));
    put_string(*f, 34, 20, "item " + std::to_string(rng() % 9));
    ASSERT_EQ(add_record(*f), 0);
  }
  for (uint32_t n : {3u, 150u, 300u}) {
    ASSERT_EQ(get_record(*f, n), 0);
    ASSERT_EQ(delete_record(*f), 0);
  }
  // The second key file lost: closed and removed under the open file.
  KeyControlBlock& second = f->keys[1];
  unregister_open_file(second.path);
  close_key_file(second);
  std::filesystem::remove(path("SALES.K02"));

  std::vector<std::vector<uint8_t>> want;
  for (size_t k = 0; k < 3; ++k)
    want.push_back(inserted_in_order(*f, k, path("REF.K0" + std::to_string(k + 1))));
  std::vector<std::pair<uint32_t, uint32_t>> reports;
  rebuild_key_files(*f, [&](uint32_t done, uint32_t total) { reports.emplace_back(done, total); });
  for (size_t k = 0; k < 3; ++k)
    EXPECT_EQ(bytes_of("SALES.K0" + std::to_string(k + 1)), want[k]) << "key " << k + 1;
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), std::make_pair(300u, 300u));
  EXPECT_FALSE(std::filesystem::exists(path("SALES.K02.NEW")));
  for (const KeyControlBlock& k : f->keys) {
    EXPECT_TRUE(k.open);
    EXPECT_TRUE(is_open_path(k.path)) << k.path;
  }

  clear_record(*f);
  put_string(*f, 0, 30, "Company 0");
  put_long(*f, 30, 80001);
  ASSERT_EQ(add_record(*f), 0);
  set_key(*f, 1);
  int seen = 0;
  while (next_record(*f) == 0) ++seen;
  EXPECT_EQ(seen, 298);
  ASSERT_EQ(close_file(*f), 0);
  expect_sound(sales_layout());
}

}  // namespace
}  // namespace zv::test
