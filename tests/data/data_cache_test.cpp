// The block caches of open files and what the statements read and write:
// warm files are read from memory, each changed node is written once, and
// a file opened anew is read anew.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/data/block_cache.h"
#include "engine/data/data_recovery.h"
#include "engine/data/key_rebuild.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

class BlockCacheTest : public ::testing::Test {
 protected:
  void TearDown() override { set_cache_limit(SIZE_MAX); }
  static std::vector<uint8_t> block(uint8_t fill) { return std::vector<uint8_t>(16, fill); }
  static bool holds(BlockCache& c, uint64_t b) {
    size_t valid = 0;
    return c.find(b, valid) != nullptr;
  }
};

TEST_F(BlockCacheTest, FullBudgetTakesABlockNotUsedLatelyFromTheLargestCache) {
  set_cache_limit(3 * 16);
  BlockCache a(16), b(16);
  a.insert(1, block(1).data(), 16);
  a.insert(2, block(2).data(), 16);
  b.insert(7, block(7).data(), 16);
  EXPECT_TRUE(holds(a, 1));  // block 2 has not been used since
  b.insert(8, block(8).data(), 16);
  EXPECT_TRUE(holds(a, 1));
  EXPECT_FALSE(holds(a, 2));
  EXPECT_TRUE(holds(b, 7));
  EXPECT_TRUE(holds(b, 8));
  b.insert(9, block(9).data(), 16);  // now b is the largest
  EXPECT_TRUE(holds(a, 1));
  EXPECT_FALSE(holds(b, 7));
}

TEST_F(BlockCacheTest, NothingIsCachedWithoutBudgetBytesOrAReachableNumber) {
  BlockCache a(16);
  a.insert(1, block(1).data(), 0);
  a.insert(kMaxCachedBlock, block(2).data(), 16);
  EXPECT_FALSE(holds(a, 1));
  EXPECT_FALSE(holds(a, kMaxCachedBlock));
  set_cache_limit(0);
  a.insert(3, block(3).data(), 16);
  EXPECT_FALSE(holds(a, 3));
}

// Without ZV_CACHE_KB the budget covers the open files (and an eighth more)
// up to a share of the memory, never below the default; with it, the files
// do not count.
TEST_F(BlockCacheTest, BudgetFollowsTheOpenFilesUnlessSet) {
  const char* old = std::getenv("ZV_CACHE_KB");
  const std::string saved = old ? old : "";
  const size_t fallback = kDefaultCacheKb * 1024;
  unsetenv("ZV_CACHE_KB");
  set_cache_limit(SIZE_MAX);
  EXPECT_EQ(cache_limit(), fallback);
  {
    BlockCache data(16), key(16);
    data.set_file_size(uint64_t(fallback));
    key.set_file_size(uint64_t(fallback) / 2);
    const size_t files = fallback + fallback / 2;
    const size_t grown = cache_limit();
    EXPECT_GE(grown, fallback);
    EXPECT_LE(grown, files + files / 8);
    if (grown < files + files / 8) {
      EXPECT_GE(grown, fallback);  // capped by the memory
    }
    key.set_file_size(0);
    EXPECT_LE(cache_limit(), grown);
  }
  EXPECT_EQ(cache_limit(), fallback);  // the files are closed

  setenv("ZV_CACHE_KB", "1024", 1);
  set_cache_limit(SIZE_MAX);
  BlockCache big(16);
  big.set_file_size(uint64_t(1) << 32);
  EXPECT_EQ(cache_limit(), 1024u * 1024);
  if (old)
    setenv("ZV_CACHE_KB", saved.c_str(), 1);
  else
    unsetenv("ZV_CACHE_KB");
}

TEST_F(BlockCacheTest, WritesReachTheCachedBlocksTheyCover) {
  BlockCache c(16);
  c.insert(0, block(0).data(), 16);
  c.insert(1, block(1).data(), 10);  // the end of the file
  c.insert(3, block(3).data(), 16);
  const std::vector<uint8_t> bytes(8, 0xEE);
  c.update(12, bytes.data(), 8);  // bytes 12..19: end of block 0, start of block 1
  size_t valid = 0;
  const uint8_t* b0 = c.find(0, valid);
  ASSERT_NE(b0, nullptr);
  EXPECT_EQ(b0[11], 0);
  EXPECT_EQ(b0[12], 0xEE);
  EXPECT_EQ(b0[15], 0xEE);
  const uint8_t* b1 = c.find(1, valid);
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(valid, 10u);
  EXPECT_EQ(b1[3], 0xEE);
  EXPECT_EQ(b1[4], 1);
  // Appending at the cached end extends the block; a write past it leaves
  // a hole the cache cannot fill, so the block goes.
  c.update(26, bytes.data(), 4);
  EXPECT_NE(c.find(1, valid), nullptr);
  EXPECT_EQ(valid, 14u);
  c.update(31, bytes.data(), 1);
  EXPECT_FALSE(holds(c, 1));
  EXPECT_TRUE(holds(c, 3));
  // A block not cached is left alone, unless the write extends the file
  // from the block's start.
  c.update(64, bytes.data(), 4);
  EXPECT_FALSE(holds(c, 4));
  c.update(80, bytes.data(), 4, true);
  ASSERT_NE(c.find(5, valid), nullptr);
  EXPECT_EQ(valid, 4u);
}

