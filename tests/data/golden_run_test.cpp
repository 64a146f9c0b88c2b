// A fixed mixed run of ADD, PUT and DELETE on the sales, company and contact
// files must leave exactly the bytes recorded here: how the statements
// gather and order their writes (the node cache, one write per changed
// node) may change, what ends up in the files may not.
#include <algorithm>
#include <cstdio>
#include <random>

#include "engine/data/block_cache.h"
#include "engine/data/folder_lock.h"
#include "engine/data/journal.h"
#include "platform/clock.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// Run with the cache budget of the parameter: the default, a few nodes
// (blocks go and come back all the time), none.
class GoldenRunTest : public DataTest, public ::testing::WithParamInterface<size_t> {
 public:
  void SetUp() override {
    DataTest::SetUp();
    set_clock(&clock_);
    set_cache_limit(GetParam());
  }
  void TearDown() override {
    set_cache_limit(SIZE_MAX);
    set_clock(nullptr);
    DataTest::TearDown();
  }

  // A memo of 0 to 400 characters: none, one block, or two.
  void fill_memo(FileControlBlock& f) {
    static const size_t kLengths[] = {0, 0, 12, 251, 252, 253, 400};
    size_t len = kLengths[rng_() % std::size(kLengths)];
    std::memset(f.memo.data(), ' ', f.memo.size());
    for (size_t i = 0; i < len; ++i) f.memo[i] = uint8_t('a' + (rng_() + i) % 26);
  }
  void company_fields(FileControlBlock& f) {
    char name[32];
    std::snprintf(name, sizeof name, "Company %04u", unsigned(rng_() % 5000));
    put_string(f, 0, 30, name);
    put_string(f, 30, 30, "1 Main Street");
    put_real(f, 88, double(rng_() % 100000));
  }
  void contact_fields(FileControlBlock& f) {
    char name[32];
    std::snprintf(name, sizeof name, "Contact %03u", unsigned(rng_() % 120));
    put_string(f, 0, 30, name);
  }
  void sale_fields(FileControlBlock& f) {
    char company[32], item[24];
    std::snprintf(company, sizeof company, "company %03u", unsigned(rng_() % 90));
    std::snprintf(item, sizeof item, "Item %02u", unsigned(rng_() % 40));
    put_string(f, 0, 30, company);
    put_long(f, 30, int32_t(70000 + rng_() % 300));
    put_string(f, 34, 20, item);
    put_real(f, 54, double(rng_() % 10));
    put_real(f, 62, double(rng_() % 1000));
  }

  // ADD until `count` records were added; unique keys may refuse a value.
  void add_some(FileControlBlock& f, int count, void (GoldenRunTest::*fields)(FileControlBlock&)) {
    for (int added = 0; added < count;) {
      clear_record(f);
      (this->*fields)(f);
      if (f.has_memo()) fill_memo(f);
      int err = add_record(f);
      ASSERT_TRUE(err == 0 || err == kCreatesDuplicateKey) << err;
      if (err == 0) ++added;
    }
  }
  // A live record picked at random, read by GET.
  bool get_some(FileControlBlock& f) {
    for (int tries = 0; tries < 50; ++tries)
      if (get_record(f, 1 + uint32_t(rng_() % f.header.slot_count)) == 0) return true;
    return false;
  }
  // PUTs that change keys, memos, both or neither.
  void put_some(FileControlBlock& f, int count, void (GoldenRunTest::*fields)(FileControlBlock&)) {
    for (int i = 0; i < count; ++i) {
      if (!get_some(f)) return;
      unsigned what = unsigned(rng_() % 4);
      if (what & 1) (this->*fields)(f);
      if ((what & 2) && f.has_memo()) fill_memo(f);
      int err = put_record(f);
      ASSERT_TRUE(err == 0 || err == kCreatesDuplicateKey) << err;
    }
  }
  void delete_some(FileControlBlock& f, int count) {
    for (int i = 0; i < count; ++i) {
      if (!get_some(f)) return;
      ASSERT_EQ(delete_record(f), 0);
    }
  }
  // DELETE in key order while reading the key, keeping every `keep_every`th
  // entry (none for 0) and the last `keep_last`: leaves empty, levels go,
  // the root shrinks.
  void delete_in_key_order(FileControlBlock& f, uint32_t keep_every, uint32_t keep_last) {
    const uint32_t count = f.keys[0].header.entries;
    set_key(f, 0);
    for (uint32_t i = 0; next_record(f) == 0; ++i) {
      if ((keep_every == 0 || i % keep_every != 0) && i + keep_last < count) {
        ASSERT_EQ(delete_record(f), 0);
      }
    }
  }

