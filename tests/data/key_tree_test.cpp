// Key file trees: node layout after appends, splits and shifts, entry order.
#include "engine/data/key_value.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

using KeyTreeTest = DataTest;

struct NodeView {
  std::vector<uint8_t> file;
  size_t elen;
  const uint8_t* at(uint32_t n) const { return file.data() + size_t(n) * 512; }
  unsigned count(uint32_t n) const { return at(n)[0]; }
  uint32_t next(uint32_t n) const { return load_u32(at(n) + 1); }
  uint32_t prev(uint32_t n) const { return load_u32(at(n) + 5); }
  uint32_t parent(uint32_t n) const { return load_u32(at(n) + 9); }
  uint32_t number(uint32_t n, unsigned i) const { return load_u32(at(n) + 13 + i * elen); }
  std::string text(uint32_t n, unsigned i, size_t len) const {
    const char* p = reinterpret_cast<const char*>(at(n) + 13 + i * elen + 4);
    std::string s(p, len);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  uint32_t root() const { return load_u32(file.data()); }
  uint32_t nodes() const { return load_u32(file.data() + 8); }
  uint32_t last_leaf() const { return load_u32(file.data() + 12); }
  uint16_t depth() const { return load_u16(file.data() + 33); }
};

void add_company(FileControlBlock& f, const std::string& name) {
  clear_record(f);
  put_string(f, 0, 30, name);
  std::memset(f.memo.data(), ' ', f.memo.size());
  ASSERT_EQ(add_record(f), 0) << name;
}

TEST_F(KeyTreeTest, AscendingAppendsFillTheLeafThenStartANewLastLeafAndRoot) {
  auto f = created(log_layout());
  for (int i = 1; i <= 41; ++i) add_log(*f, i, i);
  NodeView v{bytes_of("LOG.K01"), 12};
  EXPECT_EQ(v.count(1), 41u);
  EXPECT_EQ(v.nodes(), 1u);
  EXPECT_EQ(v.depth(), 1);
  add_log(*f, 42, 42);
  v = NodeView{bytes_of("LOG.K01"), 12};
  EXPECT_EQ(v.count(1), 41u);
  EXPECT_EQ(v.count(2), 1u);
  EXPECT_EQ(v.number(2, 0), 42u);
  EXPECT_EQ(v.next(1), 2u);
  EXPECT_EQ(v.prev(2), 1u);
  EXPECT_EQ(v.root(), 3u);
  EXPECT_EQ(v.last_leaf(), 2u);
  EXPECT_EQ(v.depth(), 2);
  ASSERT_EQ(v.count(3), 2u);
  EXPECT_EQ(v.number(3, 0), 1u);
  EXPECT_EQ(v.number(3, 1), 2u);
  EXPECT_EQ(v.parent(1), 3u);
  EXPECT_EQ(v.parent(2), 3u);
  EXPECT_EQ(size_of("LOG.K01"), 4 * 512);
  expect_sound(log_layout());
}

TEST_F(KeyTreeTest, SmallestValueIntoAFullFirstLeafSplitsItToTheLeft) {
  auto f = created(company_layout());
  char name[8];
  for (int i = 1; i <= 14; ++i) {
    std::snprintf(name, sizeof name, "B%02d", i);
    add_company(*f, name);
  }
  add_company(*f, "A");
  NodeView v{bytes_of("COMPANY.K01"), 34};
  // New left node 2: the first 7 entries plus the new one; node 1 keeps 7.
  ASSERT_EQ(v.count(2), 8u);
  EXPECT_EQ(v.text(2, 0, 30), "A");
  EXPECT_EQ(v.text(2, 7, 30), "B07");
  ASSERT_EQ(v.count(1), 7u);
  EXPECT_EQ(v.text(1, 0, 30), "B08");
  EXPECT_EQ(v.prev(1), 2u);
  EXPECT_EQ(v.next(2), 1u);
  EXPECT_EQ(v.root(), 3u);
  ASSERT_EQ(v.count(3), 2u);
  EXPECT_EQ(v.number(3, 0), 2u);
  EXPECT_EQ(v.text(3, 0, 30), "B07");
  EXPECT_EQ(v.number(3, 1), 1u);
  EXPECT_EQ(v.text(3, 1, 30), "B14");
  expect_sound(company_layout());

  // Fill node 1 by appends, then insert before its first entry: the entry
  // goes to the end of the left neighbour, which has room.
  for (int i = 15; i <= 21; ++i) {
    std::snprintf(name, sizeof name, "B%02d", i);
    add_company(*f, name);
  }
  v = NodeView{bytes_of("COMPANY.K01"), 34};
  ASSERT_EQ(v.count(1), 14u);
  add_company(*f, "B075");
  v = NodeView{bytes_of("COMPANY.K01"), 34};
  EXPECT_EQ(v.nodes(), 3u);  // no split
  ASSERT_EQ(v.count(2), 9u);
  EXPECT_EQ(v.text(2, 8, 30), "B075");
  EXPECT_EQ(v.text(3, 0, 30), "B075");
  // Inside the full node: its first entry moves left.
  add_company(*f, "B085");
  v = NodeView{bytes_of("COMPANY.K01"), 34};
  EXPECT_EQ(v.count(2), 10u);
  EXPECT_EQ(v.text(2, 9, 30), "B08");
  EXPECT_EQ(v.text(1, 0, 30), "B085");
  EXPECT_EQ(v.text(3, 0, 30), "B08");
  expect_sound(company_layout());
}

// A key of 120 bytes: four entries a node, so that every case of the tree
// shows on a few records.
FileDescription wide_layout() {
  FileDescription s;
  s.dos_name = "WIDE.DAT";
  s.prefix = "WID";
  s.data_length = 120;
  s.fields = {{"WID:NAME", kFieldString, 0, 120}};
  s.keys = {{"WID:NAMEKEY", kKeyAttrUpperCase, {1}}};
  return s;
}

// One node as text: "parent prev next: entries", an entry of a leaf as its
// value, one above the leaves as child=value.
std::string describe(const NodeView& v, uint32_t n, bool leaf) {
  std::string s = std::to_string(v.parent(n)) + " " + std::to_string(v.prev(n)) + " " +
                  std::to_string(v.next(n)) + ":";
  for (unsigned i = 0; i < v.count(n); ++i) {
    s += " ";
    if (!leaf) s += std::to_string(v.number(n, i)) + "=";
    s += v.text(n, i, 120);
  }
  return s;
}

TEST_F(KeyTreeTest, UpperLevelsSplitShiftAndShrinkAsTheLeavesDo) {
  auto f = created(wide_layout());
  auto add = [&](const std::string& name) {
    clear_record(*f);
    put_string(*f, 0, 120, name);
    ASSERT_EQ(add_record(*f), 0) << name;
  };
  auto remove = [&](const std::string& name) {
    clear_record(*f);
    put_string(*f, 0, 120, name);
    ASSERT_EQ(get_by_key(*f, 0), 0) << name;
    ASSERT_EQ(delete_record(*f), 0) << name;
  };
  auto view = [&] { return NodeView{bytes_of("WIDE.K01"), 124}; };
  char name[8];
  for (int i = 1; i <= 16; ++i) {
    std::snprintf(name, sizeof name, "B%02d", i);
    add(name);
  }
  // Appends: leaves 1, 2, 4, 5 full, root 3 full over them.
  NodeView v = view();
  EXPECT_EQ(describe(v, 3, false), "0 0 0: 1=B04 2=B08 4=B12 5=B16");
  // The smallest value splits the first leaf, and the entry of the new leaf
  // splits the full root: the new upper node takes that entry alone, and a
  // new root stands over both.
  add("A");
  v = view();
  EXPECT_EQ(v.root(), 8u);
  EXPECT_EQ(v.depth(), 3);
  EXPECT_EQ(describe(v, 8, false), "0 0 0: 7=B02 3=B16");
  EXPECT_EQ(describe(v, 7, false), "8 0 3: 6=B02");
  EXPECT_EQ(describe(v, 3, false), "8 7 0: 1=B04 2=B08 4=B12 5=B16");
  EXPECT_EQ(describe(v, 6, true), "7 0 1: A B01 B02");
  EXPECT_EQ(describe(v, 1, true), "3 6 2: B03 B04");
  expect_sound(wide_layout());
  // Leaf 1 filled, then a split of full leaf 2 (left neighbour full): its
  // entry goes into full node 3, whose first entry moves to the end of its
  // left neighbour 7.
  add("B031");
  add("B032");
  add("B055");
  v = view();
  EXPECT_EQ(v.nodes(), 9u);
  EXPECT_EQ(describe(v, 9, true), "3 1 2: B05 B055 B06");
  EXPECT_EQ(describe(v, 2, true), "3 9 4: B07 B08");
  EXPECT_EQ(describe(v, 7, false), "8 0 3: 6=B02 1=B04");
  EXPECT_EQ(describe(v, 3, false), "8 7 0: 9=B06 2=B08 4=B12 5=B16");
  EXPECT_EQ(describe(v, 8, false), "0 0 0: 7=B04 3=B16");
  EXPECT_EQ(v.parent(1), 7u);
  expect_sound(wide_layout());

  // The last leaf emptied: zeroed, unlinked, the leaf before it becomes the
  // last leaf, and the ancestors take the new highest value.
  for (const char* n : {"B16", "B15", "B14", "B13"}) remove(n);
  v = view();
  EXPECT_EQ(v.last_leaf(), 4u);
  EXPECT_EQ(v.next(4), 0u);
  EXPECT_EQ(std::vector<uint8_t>(v.at(5), v.at(5) + 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(describe(v, 3, false), "8 7 0: 9=B06 2=B08 4=B12");
  EXPECT_EQ(describe(v, 8, false), "0 0 0: 7=B04 3=B12");
  expect_sound(wide_layout());
  // Emptying node 7's leaves empties node 7; the root keeps one entry and
  // gives way to node 3.
  for (const char* n : {"A", "B01", "B02", "B03", "B031", "B032", "B04"}) remove(n);
  v = view();
  EXPECT_EQ(v.root(), 3u);
  EXPECT_EQ(v.depth(), 2);
  EXPECT_EQ(describe(v, 3, false), "0 0 0: 9=B06 2=B08 4=B12");
  EXPECT_EQ(describe(v, 9, true), "3 0 2: B05 B055 B06");
  for (uint32_t n : {1u, 6u, 7u, 8u})
    EXPECT_EQ(std::vector<uint8_t>(v.at(n), v.at(n) + 512), std::vector<uint8_t>(512, 0)) << n;
  expect_sound(wide_layout());
  // Down to one leaf: the root shrinks again, to depth 1.
  for (const char* n : {"B05", "B055", "B06", "B07", "B08", "B09", "B10"}) remove(n);
  v = view();
  EXPECT_EQ(v.depth(), 1);
  EXPECT_EQ(v.root(), 4u);
  EXPECT_EQ(describe(v, 4, true), "0 0 0: B11 B12");
  EXPECT_EQ(v.last_leaf(), 4u);
  expect_sound(wide_layout());
}

TEST_F(KeyTreeTest, ManyRandomInsertsAndDeletesKeepTheTreeSound) {
  auto f = created(company_layout());
  std::vector<std::string> names;
  uint32_t seed = 12345;
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  for (int i = 0; i < 400; ++i) {
    std::string n = "N" + std::to_string(rnd() % 100000);
    clear_record(*f);
    put_string(*f, 0, 30, n);
    std::memset(f->memo.data(), ' ', f->memo.size());
    int r = add_record(*f);
    if (r == 0) names.push_back(n);
  }
  expect_sound(company_layout());
  NodeView v{bytes_of("COMPANY.K01"), 34};
  EXPECT_GE(v.depth(), 3);
  // Delete all but one, in random order; the root shrinks back.
  while (names.size() > 1) {
    size_t i = rnd() % names.size();
    clear_record(*f);
    put_string(*f, 0, 30, names[i]);
    ASSERT_EQ(get_by_key(*f, 0), 0);
    ASSERT_EQ(delete_record(*f), 0);
    names.erase(names.begin() + long(i));
  }
  expect_sound(company_layout());
  v = NodeView{bytes_of("COMPANY.K01"), 34};
  EXPECT_EQ(v.depth(), 1);
  EXPECT_EQ(load_u32(v.file.data() + 4), 1u);
}

TEST_F(KeyTreeTest, EqualValuesStayInRecordNumberOrder) {
  auto f = created(sales_layout());
  auto sale = [&](const char* company) {
    clear_record(*f);
    put_string(*f, 0, 30, company);
    put_long(*f, 30, 7);
    ASSERT_EQ(add_record(*f), 0);
  };
  sale("SAME");   // 1
  sale("SAME");   // 2
  sale("OTHER");  // 3
  ASSERT_EQ(get_record(*f, 1), 0);
  ASSERT_EQ(delete_record(*f), 0);
  sale("SAME");  // reuses slot 1: must come before record 2
  std::vector<uint32_t> order;
  set_key(*f, 0);
  while (next_record(*f) == 0) order.push_back(f->current);
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 1, 2}));
  clear_record(*f);
  put_string(*f, 0, 30, "same");
  put_long(*f, 30, 7);
  ASSERT_EQ(get_by_key(*f, 0), 0);
  EXPECT_EQ(f->current, 1u);
  expect_sound(sales_layout());
}

