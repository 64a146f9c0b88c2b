// Byte layout of new files, slot reuse and memo chains.
#include "engine/data/memo_file.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

using FormatTest = DataTest;

void add_sale(FileControlBlock& f, const std::string& company, int32_t date) {
  clear_record(f);
  put_string(f, 0, 30, company);
  put_long(f, 30, date);
  put_string(f, 34, 20, "WIDGET");
  put_real(f, 54, 1);
  put_real(f, 62, 2);
  ASSERT_EQ(add_record(f), 0);
}

TEST_F(FormatTest, NewFilesHaveTheirExactSizesAndHeaders) {
  auto f = created(sales_spec());
  EXPECT_TRUE(f->is_open());
  EXPECT_EQ(size_of("SALES.DAT"), 373);
  for (const char* k : {"SALES.K01", "SALES.K02", "SALES.K03"}) EXPECT_EQ(size_of(k), 1024) << k;
  auto b = bytes_of("SALES.DAT");
  EXPECT_EQ(b[0], 'T');
  EXPECT_EQ(b[1], '3');
  EXPECT_EQ(load_u16(&b[2]), 0xA0);
  EXPECT_EQ(b[4], 3);
  EXPECT_EQ(load_u16(&b[19]), 77);
  EXPECT_EQ(load_u32(&b[21]), 373u);
  EXPECT_EQ(std::string(b.begin() + 37, b.begin() + 49), "RECORD      ");
  EXPECT_EQ(std::string(b.begin() + 61, b.begin() + 64), "SAL");
  // The descriptors follow the header as declared.
  EXPECT_EQ(std::string(b.begin() + 86, b.begin() + 97), "SAL:COMPANY");
  auto k = bytes_of("SALES.K01");
  EXPECT_EQ(load_u32(&k[0]), 1u);   // root
  EXPECT_EQ(load_u32(&k[8]), 1u);   // nodes
  EXPECT_EQ(k[29], 13);             // capacity for key length 34
  EXPECT_EQ(load_u16(&k[31]), 38);  // entry length
  EXPECT_EQ(load_u16(&k[33]), 1);   // depth
  auto c = created(company_spec());
  EXPECT_EQ(size_of("COMPANY.MEM"), 6);
  auto m = bytes_of("COMPANY.MEM");
  EXPECT_EQ(m[0], 'M');
  EXPECT_EQ(m[1], '3');
  expect_sound(sales_spec());
}

TEST_F(FormatTest, FirstInsertFillsNodeOneAndBothEnds) {
  auto f = created(sales_spec());
  add_sale(*f, "ACME", 100);
  auto k = bytes_of("SALES.K01");
  EXPECT_EQ(load_u32(&k[4]), 1u);
  EXPECT_EQ(load_u32(&k[16]), 1u);
  EXPECT_EQ(load_u32(&k[20]), 1u);
  EXPECT_EQ(k[512], 1);  // node 1 holds one entry
  EXPECT_EQ(size_of("SALES.DAT"), 373 + 77);
  auto b = bytes_of("SALES.DAT");
  EXPECT_EQ(b[373], kStatusAdded);
}

TEST_F(FormatTest, DeletedSlotsAreReusedLastInFirstOut) {
  auto f = created(sales_spec());
  for (int i = 1; i <= 3; ++i) add_sale(*f, "C" + std::to_string(i), i);
  // Delete 3, then 2: chain 2 -> 3.
  ASSERT_EQ(get_record(*f, 3), 0);
  ASSERT_EQ(delete_record(*f), 0);
  ASSERT_EQ(get_record(*f, 2), 0);
  ASSERT_EQ(delete_record(*f), 0);
  EXPECT_EQ(f->header.first_deleted, 2u);
  EXPECT_EQ(f->header.deleted_count, 2u);
  EXPECT_EQ(f->header.last_live, 1u);
  auto b = bytes_of("SALES.DAT");
  EXPECT_EQ(b[373 + 77], kStatusAdded | kStatusDeleted);
  EXPECT_EQ(load_u32(&b[373 + 77 + 1]), 3u);  // the chain link stays on disk
  expect_sound(sales_spec());
  add_sale(*f, "D1", 10);
  EXPECT_EQ(f->current, 2u);
  add_sale(*f, "D2", 11);
  EXPECT_EQ(f->current, 3u);
  EXPECT_EQ(f->header.slot_count, 3u);
  EXPECT_EQ(f->header.deleted_count, 0u);
  EXPECT_EQ(f->header.last_live, 3u);
  expect_sound(sales_spec());
}

