// Byte layout of new files, slot reuse and memo chains.
#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "engine/data/memo_file.h"
#include "platform/clock.h"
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
  auto f = created(sales_layout());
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
  auto c = created(company_layout());
  EXPECT_EQ(size_of("COMPANY.MEM"), 6);
  auto m = bytes_of("COMPANY.MEM");
  EXPECT_EQ(m[0], 'M');
  EXPECT_EQ(m[1], '3');
  expect_sound(sales_layout());
}

// The company file as CREATE must write it, put together by hand: the
// header, seven field descriptors, one key descriptor with its component;
// the key file's header and empty root; the memo file's header.
TEST_F(FormatTest, CreateWritesTheCompanyFilesByteForByte) {
  FixedClock clock({1991, 3, 4}, {10, 30, 15, 0});
  set_clock(&clock);
  auto f = created(company_layout());
  const int32_t day = today_day_number();
  const int32_t time = clock_time_value();
  set_clock(nullptr);

  std::vector<uint8_t> d;
  auto u8 = [&](unsigned v) { d.push_back(uint8_t(v)); };
  auto u16 = [&](unsigned v) { u8(v & 0xFF), u8(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  auto text = [&](const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(i < s.size() ? uint8_t(s[i]) : ' ');
  };
  text("T3", 2);
  u16(0xA8);                  // create, reuse, memo
  u8(1);                      // keys
  u32(0), u32(0);             // slots, deleted
  u16(7), u16(0), u16(0);     // fields, pictures, arrays
  u16(101);                   // record length 96 + 5
  u32(85 + 7 * 27 + 19 + 6);  // record 1 follows the descriptors: 299
  u32(0), u32(0), u32(0);     // last live, first live, first deleted
  text("RECORD", 12);
  text("NOTES", 12);
  text("COM", 3);
  text("", 3);
  u16(400), u16(0);  // memo length, second memo word
  u32(0);            // transaction mark
  u32(uint32_t(time)), u32(uint32_t(day));
  u16(0);  // no checksum without scrambling
  ASSERT_EQ(d.size(), 85u);
  struct Field {
    const char* name;
    uint8_t type;
    unsigned offset, length, digits;
  };
  const Field fields[] = {{"COM:NAME", 3, 0, 30, 0},  {"COM:ADDRESS", 3, 30, 30, 0},
                          {"COM:CITY", 3, 60, 15, 0}, {"COM:STATE", 3, 75, 2, 0},
                          {"COM:ZIP", 8, 77, 5, 9},   {"COM:PHONE", 8, 82, 6, 11},
                          {"COM:SALES", 2, 88, 8, 0}};
  for (const Field& fd : fields) {
    u8(fd.type);
    text(fd.name, 16);
    u16(fd.offset), u16(fd.length);
    u8(fd.digits), u8(0);  // digits, decimals
    u16(0), u16(0);        // array, picture
  }
  u8(1);  // one component
  text("COM:NAME_KEY", 16);
  u8(0x20), u8(30);               // upper-case a-z, key length
  u8(3), u16(1), u16(0), u8(30);  // STRING, field 1, offset 0, length 30
  EXPECT_EQ(bytes_of("COMPANY.DAT"), d);

  std::vector<uint8_t> k(1024, 0);
  store_u32(&k[0], 1);   // root
  store_u32(&k[8], 1);   // nodes
  store_u32(&k[12], 1);  // last leaf
  k[28] = 0x20;
  k[29] = 499 / 34;  // 14 entries a node
  k[30] = 1;
  store_u16(&k[31], 34);
  store_u16(&k[33], 1);  // depth
  EXPECT_EQ(bytes_of("COMPANY.K01"), k);
  EXPECT_EQ(bytes_of("COMPANY.MEM"), (std::vector<uint8_t>{0x4D, 0x33, 0, 0, 0, 0}));
}

TEST_F(FormatTest, FirstInsertFillsNodeOneAndBothEnds) {
  auto f = created(sales_layout());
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
  auto f = created(sales_layout());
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
  expect_sound(sales_layout());
  add_sale(*f, "D1", 10);
  EXPECT_EQ(f->current, 2u);
  add_sale(*f, "D2", 11);
  EXPECT_EQ(f->current, 3u);
  EXPECT_EQ(f->header.slot_count, 3u);
  EXPECT_EQ(f->header.deleted_count, 0u);
  EXPECT_EQ(f->header.last_live, 3u);
  expect_sound(sales_layout());
}

TEST_F(FormatTest, DeletingTheOnlyRecordLeavesNoLiveRecords) {
  auto f = created(sales_layout());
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
  expect_sound(sales_layout());
}

TEST_F(FormatTest, ReopenedFileKeepsItsCounts) {
  {
    auto f = created(sales_layout());
    for (int i = 1; i <= 5; ++i) add_sale(*f, "R" + std::to_string(i), i);
    ASSERT_EQ(get_record(*f, 4), 0);
    ASSERT_EQ(delete_record(*f), 0);
    ASSERT_EQ(close_file(*f), 0);
    EXPECT_EQ(close_file(*f), kFileNotOpen);
  }
  auto g = block(sales_layout());
  ASSERT_EQ(open_file(*g), 0);
  EXPECT_EQ(g->header.slot_count, 5u);
  EXPECT_EQ(g->header.deleted_count, 1u);
  EXPECT_EQ(g->header.first_deleted, 4u);
  EXPECT_EQ(open_file(*g), kFileAlreadyOpen);
  // A second block of the same path is refused as well.
  auto h = block(sales_layout());
  EXPECT_EQ(open_file(*h), kFileAlreadyOpen);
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
  auto f = created(company_layout());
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
  expect_sound(company_layout());
}

TEST_F(FormatTest, ChangedMemosGetNewBlocksAndFreeTheOldForReuse) {
  auto f = created(company_layout());
  clear_record(*f);
  put_string(*f, 0, 30, "A");
  std::memset(f->memo.data(), 'a', 400);
  ASSERT_EQ(add_record(*f), 0);  // blocks 1, 2
  // Unchanged memo: PUT leaves the memo file alone.
  auto before = bytes_of("COMPANY.MEM");
  put_string(*f, 30, 30, "STREET");
  ASSERT_EQ(put_record(*f), 0);
  EXPECT_EQ(bytes_of("COMPANY.MEM"), before);
  // Shorter text: written into a new block, then the old chain is freed
  // (block 1 first, so block 2 heads the free chain).
  std::memset(f->memo.data() + 10, ' ', 390);
  ASSERT_EQ(put_record(*f), 0);
  EXPECT_EQ(f->prefix_link, 3u);
  auto m = bytes_of("COMPANY.MEM");
  EXPECT_EQ(load_u32(&m[2]), 2u);            // free chain head
  EXPECT_EQ(load_u32(&m[6 + 256]), 1u);      // 2 -> 1
  EXPECT_EQ(load_u32(&m[6 + 2 * 256]), 0u);  // block 3 is the whole memo
  expect_sound(company_layout());
  // A new memo takes the freed blocks first.
  long long three = size_of("COMPANY.MEM");
  clear_record(*f);
  put_string(*f, 0, 30, "B");
  std::memset(f->memo.data(), ' ', 400);
  std::memset(f->memo.data(), 'b', 5);
  ASSERT_EQ(add_record(*f), 0);
  EXPECT_EQ(f->prefix_link, 2u);
  EXPECT_EQ(size_of("COMPANY.MEM"), three);
  // Deleting frees the chain; the record's link keeps the deleted chain.
  ASSERT_EQ(get_record(*f, 1), 0);
  ASSERT_EQ(delete_record(*f), 0);
  m = bytes_of("COMPANY.MEM");
  EXPECT_EQ(load_u32(&m[2]), 3u);
  EXPECT_EQ(load_u32(&m[6 + 2 * 256]), 1u);
  auto d = bytes_of("COMPANY.DAT");
  uint32_t first = load_u32(&d[21]);
  EXPECT_EQ(d[first] & kStatusDeleted, kStatusDeleted);
  EXPECT_EQ(load_u32(&d[first + 1]), 0u);  // chain end: no other deleted record
  expect_sound(company_layout());
}

TEST_F(FormatTest, OnlyTheZerosAfterAMemosTextReadAsBlanks) {
  auto f = created(company_layout());
  clear_record(*f);
  put_string(*f, 0, 30, "NUL");
  std::memset(f->memo.data(), ' ', 400);
  const uint8_t text[] = {'a', 'b', 0, 'c', 'd'};
  std::memcpy(f->memo.data() + 250, text, sizeof text);  // across two blocks
  ASSERT_EQ(add_record(*f), 0);
  std::memset(f->memo.data(), '?', 400);
  ASSERT_EQ(get_record(*f, 1), 0);
  EXPECT_EQ(f->memo[251], 'b');
  EXPECT_EQ(f->memo[252], 0);
  EXPECT_EQ(f->memo[253], 'c');
  for (size_t i = 255; i < 400; ++i) ASSERT_EQ(f->memo[i], ' ') << i;
}

TEST_F(FormatTest, Crc16ArcMatchesTheCheckValue) {
  const std::string s = "123456789";
  EXPECT_EQ(crc16_arc(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size())), 0xBB3D);
  // Every length up to a few of eight bytes at a time, against the CRC taken
  // a bit at a time.
  std::vector<uint8_t> bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 89 + 7);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    uint16_t want = 0;
    for (size_t i = 0; i < n; ++i) {
      want ^= bytes[i];
      for (int k = 0; k < 8; ++k) want = (want & 1) ? uint16_t((want >> 1) ^ 0xA001) : want >> 1;
    }
    EXPECT_EQ(crc16_arc(std::span(bytes.data(), n)), want) << n;
  }
}

TEST_F(FormatTest, ScrambledFilesKeepTheirContentAndChecksum) {
  FileDescription definition = company_layout();
  definition.attributes |= kFileAttrScrambled | kFileAttrScrambleData;
  auto f = created(definition);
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