TEST_F(KeyTreeTest, NullValuesAreNotStoredInKeysWithoutTheNullAttribute) {
  auto f = created(sales_layout());
  clear_record(*f);
  put_long(*f, 30, 0);
  put_string(*f, 34, 20, "ITEM");
  ASSERT_EQ(add_record(*f), 0);
  EXPECT_EQ(record_count_of(*f, 0), 0u);  // company blank, date 0
  EXPECT_EQ(record_count_of(*f, 1), 0u);
  EXPECT_EQ(record_count_of(*f, 2), 1u);
  set_key(*f, 0);
  EXPECT_EQ(next_record(*f), kRecordNotAvailable);
  set_key(*f, 2);
  EXPECT_EQ(next_record(*f), 0);
  // PUT and DELETE of the record leave the null keys alone.
  put_string(*f, 34, 20, "OTHER");
  ASSERT_EQ(put_record(*f), 0);
  ASSERT_EQ(delete_record(*f), 0);
  EXPECT_EQ(record_count_of(*f, 2), 0u);
  expect_sound(sales_layout());
}

TEST_F(KeyTreeTest, CaseFoldingCoversOnlyTheLettersAToZ) {
  auto f = created(company_layout());
  add_company(*f, "abc Corp");
  clear_record(*f);
  put_string(*f, 0, 30, "ABC CORP");
  EXPECT_EQ(add_record(*f), kCreatesDuplicateKey);
  EXPECT_EQ(get_string(*f, 0, 30), "ABC CORP");  // the refused values stay
  add_company(*f, "\x82t\x82");                  // accented small e
  add_company(*f, "\x90t\x90");                  // accented capital E: another value
  EXPECT_EQ(record_count_of(*f, 0), 3u);
  expect_sound(company_layout());
}