TEST_F(FormatTest, DeletingTheOnlyRecordLeavesNoLiveRecords) {
  auto f = created(sales_spec());
  add_sale(*f, "ONLY", 1);
  ASSERT_EQ(delete_record(*f), 0);
  EXPECT_EQ(f->header.first_live, 0u);
  EXPECT_EQ(f->header.last_live, 0u);
  EXPECT_EQ(f->header.slot_count, 1u);
  auto k = bytes_of("SALES.K01");
  EXPECT_EQ(load_u32(&k[4]), 0u);
  EXPECT_EQ(load_u32(&k[16]), 0u);
  EXPECT_EQ(load_u32(&k[20]), 0u);
  EXPECT_EQ(load_u16(&k[33]), 1);
  expect_sound(sales_spec());
}

TEST_F(FormatTest, ReopenedFileKeepsItsCounts) {
  {
    auto f = created(sales_spec());
    for (int i = 1; i <= 5; ++i) add_sale(*f, "R" + std::to_string(i), i);
    ASSERT_EQ(get_record(*f, 4), 0);
    ASSERT_EQ(delete_record(*f), 0);
    ASSERT_EQ(close_file(*f), 0);
    EXPECT_EQ(close_file(*f), kErrNotOpen);
  }
  auto g = block(sales_spec());
  ASSERT_EQ(open_file(*g), 0);
  EXPECT_EQ(g->header.slot_count, 5u);
  EXPECT_EQ(g->header.deleted_count, 1u);
  EXPECT_EQ(g->header.first_deleted, 4u);
  EXPECT_EQ(open_file(*g), kErrAlreadyOpen);
  // A second block of the same path is refused as well.
  auto h = block(sales_spec());
  EXPECT_EQ(open_file(*h), kErrAlreadyOpen);
}

struct MemoCase {
  const char* name;
  size_t last_non_blank;  // 0: all blank
  uint32_t blocks;
};

TEST_F(FormatTest, MemoTakesBlocksForItsTextOnly) {
  const MemoCase cases[] = {{"all blank", 0, 0},
                            {"one byte", 1, 1},
                            {"full block", 252, 1},
                            {"one byte into the second", 253, 2},
                            {"full memo", 400, 2}};
  auto f = created(company_spec());
  int n = 0;
  for (const MemoCase& c : cases) {
    SCOPED_TRACE(c.name);
    long long before = size_of("COMPANY.MEM");
    clear_record(*f);
    put_string(*f, 0, 30, "COMPANY " + std::to_string(++n));
    std::memset(f->memo.data(), ' ', f->memo.size());
    if (c.last_non_blank) {
      std::memset(f->memo.data(), 'x', c.last_non_blank);
    }
    ASSERT_EQ(add_record(*f), 0);
    EXPECT_EQ(size_of("COMPANY.MEM") - before, (long long)c.blocks * 256);
    EXPECT_EQ(f->prefix_link != 0, c.blocks != 0);
    // Read back: text then blanks.
    std::memset(f->memo.data(), '?', f->memo.size());
    ASSERT_EQ(get_record(*f, f->current), 0);
    for (size_t i = 0; i < 400; ++i) ASSERT_EQ(f->memo[i], i < c.last_non_blank ? 'x' : ' ') << i;
  }
  auto m = bytes_of("COMPANY.MEM");
  // The second block of the 253-byte memo holds one byte, then zeros.
  // Its chain: blocks 3 and 4 (blocks 1 and 2 went to the first two memos).
  EXPECT_EQ(load_u32(&m[6 + 2 * 256]), 4u);
  EXPECT_EQ(m[6 + 3 * 256 + 4], 'x');
  EXPECT_EQ(m[6 + 3 * 256 + 5], 0);
  expect_sound(company_spec());
}

