/*
 * Checks how declaration tables, packed rows of byte entries, are measured, searched for data
 * addresses, built and walked. The first byte of an entry is its code, and the code decides the
 * size, sometimes together with a count or flag byte further on. DeclBuilder writes such entries
 * and returns operands that hold the entry's offset. The walk steps from entry to entry by the
 * computed size, so one wrong size would misplace everything after it.
 */
#include "engine/core/decl_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/decl_builder.h"

namespace zv {
namespace {

// An entry of the given code, `size` bytes long, with chosen bytes set.
std::vector<uint8_t> entry(uint8_t code, size_t size,
                           std::vector<std::pair<size_t, uint8_t>> set = {}) {
  // Bytes that are not set stay 0, so counts and flags are off unless a case turns them on. The
  // positions in `set` are not checked and must lie below `size`.
  std::vector<uint8_t> e(size, 0);
  e[0] = code;
  for (auto [at, v] : set) e[at] = v;
  return e;
}

// Variable sizes follow a byte of the entry. Code 18 takes 2 bytes plus its text, so length 5
// gives 7; code 19 with 4 in byte 1 takes 25 + 2 x 4 = 33. For codes 10 and 11 the flag 0x20 in
// byte 1 adds 3 bytes.
TEST(EntrySizeRule, SizeFollowsTheCode) {
  struct Case {
    std::vector<uint8_t> bytes;
    size_t size;
  } cases[] = {
      {entry(0, 5), 5},
      {entry(15, 5), 5},
      {entry(20, 5), 5},
      {entry(27, 5), 5},
      {entry(2, 3), 3},
      {entry(14, 3), 3},
      {entry(3, 6), 6},
      {entry(26, 6), 6},
      {entry(28, 6), 6},
      {entry(4, 7), 7},
      {entry(5, 13, {{3, 3}}), 13},  // 7 + 2 x parameters
      {entry(8, 11), 11},
      {entry(29, 11), 11},
      {entry(54, 11), 11},
      {entry(9, 19), 19},
      {entry(56, 19), 19},
      {entry(10, 20), 20},
      {entry(10, 23, {{1, 0x20}}), 23},  // constant text
      {entry(11, 10), 10},
      {entry(11, 13, {{1, 0x20}}), 13},
      {entry(11, 10, {{2, 0x20}}), 10},  // 0x2000 is not the flag
      {entry(13, 2), 2},
      {entry(16, 9), 9},
      {entry(36, 9), 9},
      {entry(18, 2), 2},
      {entry(18, 7, {{1, 5}}), 7},
      {entry(19, 25 + 2 * 4, {{1, 4}}), 33},
      {entry(22, 4), 4},
      {entry(25, 4), 4},
      {entry(30, 7), 7},
      {entry(47, 7), 7},
      {entry(37, 12), 12},
      {entry(45, 12), 12},
      {entry(39, 14, {{9, 2}}), 14},
      {entry(40, 10), 10},
      {entry(41, 18), 18},
      {entry(44, 15), 15},
      {entry(49, 16), 16},
      {entry(51, 21), 21},
      {entry(55, 21), 21},
      {entry(1, 8), 8},
      {entry(7, 8), 8},
      {entry(21, 8), 8},
      {entry(35, 8), 8},
      {entry(48, 8), 8},
      {entry(38, 1), 0},
      {entry(46, 1), 0},
      {entry(57, 1), 0},
      {entry(200, 1), 0},
  };
  for (const auto& c : cases) {
    ByteView v(c.bytes.data(), c.bytes.size());
    auto size = entry_size(v, 0);
    // Size 0, as for codes 38, 46, 57 and 200, is still a value. An empty result means damage, so
    // it has to be ruled out before the dereference.
    ASSERT_TRUE(size.has_value()) << "code " << int(c.bytes[0]);
    EXPECT_EQ(*size, c.size) << "code " << int(c.bytes[0]);
  }
}

TEST(EntrySizeRule, EntryRunningPastTheTableIsDamage) {
  std::vector<uint8_t> cut = entry(24, 3);                     // a LONG variable needs 4
  std::vector<uint8_t> string_const = entry(18, 4, {{1, 9}});  // 11 bytes claimed
  std::vector<uint8_t> header_only = {19};                     // width byte missing
  // The three fail in different ways: a fixed size that does not fit, a counted size of 2 + 9 = 11
  // in 4 bytes, and a size that cannot be computed because its count byte is absent.
  for (const auto* bytes : {&cut, &string_const, &header_only}) {
    EXPECT_FALSE(entry_size(ByteView(bytes->data(), bytes->size()), 0).has_value());
  }
  // A start position behind the end, here 7 in a table of 3 bytes, is refused too.
  EXPECT_FALSE(entry_size(ByteView(cut.data(), cut.size()), 7).has_value());
}

// `at` is the position inside the entry where the data offset, inline bytes, slot or text address
// begins. Constant text of code 18 starts at 2, behind its length byte. For codes 10 and 11 the
// far address begins where the plain entry ends, at 20 and 10, in the 3 bytes the flag adds;
// without the flag code 11 has no storage.
TEST(DataAddressRule, OffsetsStandWhereTheCodeSays) {
  struct Case {
    std::vector<uint8_t> bytes;
    StorageKind kind;
    uint8_t at;
  } cases[] = {
      {entry(1, 8), StorageKind::kDataOffset, 3},
      {entry(7, 8), StorageKind::kDataOffset, 3},
      {entry(4, 7), StorageKind::kDataOffset, 4},
      {entry(24, 4), StorageKind::kDataOffset, 1},
      {entry(36, 9), StorageKind::kDataOffset, 1},
      {entry(41, 18), StorageKind::kDataOffset, 1},
      {entry(37, 12), StorageKind::kDataOffset, 9},
      {entry(44, 15), StorageKind::kDataOffset, 12},
      {entry(15, 5), StorageKind::kInline, 1},
      {entry(18, 2), StorageKind::kInline, 2},
      {entry(20, 5), StorageKind::kSlot, 2},
      {entry(11, 13, {{1, 0x20}}), StorageKind::kFarText, 10},
      {entry(10, 23, {{1, 0x20}}), StorageKind::kFarText, 20},
      {entry(11, 10), StorageKind::kNone, 0},
      {entry(49, 16), StorageKind::kNone, 0},
  };
  for (const auto& c : cases) {
    StorageRule r = storage_rule(ByteView(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(r.kind, c.kind) << "code " << int(c.bytes[0]);
    EXPECT_EQ(r.at, c.at) << "code " << int(c.bytes[0]);
  }
  // The 24-bit offset: bits 16-23 first, then the low word.
  std::vector<uint8_t> v = {24, 0x01, 0x34, 0x12};
  EXPECT_EQ(entry_data_offset(ByteView(v.data(), v.size())), 0x011234u);
}

TEST(DeclBuilder, WritesTheEntryBytesAndNames) {
  DeclBuilder g(DeclBuilder::kGlobalTable);
  Operand a = g.long_var("ACTION");
  Operand s = g.string_var("NAME", 3);
  Operand k = g.string_const("HI");
  // A global operand is 0x8000 plus the entry's offset. The LONG entry takes 4 bytes and the
  // string entry 5, which gives 0x8004 and 0x8009.
  EXPECT_EQ(a, 0x8000);
  EXPECT_EQ(s, 0x8004);
  EXPECT_EQ(k, 0x8009);
  // The string variable's data offset is 4 because the LONG takes data bytes 0 to 3. The constant
  // keeps its text in the table and adds nothing to the data.
  std::vector<uint8_t> expected = {24, 0, 0, 0, 27, 0, 4, 0, 3, 18, 2, 'H', 'I'};
  EXPECT_EQ(g.table(), expected);
  // New numbers start as zero bytes and new strings as blanks.
  EXPECT_EQ(g.data(), (std::vector<uint8_t>{0, 0, 0, 0, ' ', ' ', ' '}));
  EXPECT_EQ(g.operand("NAME"), s);
  EXPECT_FALSE(g.find("NOTHING").has_value());

  DeclBuilder local(DeclBuilder::kProcedureTable);
  local.procedure_header(false, 0);
  // Operands of a procedure table are the plain offset without the 0x8000 bit.
  EXPECT_EQ(local.real_var("R"), 7);  // after the 7-byte header
}

TEST(DeclBuilder, GroupsAndRecordsCountTheirMembers) {
  DeclBuilder g(DeclBuilder::kGlobalTable);
  Operand grp = g.begin_group("MEMORY");
  g.long_var("A");
  g.begin_group("INNER");
  g.string_var("B", 5);
  g.end_group();
  g.end_group();
  Operand rec = g.begin_record("RECORD", 12);
  g.long_field("F:A", 0);
  g.string_field("F:B", 4, 8);
  g.end_record();
  const auto& t = g.table();
  // Dropping the top bit turns a global operand back into an offset in the table.
  size_t go = grp & 0x7FFF, ro = rec & 0x7FFF;
  // The count includes the nested group and what is inside it. The byte length is 4 + 5 = 9, as
  // the group entries themselves hold no data.
  EXPECT_EQ(member_count(ByteView(t.data() + go, 8)), 3);  // A, INNER, B
  EXPECT_EQ(load_u16(t.data() + go + 4), 9);               // length of A and B
  EXPECT_EQ(member_count(ByteView(t.data() + ro, 11)), 2);

  // Walking the table visits every entry in order.
  std::vector<uint8_t> codes;
  // The callback returns true, so the walk is not cut short and its result speaks for the whole
  // table.
  EXPECT_TRUE(walk_table(ByteView(t.data(), t.size()), [&](size_t, uint8_t code, size_t) {
    codes.push_back(code);
    return true;
  }));
  EXPECT_EQ(codes, (std::vector<uint8_t>{21, 24, 21, 27, 29, 32, 35}));
}

TEST(DeclBuilder, WalkStopsAtDamage) {
  // The first entry is sound. The second claims 2 + 40 bytes where 3 are left, so the walk reports
  // failure after one callback.
  std::vector<uint8_t> t = {24, 0, 0, 0, 18, 40, 'x'};
  size_t seen = 0;
  EXPECT_FALSE(walk_table(ByteView(t.data(), t.size()), [&](size_t, uint8_t, size_t) {
    ++seen;
    return true;
  }));
  EXPECT_EQ(seen, 1u);
}

}  // namespace
}  // namespace zv