  FixedClock clock_{{1991, 3, 4}, {10, 30, 15, 0}};
  std::mt19937 rng_{20261220};
};

TEST_P(GoldenRunTest, MixedStatementsLeaveTheRecordedBytes) {
  auto sales = created(sales_layout());
  auto company = created(company_layout());
  auto contacts = created(contacts_layout());
  using G = GoldenRunTest;
  // Growth: splits, shifts into left neighbours, new roots up to depth 3.
  add_some(*company, 260, &G::company_fields);
  add_some(*contacts, 200, &G::contact_fields);
  add_some(*sales, 450, &G::sale_fields);
  // Changes of keys and memos, deletes, and adds that reuse deleted slots.
  for (int round = 0; round < 3; ++round) {
    put_some(*company, 60, &G::company_fields);
    put_some(*contacts, 60, &G::contact_fields);
    put_some(*sales, 60, &G::sale_fields);
    delete_some(*company, 40);
    delete_some(*contacts, 40);
    delete_some(*sales, 60);
    add_some(*company, 30, &G::company_fields);
    add_some(*contacts, 30, &G::contact_fields);
    add_some(*sales, 40, &G::sale_fields);
  }
  EXPECT_EQ(company->keys[0].header.depth, 3);
  EXPECT_EQ(sales->keys[2].header.depth, 4);
  // Shrink: most entries leave in key order, then the file grows again.
  delete_in_key_order(*company, 0, 5);
  delete_in_key_order(*contacts, 5, 0);
  delete_in_key_order(*sales, 0, 8);
  EXPECT_EQ(company->keys[0].header.depth, 1);
  EXPECT_EQ(sales->keys[0].header.depth, 1);
  add_some(*company, 50, &G::company_fields);
  add_some(*sales, 50, &G::sale_fields);
  close_all_files();
  // The clean close leaves the six files alone in the folder: the journal's
  // checkpoint has put every action into them.
  EXPECT_FALSE(std::filesystem::exists(kJournalName));
  EXPECT_EQ(bytes_of(kFolderLockName).size(), 0u);

  expect_sound(sales_layout());
  expect_sound(company_layout());
  expect_sound(contacts_layout());
  struct Golden {
    const char* file;
    long long size;
    uint64_t hash;
  };
  // A changed memo goes into blocks of its own (memo_file.h): the memo
  // files and the links in the data files follow that.
  const Golden golden[] = {
      {"SALES.DAT", 35023, 0xc0d37e6e735c7ed4ull},
      {"SALES.K01", 30208, 0x21ddcc610b749489ull},
      {"SALES.K02", 28672, 0x1a0aef7bb36aa929ull},
      {"SALES.K03", 48640, 0x923fdc193956ab38ull},
      {"COMPANY.DAT", 26559, 0x5f75cf848ace1641ull},
      {"COMPANY.K01", 17408, 0x1a775ff39eb106f5ull},
      {"COMPANY.MEM", 69126, 0x3ffe5e962fed4c02ull},
      {"CONTACTS.DAT", 15618, 0x60a29bb3b3db1223ull},
      {"CONTACTS.K01", 13824, 0x013eb80cc98b54beull},
      {"CONTACTS.MEM", 56070, 0x43521ff708abf891ull},
  };
  for (const Golden& g : golden) {
    std::vector<uint8_t> bytes = bytes_of(g.file);
    char hash[24];
    std::snprintf(hash, sizeof hash, "0x%016llxull", (unsigned long long)fnv1a(bytes));
    EXPECT_EQ(size_of(g.file), g.size) << g.file << " hash " << hash;
    EXPECT_EQ(fnv1a(bytes), g.hash) << g.file << " hash " << hash;
  }
}

INSTANTIATE_TEST_SUITE_P(CacheBudgets, GoldenRunTest,
                         ::testing::Values(SIZE_MAX, size_t(3 * kKeyBlockSize), size_t(0)));

}  // namespace
}  // namespace zv::test