TEST_F(FormatTest, MemoChainsShrinkGrowAndAreFreedForReuse) {
  auto f = created(company_spec());
  clear_record(*f);
  put_string(*f, 0, 30, "A");
  std::memset(f->memo.data(), 'a', 400);
  ASSERT_EQ(add_record(*f), 0);  // blocks 1, 2
  long long two = size_of("COMPANY.MEM");
  // Unchanged memo: PUT leaves the memo file alone.
  auto before = bytes_of("COMPANY.MEM");
  put_string(*f, 30, 30, "STREET");
  ASSERT_EQ(put_record(*f), 0);
  EXPECT_EQ(bytes_of("COMPANY.MEM"), before);
  // Shorter text: the second block is freed.
  std::memset(f->memo.data() + 10, ' ', 390);
  ASSERT_EQ(put_record(*f), 0);
  auto m = bytes_of("COMPANY.MEM");
  EXPECT_EQ(load_u32(&m[2]), 2u);  // free chain head
  EXPECT_EQ(load_u32(&m[6]), 0u);  // block 1 is now the last
  expect_sound(company_spec());
  // A new memo takes the freed block first.
  clear_record(*f);
  put_string(*f, 0, 30, "B");
  std::memset(f->memo.data(), ' ', 400);
  std::memset(f->memo.data(), 'b', 5);
  ASSERT_EQ(add_record(*f), 0);
  EXPECT_EQ(f->prefix_link, 2u);
  EXPECT_EQ(size_of("COMPANY.MEM"), two);
  // Deleting frees the chain; the record's link keeps the deleted chain.
  ASSERT_EQ(get_record(*f, 1), 0);
  ASSERT_EQ(delete_record(*f), 0);
  m = bytes_of("COMPANY.MEM");
  EXPECT_EQ(load_u32(&m[2]), 1u);
  auto d = bytes_of("COMPANY.DAT");
  uint32_t first = load_u32(&d[21]);
  EXPECT_EQ(d[first] & kStatusDeleted, kStatusDeleted);
  EXPECT_EQ(load_u32(&d[first + 1]), 0u);  // chain end: no other deleted record
  expect_sound(company_spec());
}

TEST_F(FormatTest, Crc16ArcMatchesTheCheckValue) {
  const std::string s = "123456789";
  EXPECT_EQ(crc16_arc(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size())), 0xBB3D);
}

TEST_F(FormatTest, ScrambledFilesKeepTheirContentAndChecksum) {
  FileSpec spec = company_spec();
  spec.attributes |= kFileAttrScrambled | kFileAttrScrambleData;
  auto f = created(spec);
  clear_record(*f);
  put_string(*f, 0, 30, "SECRET CORP");
  std::memset(f->memo.data(), ' ', 400);
  std::memcpy(f->memo.data(), "hidden note", 11);
  ASSERT_EQ(add_record(*f), 0);
  auto d = bytes_of("COMPANY.DAT");
  std::string all(d.begin(), d.end());
  EXPECT_EQ(all.find("SECRET"), std::string::npos);
  EXPECT_EQ(all.find("COM:NAME"), std::string::npos);
  auto m = bytes_of("COMPANY.MEM");
  EXPECT_EQ(std::string(m.begin(), m.end()).find("hidden"), std::string::npos);
  ASSERT_EQ(close_file(*f), 0);
  ASSERT_EQ(open_file(*f), 0);
  clear_record(*f);
  ASSERT_EQ(get_record(*f, 1), 0);
  EXPECT_EQ(get_string(*f, 0, 30), "SECRET CORP");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f->memo.data()), 11), "hidden note");
  close_file(*f);
  // A changed byte breaks the checksum.
  corrupt_bytes("COMPANY.DAT", 10, {uint8_t(d[10] ^ 0x01)});
  EXPECT_EQ(raised_code([&] { open_file(*f); }), 36);
  EXPECT_FALSE(f->is_open());
}

}  // namespace
}  // namespace zv::test