// Company files of a few hundred records: key trees of three levels.
class StatementIoTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    f_ = created(company_layout());
    for (int i = 0; i < 220; ++i) add(name(i));
  }
  void TearDown() override {
    f_.reset();
    expect_sound(company_layout());
    DataTest::TearDown();
  }
  std::string name(int i) {
    char s[16];
    std::snprintf(s, sizeof s, "N%05u", unsigned((i * 7919) % 100000));
    return s;
  }
  int add(const std::string& n) {
    clear_record(*f_);
    put_string(*f_, 0, 30, n);
    std::memset(f_->memo.data(), ' ', f_->memo.size());
    return add_record(*f_);
  }
  // Reads every record and every node once: the scan reads the leaves,
  // a GET of each record the nodes above them.
  void warm() {
    std::vector<std::string> names;
    set_key(*f_, 0);
    while (next_record(*f_) == 0) names.push_back(get_string(*f_, 0, 30));
    for (const std::string& n : names) {
      clear_record(*f_);
      put_string(*f_, 0, 30, n);
      ASSERT_EQ(get_by_key(*f_, 0), 0) << n;
    }
  }
  // The 512-byte blocks of the key file other than its header that differ,
  // and the runs of consecutive ones among them: each run is one write.
  struct Changed {
    size_t nodes = 0, runs = 0;
  };
  Changed changed_nodes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t blocks = std::max(a.size(), b.size()) / 512;
    Changed n;
    bool in_run = false;
    for (size_t i = 1; i < blocks; ++i) {
      auto block = [&](const std::vector<uint8_t>& v) {
        std::vector<uint8_t> out(512, 0);
        if (i * 512 < v.size()) std::copy_n(v.begin() + long(i * 512), 512, out.begin());
        return out;
      };
      const bool changed = block(a) != block(b);
      n.nodes += changed;
      n.runs += changed && !in_run;
      in_run = changed;
    }
    return n;
  }
  std::unique_ptr<FileControlBlock> f_;
};

TEST_F(StatementIoTest, WarmFilesAreReadFromMemory) {
  warm();
  KeyControlBlock& k = f_->keys[0];
  ASSERT_EQ(k.header.depth, 3);
  const uint64_t data_reads = f_->data.reads(), key_reads = k.file.reads();
  warm();
  for (int i = 0; i < 220; i += 7) {
    clear_record(*f_);
    put_string(*f_, 0, 30, name(i));
    ASSERT_EQ(get_by_key(*f_, 0), 0) << name(i);
  }
  EXPECT_EQ(f_->data.reads(), data_reads);
  EXPECT_EQ(k.file.reads(), key_reads);
}

TEST_F(StatementIoTest, EachStatementWritesEachChangedNodeOnceAndTheHeaderOnce) {
  warm();
  KeyControlBlock& k = f_->keys[0];
  std::mt19937 rng(5);
  enum class Op { Add, PutName, PutSales, Delete };
  struct Case {
    const char* what;
    Op op;
    int count;
  };
  // Adds split, shift and append; name changes move entries between
  // leaves; deletes empty leaves.
  const Case cases[] = {{"ADD", Op::Add, 120},
                        {"PUT, name changed", Op::PutName, 60},
                        {"PUT, name kept", Op::PutSales, 10},
                        {"DELETE", Op::Delete, 200}};
  for (const Case& c : cases) {
    for (int i = 0; i < c.count; ++i) {
      if (c.op != Op::Add) {
        do {
          ASSERT_GT(f_->live_count(), 0u);
        } while (get_record(*f_, 1 + uint32_t(rng() % f_->header.slot_count)) != 0);
      }
      const std::vector<uint8_t> before = bytes_of("COMPANY.K01");
      const uint64_t key_reads = k.file.reads(), key_writes = k.file.writes();
      const uint64_t data_writes = f_->data.writes();
      const uint32_t slots_before = f_->header.slot_count;
      int err = 0;
      switch (c.op) {
        case Op::Add:
          err = add("A" + std::to_string(rng() % 100000));
          break;
        case Op::PutName:
          put_string(*f_, 0, 30, "P" + std::to_string(rng() % 100000));
          err = put_record(*f_);
          break;
        case Op::PutSales:
          put_real(*f_, 88, double(i));
          err = put_record(*f_);
          break;
        case Op::Delete:
          err = delete_record(*f_);
          break;
      }
      if (err == kCreatesDuplicateKey) continue;
      ASSERT_EQ(err, 0) << c.what;
      const size_t runs = changed_nodes(before, bytes_of("COMPANY.K01")).runs;
      const bool key_changed = c.op != Op::PutSales;
      EXPECT_EQ(k.file.writes() - key_writes, key_changed ? runs + 1 : 0) << c.what << " " << i;
      EXPECT_EQ(k.file.reads(), key_reads) << c.what << " " << i;
      // The slot and the data file's header; a slot that turns live or
      // deleted across two disk sectors is written in two parts.
      const uint64_t slot =
          f_->header.first_record_offset + uint64_t(f_->current - 1) * f_->header.record_length;
      const size_t written = c.op == Op::Delete ? kRecordPrefixSize : f_->header.record_length;
      const bool in_two =
          (c.op == Op::Delete || (c.op == Op::Add && f_->header.slot_count == slots_before)) &&
          slot / kDiskSector != (slot + written - 1) / kDiskSector;
      EXPECT_EQ(f_->data.writes() - data_writes, in_two ? 3u : 2u) << c.what << " " << i;
    }
  }
}