// Each value type's encoding, byte by byte: SHORT at 0, DECIMAL(3) at 2,
// LONG at 4, REAL at 8, STRING(3) at 16.
TEST(KeyValueTest, EachValueTypeEncodesInByteOrder) {
  KeyDescriptor key;
  key.attributes = kKeyAttrUpperCase;
  key.length = 2 + 2 + 4 + 8 + 3;
  key.components = {{0, 1, 0, 2}, {8, 2, 2, 2}, {1, 3, 4, 4}, {2, 4, 8, 8}, {3, 5, 16, 3}};
  const std::vector<ValueKind> kinds = {ValueKind::Short, ValueKind::Decimal, ValueKind::Long,
                                        ValueKind::Real, ValueKind::String};
  struct Case {
    const char* name;
    int16_t s;
    std::array<uint8_t, 2> decimal;
    int32_t l;
    double r;
    const char* text;
    std::vector<uint8_t> value;
    bool null;
  };
  const Case cases[] = {
      {"zero and blank",
       0,
       {0x00, 0x00},
       0,
       0.0,
       "   ",
       {0x80, 0, 0x80, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, ' ', ' ', ' '},
       true},
      {"negative",
       -2,
       {0x81, 0x23},
       -1,
       -0.5,
       "a\x82z",
       {0x7F, 0xFE, 0x7E, 0xDC, 0x7F, 0xFF, 0xFF, 0xFF, 0x40, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 'A', 0x82, 'Z'},
       false},
      {"positive",
       1,
       {0x01, 0x23},
       0x01020304,
       2.0,
       "Zz{",
       {0x80, 0x01, 0x81, 0x23, 0x81, 0x02, 0x03, 0x04, 0xC0, 0, 0, 0, 0, 0, 0, 0, 'Z', 'Z', '{'},
       false},
      {"only the text set",
       0,
       {0x00, 0x00},
       0,
       0.0,
       "  x",
       {0x80, 0, 0x80, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, ' ', ' ', 'X'},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> rec(19, ' ');
    store_u16(&rec[0], uint16_t(c.s));
    rec[2] = c.decimal[0];
    rec[3] = c.decimal[1];
    store_i32(&rec[4], c.l);
    store_f64(&rec[8], c.r);
    std::memcpy(&rec[16], c.text, 3);
    std::vector<uint8_t> v = build_key_value(key, kinds, rec);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(is_null_key_value(key, kinds, v), c.null);
  }
}

TEST_F(KeyTreeTest, NegativeNumbersSortBeforePositiveOnes) {
  FileDescription s;
  s.dos_name = "NUMS.DAT";
  s.prefix = "NUM";
  s.data_length = 12;
  s.fields = {{"NUM:L", kFieldLong, 0, 4}, {"NUM:R", kFieldReal, 4, 8}};
  s.keys = {{"NUM:LKEY", kKeyAttrDuplicates | kKeyAttrNulls, {1}},
            {"NUM:RKEY", kKeyAttrDuplicates | kKeyAttrNulls, {2}}};
  auto f = created(s);
  const int32_t longs[] = {5, -1, 70000, INT32_MIN, 0, -70000, INT32_MAX};
  const double reals[] = {-0.5, 2.0, -1.5, 0.0, 1e-300, -1e300, 0.25};
  for (size_t i = 0; i < 7; ++i) {
    put_long(*f, 0, longs[i]);
    put_real(*f, 4, reals[i]);
    ASSERT_EQ(add_record(*f), 0);
  }
  std::vector<int32_t> ls;
  set_key(*f, 0);
  while (next_record(*f) == 0) ls.push_back(get_long(*f, 0));
  EXPECT_EQ(ls, (std::vector<int32_t>{INT32_MIN, -70000, -1, 0, 5, 70000, INT32_MAX}));
  std::vector<double> rs;
  set_key(*f, 1);
  while (next_record(*f) == 0) rs.push_back(load_f64(f->record.data() + 4));
  EXPECT_EQ(rs, (std::vector<double>{-1e300, -1.5, -0.5, 0.0, 1e-300, 0.25, 2.0}));
  expect_sound(s);
}

}  // namespace
}  // namespace zv::test