// A bulk import defers its syncs and its key changes: the key file is not
// written until the batch is synced, the statements of the batch find what
// the earlier ones added, and then each changed node is written once.
TEST_F(StatementIoTest, ABatchOfDeferredAddsWritesEachChangedNodeOnce) {
  warm();
  KeyControlBlock& k = f_->keys[0];
  f_->commit_mode = CommitMode::Deferred;
  const std::vector<uint8_t> before = bytes_of("COMPANY.K01");
  const uint64_t key_writes = k.file.writes();
  for (int i = 0; i < 150; ++i) ASSERT_EQ(add("B" + std::to_string(i * 37)), 0);
  EXPECT_EQ(add("B37"), kCreatesDuplicateKey);
  EXPECT_EQ(k.file.writes(), key_writes);
  EXPECT_EQ(bytes_of("COMPANY.K01"), before);
  clear_record(*f_);
  put_string(*f_, 0, 30, "B370");
  EXPECT_EQ(get_by_key(*f_, 0), 0);
  sync_files(*f_);
  const Changed changed = changed_nodes(before, bytes_of("COMPANY.K01"));
  EXPECT_GT(changed.nodes, 10u);
  EXPECT_LT(changed.runs, changed.nodes);                     // the batch's new nodes lie together
  EXPECT_EQ(k.file.writes() - key_writes, changed.runs + 1);  // and the header
}

TEST_F(StatementIoTest, AFileOpenedAnewIsReadAnew) {
  warm();
  ASSERT_EQ(get_record(*f_, 3), 0);
  ASSERT_EQ(get_string(*f_, 30, 30), "");
  const uint64_t address =
      f_->header.first_record_offset + 2ull * f_->header.record_length + kRecordPrefixSize + 30;
  close_file(*f_);
  // Another program changes record 3 while the file is closed.
  corrupt_bytes("COMPANY.DAT", (long long)address, {'Z', 'Z'});
  ASSERT_EQ(open_file(*f_), 0);
  ASSERT_EQ(get_record(*f_, 3), 0);
  EXPECT_EQ(get_string(*f_, 30, 30), "ZZ");
}

using StatementWritesTest = DataTest;

// A PUT that changes all three keys and fails on the second, whose entry
// is missing: nothing of it reaches the files, not the record it wrote first
// nor the first key's change, and the open file reads as it did before.
TEST_F(StatementWritesTest, AStatementCutOffByAnErrorWritesNothing) {
  auto f = created(sales_layout());
  for (int i = 0; i < 30; ++i) {
    clear_record(*f);
    put_string(*f, 0, 30, "Company " + std::to_string(i % 7));
    put_long(*f, 30, 70000 + i);
    ASSERT_EQ(add_record(*f), 0);
  }
  ASSERT_EQ(get_record(*f, 5), 0);
  const std::vector<uint8_t> old_value = key_value_of(*f, 0);
  key_delete(f->keys[1], 5, saved_key_value(*f, 1));
  write_key_changes(f->keys[1]);
  put_string(*f, 0, 30, "Moved away");
  put_long(*f, 30, 80000);
  EXPECT_EQ(raised_code([&] { put_record(*f); }), 46);
  auto unchanged = [&] {
    ASSERT_EQ(get_record(*f, 5), 0);
    EXPECT_EQ(get_long(*f, 30), 70004);
    EXPECT_EQ(key_search_entry(f->keys[0], 5, old_value).outcome, kFoundEqual);
    EXPECT_EQ(record_count_of(*f, 0), 30u);
  };
  unchanged();
  ASSERT_EQ(close_file(*f), 0);
  ASSERT_EQ(open_file(*f), 0);
  unchanged();
  rebuild_key_files(*f);
  ASSERT_EQ(close_file(*f), 0);
  expect_sound(sales_layout());
}

}  // namespace
}  // namespace zv::test
