// The record statements: positions of SET, NEXT, PREVIOUS and SKIP, and the
// returned errors of GET, PUT and DELETE.
#include <map>

#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

// Calls the record statements directly on a FileControlBlock, where errors come back as return
// values instead of through error_code(). The fixture starts each test with a small file whose
// record order differs from its key order, so a statement that followed the wrong one would read
// the wrong name. Tests write key values into the record buffer, call a statement, and check its
// code, the buffer, the current record and the EOF and BOF state. Several also compare file bytes
// or finish with expect_sound. The last test uses DataTest itself and creates its own file.
class StatementsTest : public DataTest {
 protected:
  // Three companies added as F, B, D: records 1, 2, 3; key order B, D, F.
  void SetUp() override {
    DataTest::SetUp();
    f_ = created(company_layout());
    for (const char* n : {"F", "B", "D"}) add(n);
  }
  void add(const std::string& name) {
    clear_record(*f_);
    put_string(*f_, 0, 30, name);
    std::memset(f_->memo.data(), ' ', f_->memo.size());
    ASSERT_EQ(add_record(*f_), 0);
  }
  // Reads the buffer, not the disk, so after a failed statement it shows what the buffer was left
  // with.
  std::string name() const { return get_string(*f_, 0, 30); }
  std::unique_ptr<FileControlBlock> f_;
};

// SetKeyValue and SetFileKey both look up a value in the key; the first goes on in key order, the
// second in record order.
enum class Op {
  SetKey,
  SetKeyValue,
  SetFile,
  SetFileNumber,
  SetFileKey,
  SetKeyPosition,
  Next,
  Previous,
  Skip
};

// Steps leave out trailing members they don't need. The default code of 0 is still compared for
// Next and Previous, so a step that omits it expects success.
struct Step {
  Op op;
  int arg = 0;             // SKIP count, SET number or position
  const char* text = "";   // SET(key, key) or SET(file, key) value
  int code = 0;            // NEXT/PREVIOUS result
  const char* read = "";   // record in the buffer afterwards ("" = not checked)
  int eof = -1, bof = -1;  // -1 = not checked
};

struct Script {
  const char* name;
  std::vector<Step> steps;
};

constexpr int X = -1;

// The scripts share one file and none changes a record. Each begins with a SET of some form, which
// replaces the position the script before it left.
TEST_F(StatementsTest, PositionScriptsOnThreeRecords) {
  // A position lies between records, and EOF or BOF tells that nothing is left on that side.
  // Reading F with NEXT already gives EOF; the next NEXT returns 33 and keeps F in the buffer, and
  // PREVIOUS then reads F again, not D. At the other end, after PREVIOUS fails on B, NEXT reads B.
  // Skipping too far differs from reading too far: SKIP 5 gives EOF, yet the following NEXT starts
  // again at B.
  const Script scripts[] = {
      {"forward to the end and back",
       {{Op::SetKey, 0, "", 0, "", X, X},
        {Op::Next, 0, "", 0, "B", 0, 0},
        {Op::Next, 0, "", 0, "D", 0, 0},
        {Op::Next, 0, "", 0, "F", 1, 0},
        {Op::Next, 0, "", 33, "F", 1, 0},
        {Op::Previous, 0, "", 0, "F", 0, 0},
        {Op::Previous, 0, "", 0, "D", 0, 0},
        {Op::Previous, 0, "", 0, "B", 0, 1},
        {Op::Previous, 0, "", 33, "B", 0, 1},
        {Op::Next, 0, "", 0, "B", 0, 0}}},
      {"value between D and F, NEXT",
       {{Op::SetKeyValue, 0, "E", 0, "", X, X}, {Op::Next, 0, "", 0, "F", 1, 0}}},
      {"value between D and F, PREVIOUS",
       {{Op::SetKeyValue, 0, "E", 0, "", X, X}, {Op::Previous, 0, "", 0, "D", 0, 0}}},
      {"value equal to D, NEXT",
       {{Op::SetKeyValue, 0, "d", 0, "", X, X}, {Op::Next, 0, "", 0, "D", 0, 0}}},
      {"value equal to D, PREVIOUS",
       {{Op::SetKeyValue, 0, "D", 0, "", X, X}, {Op::Previous, 0, "", 0, "D", 0, 0}}},
      {"value before B", {{Op::SetKeyValue, 0, "A", 0, "", X, 1}, {Op::Next, 0, "", 0, "B", 0, 0}}},
      {"value beyond F, NEXT",
       {{Op::SetKeyValue, 0, "G", 0, "", 1, X}, {Op::Next, 0, "", 33, "", 1, X}}},
      {"value beyond F, PREVIOUS",
       {{Op::SetKeyValue, 0, "G", 0, "", X, X}, {Op::Previous, 0, "", 0, "F", 0, 0}}},
      {"skip 1 stands on the first",
       {{Op::SetKey}, {Op::Skip, 1}, {Op::Next, 0, "", 0, "D", 0, 0}}},
      {"skip past the end starts again",
       {{Op::SetKey}, {Op::Skip, 5, "", 0, "", 1, X}, {Op::Next, 0, "", 0, "B", 0, 0}}},
      {"skip -1 stands before the last",
       {{Op::SetKey}, {Op::Skip, -1}, {Op::Next, 0, "", 0, "F", 1, 0}}},
      {"skip -2 leaves the last two",
       {{Op::SetKey}, {Op::Skip, -2}, {Op::Next, 0, "", 0, "D"}, {Op::Next, 0, "", 0, "F", 1, 0}}},
      {"skip back past the beginning",
       {{Op::SetKey}, {Op::Skip, -9, "", 0, "", X, 1}, {Op::Previous, 0, "", 0, "F", 0, 0}}},
      {"record order",
       {{Op::SetFile},
        {Op::Next, 0, "", 0, "F", 0, 0},
        {Op::Next, 0, "", 0, "B"},
        {Op::Next, 0, "", 0, "D", 1, 0},
        {Op::Next, 0, "", 33, "D", 1, X},
        {Op::Previous, 0, "", 0, "D"},
        {Op::Previous, 0, "", 0, "B"},
        {Op::Previous, 0, "", 0, "F", 0, 1}}},
      {"record order from the end", {{Op::SetFile}, {Op::Previous, 0, "", 0, "D", 0, 0}}},
      {"record order skip",
       {{Op::SetFile},
        {Op::Skip, 1},
        {Op::Next, 0, "", 0, "B"},
        {Op::Skip, -1},
        {Op::Next, 0, "", 0, "B"}}},
      // Records F, B, D are 1, 2, 3.
      {"record order from a number",
       {{Op::SetFileNumber, 2}, {Op::Next, 0, "", 0, "B", 0, 0}, {Op::Next, 0, "", 0, "D", 1, 0}}},
      {"record order from a number, backwards",
       {{Op::SetFileNumber, 2},
        {Op::Previous, 0, "", 0, "B"},
        {Op::Previous, 0, "", 0, "F", 0, 1}}},
      {"record order from number 0",
       {{Op::SetFileNumber, 0, "", 0, "", X, 1}, {Op::Next, 0, "", 0, "F"}}},
      {"record order from beyond the slots",
       {{Op::SetFileNumber, 9, "", 0, "", 1, X}, {Op::Next, 0, "", 0, "D", 1, 0}}},
      {"record order from an exact key value",
       {{Op::SetFileKey, 0, "d"}, {Op::Next, 0, "", 0, "D", 1, 0}, {Op::Next, 0, "", 33, "D"}}},
      {"record order from an exact key value, backwards",
       {{Op::SetFileKey, 0, "D"}, {Op::Previous, 0, "", 0, "D"}, {Op::Previous, 0, "", 0, "B"}}},
      {"record order from a key value between",
       {{Op::SetFileKey, 0, "C"}, {Op::Previous, 0, "", 0, "B", 0, 0}}},
      {"record order from a value before the first live record",
       {{Op::SetFileKey, 0, "E", 0, "", X, 1}, {Op::Next, 0, "", 0, "F", 0, 0}}},
      {"record order from a value beyond the key",
       {{Op::SetFileKey, 0, "G", 0, "", 1, X}, {Op::Previous, 0, "", 0, "F", 0, 1}}},
      {"key position 2",
       {{Op::SetKeyPosition, 2}, {Op::Next, 0, "", 0, "D", 0, 0}, {Op::Next, 0, "", 0, "F", 1, 0}}},
      {"key position 2, backwards",
       {{Op::SetKeyPosition, 2},
        {Op::Previous, 0, "", 0, "D"},
        {Op::Previous, 0, "", 0, "B", 0, 1}}},
      {"key position 0", {{Op::SetKeyPosition, 0, "", 0, "", X, 1}, {Op::Next, 0, "", 0, "B"}}},
      {"key position beyond the entries",
       {{Op::SetKeyPosition, 7, "", 0, "", 1, X}, {Op::Next, 0, "", 0, "F", 1, 0}}},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    int i = 0;
    for (const Step& st : s.steps) {
      // Adds the step's index to a failure message, since a script may hold the same operation
      // several times.
      SCOPED_TRACE(i++);
      switch (st.op) {
        case Op::SetKey:
          set_key(*f_, 0);
          break;
        // With no start value the sequence can be entered from either end: NEXT reads record 1
        // (F), PREVIOUS reads record 3 (D).
        case Op::SetFile:
          set_file(*f_);
          break;
        // Number 2 stands on record 2, so NEXT and PREVIOUS both read B. Number 0 gives BOF;
        // number 9 gives EOF, yet NEXT still reads the last record, D.
        case Op::SetFileNumber:
          set_file_number(*f_, uint32_t(st.arg));
          break;
        // The value is found in the key, then reading goes on by record number. "C" lies before D,
        // which is record 3, so PREVIOUS reads record 2, B. "E" lies before F, which is record 1,
        // so BOF is true at once.
        case Op::SetFileKey:
          clear_record(*f_);
          put_string(*f_, 0, 30, st.text);
          set_file_key(*f_, 0);
          break;
        // Positions count key entries from 1, so 2 is D. Position 0 gives BOF; 7 gives EOF, with F
        // still read by NEXT.
        case Op::SetKeyPosition:
          set_key_position(*f_, 0, st.arg);
          break;
        // The value must be in the buffer before key_value_of takes it from there. An equal value
        // stands on its entry, so "D" is read by NEXT and by PREVIOUS; "E" has no entry and leads
        // to F or back to D.
        case Op::SetKeyValue: {
          clear_record(*f_);
          put_string(*f_, 0, 30, st.text);
          set_key_value(*f_, 0, key_value_of(*f_, 0));
          break;
        }
        case Op::Next:
          EXPECT_EQ(next_record(*f_), st.code);
          break;
        case Op::Previous:
          EXPECT_EQ(previous_record(*f_), st.code);
          break;
        // A negative count from a fresh SET works back from the end: -1 leaves F to read, -2
        // leaves D and F.
        case Op::Skip:
          skip_records(*f_, st.arg);
          break;
      }
      if (*st.read) {
        EXPECT_EQ(name(), st.read);
      }
      if (st.eof != X) {
        EXPECT_EQ(eof_of(*f_), bool(st.eof));
      }
      if (st.bof != X) {
        EXPECT_EQ(bof_of(*f_), bool(st.bof));
      }
    }
  }
}

TEST_F(StatementsTest, NextWithoutSetAndOnAnEmptyKey) {
  // Reopening gives a file on which no SET has been made; NEXT then fails instead of starting at
  // the first record.
  ASSERT_EQ(close_file(*f_), 0);
  ASSERT_EQ(open_file(*f_), 0);
  EXPECT_EQ(next_record(*f_), kRecordNotAvailable);
  EXPECT_TRUE(eof_of(*f_));
  auto s = created(sales_layout());
  set_key(*s, 0);
  // With no entries there is nothing on either side, so EOF and BOF hold together.
  EXPECT_TRUE(eof_of(*s));
  EXPECT_TRUE(bof_of(*s));
  EXPECT_EQ(next_record(*s), kRecordNotAvailable);
  EXPECT_EQ(previous_record(*s), kRecordNotAvailable);
  // A closed file: EOF and BOF are true and NEXT is refused.
  ASSERT_EQ(close_file(*s), 0);
  EXPECT_TRUE(eof_of(*s));
  EXPECT_EQ(next_record(*s), kRecordNotAvailable);
  EXPECT_EQ(put_record(*s), kRecordNotAvailable);
  EXPECT_EQ(delete_record(*s), kRecordNotAvailable);
}

TEST_F(StatementsTest, GetFindsRecordsByNumberKeyAndPosition) {
  clear_record(*f_);
  put_string(*f_, 0, 30, "KEEP");
  // Valid numbers here are 1 to 3. Both 0 and 4 fail and must leave the buffer untouched, which
  // "KEEP" shows.
  EXPECT_EQ(get_record(*f_, 0), kRecordNotFound);
  EXPECT_EQ(get_record(*f_, 4), kRecordNotFound);
  EXPECT_EQ(name(), "KEEP");
  put_string(*f_, 0, 30, "d");
  ASSERT_EQ(get_by_key(*f_, 0), 0);
  // D was added third but is second in the key, so the two pointers differ.
  EXPECT_EQ(f_->current, 3u);
  EXPECT_EQ(pointer_of_file(*f_), 3u);
  EXPECT_EQ(pointer_of_key(*f_, 0), 2u);
  put_string(*f_, 0, 30, "C");
  EXPECT_EQ(get_by_key(*f_, 0), kRecordNotFound);
  EXPECT_EQ(pointer_of_file(*f_), 0u);  // a failed GET leaves no current record
  ASSERT_EQ(get_by_position(*f_, 0, 3), 0);
  EXPECT_EQ(name(), "F");
  EXPECT_EQ(get_by_position(*f_, 0, 4), kRecordNotFound);
  EXPECT_EQ(get_by_position(*f_, 0, 0), kRecordNotFound);
  // GET moves neither the sequence nor the key position.
  set_key(*f_, 0);
  ASSERT_EQ(next_record(*f_), 0);
  // Puts F in the buffer between two NEXT calls; the second still goes from B to D.
  ASSERT_EQ(get_record(*f_, 1), 0);
  ASSERT_EQ(next_record(*f_), 0);
  EXPECT_EQ(name(), "D");
  // A deleted record is not found and leaves the buffer alone.
  ASSERT_EQ(get_record(*f_, 2), 0);
  ASSERT_EQ(delete_record(*f_), 0);
  put_string(*f_, 0, 30, "KEEP");
  EXPECT_EQ(get_record(*f_, 2), kRecordNotFound);
  EXPECT_EQ(name(), "KEEP");
  expect_sound(company_layout());
}

TEST_F(StatementsTest, PutAndDeleteNeedACurrentRecordAndRefuseDuplicates) {
  // SetUp's last ADD left D current. This failing GET clears that, so PUT and DELETE have no
  // record to work on.
  EXPECT_EQ(get_record(*f_, 9), kRecordNotFound);
  EXPECT_EQ(put_record(*f_), kRecordNotAvailable);
  EXPECT_EQ(delete_record(*f_), kRecordNotAvailable);
  ASSERT_EQ(get_record(*f_, 1), 0);  // F
  auto key_before = bytes_of("COMPANY.K01");
  auto data_before = bytes_of("COMPANY.DAT");
  // Renaming F to "b" collides with the existing B. The refusal must come before any write, so
  // both files keep their bytes while the edit stays in the buffer.
  put_string(*f_, 0, 30, "b");
  EXPECT_EQ(put_record(*f_), kCreatesDuplicateKey);
  EXPECT_EQ(name(), "b");
  EXPECT_EQ(bytes_of("COMPANY.K01"), key_before);
  EXPECT_EQ(bytes_of("COMPANY.DAT"), data_before);
  // Its own value (in another case) is accepted; no key change, no key write.
  put_string(*f_, 0, 30, "F");
  put_string(*f_, 30, 30, "NEW STREET");
  ASSERT_EQ(put_record(*f_), 0);
  EXPECT_EQ(bytes_of("COMPANY.K01"), key_before);
  // The first slot starts with the record's status byte, which gains the changed flag beside the
  // added one.
  EXPECT_EQ(bytes_of("COMPANY.DAT")[f_->header.first_record_offset], kStatusAdded | kStatusChanged);
  // A renamed key moves in the key order.
  put_string(*f_, 0, 30, "A");
  ASSERT_EQ(put_record(*f_), 0);
  set_key(*f_, 0);
  ASSERT_EQ(next_record(*f_), 0);
  EXPECT_EQ(name(), "A");
  // DELETE twice: the second finds no current record.
  ASSERT_EQ(delete_record(*f_), 0);
  EXPECT_EQ(delete_record(*f_), kRecordNotAvailable);
  EXPECT_EQ(put_record(*f_), kRecordNotAvailable);
  // ADD then PUT changes the record just added.
  add("Q");
  // Changing the key from Q to R moves the key entry but not the record, so its number must stay
  // the same.
  uint32_t q = f_->current;
  put_string(*f_, 0, 30, "R");
  ASSERT_EQ(put_record(*f_), 0);
  EXPECT_EQ(f_->current, q);
  clear_record(*f_);
  put_string(*f_, 0, 30, "R");
  ASSERT_EQ(get_by_key(*f_, 0), 0);
  EXPECT_EQ(f_->current, q);
  expect_sound(company_layout());
}

TEST_F(StatementsTest, RecordHeldByAStoppedProgramCanBeReadButNotChanged) {
  // Slots are 101 bytes long and slot 1 starts at first_record_offset, so slot 2, holding B,
  // starts 101 further on.
  uint32_t off = f_->header.first_record_offset + 101;  // slot 2
  close_file(*f_);
  // Patched while the file is closed, so the open that follows meets the held status on disk.
  corrupt_bytes("COMPANY.DAT", off, {kStatusAdded | kStatusHeld});
  ASSERT_EQ(open_file(*f_), 0);
  ASSERT_EQ(get_record(*f_, 2), 0);
  EXPECT_EQ(name(), "B");
  EXPECT_EQ(put_record(*f_), kRecordNotAvailable);
  EXPECT_EQ(delete_record(*f_), kRecordNotAvailable);
}

TEST_F(StatementsTest, DeletingEachRecordReadVisitsEveryRecordOnce) {
  for (int i = 0; i < 60; ++i) add("M" + std::to_string(100 + i));
  std::vector<std::string> seen;
  set_key(*f_, 0);
  while (next_record(*f_) == 0) {
    seen.push_back(name());
    // Deletes the entry the position rests on; NEXT must neither skip the one after it nor stop
    // early.
    ASSERT_EQ(delete_record(*f_), 0);
  }
  // The fixture's 3 records plus 60 from M100 to M159. B, D and F sort before the M names.
  EXPECT_EQ(seen.size(), 63u);
  EXPECT_EQ(seen.front(), "B");
  EXPECT_EQ(seen.back(), "M159");
  EXPECT_EQ(f_->live_count(), 0u);
  EXPECT_EQ(record_count_of(*f_, 0), 0u);
  expect_sound(company_layout());
}

TEST_F(StatementsTest, AddingWhileReadingInKeyOrderFindsThePositionAgain) {
  for (int i = 0; i < 40; ++i) add("M" + std::to_string(100 + i));
  // Read to M110, add entries around the position, then go on.
  set_key(*f_, 0);
  std::vector<std::string> seen;
  while (next_record(*f_) == 0) {
    seen.push_back(name());
    if (name() == "M110") {
      // "M1105" sorts between M110 and M111, so it is still ahead. "M1095" sorts between M109 and
      // M110 and has been passed.
      add("M1105");  // right after the position
      add("M1095");  // before it
      // Moves the current record and the buffer to F as well, so NEXT can't go on from either of
      // them.
      ASSERT_EQ(get_record(*f_, 1), 0);
    }
  }
  auto at = std::find(seen.begin(), seen.end(), "M110");
  ASSERT_NE(at, seen.end());
  // Guards the dereference below: M110 must not be the last name read.
  ASSERT_NE(at + 1, seen.end());
  EXPECT_EQ(*(at + 1), "M1105");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "M1095"), 0);
  EXPECT_EQ(seen.back(), "M139");
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Removing every record leaves the data, key and memo files as CREATE made
// them, but for the header's change time; a reading position starts again,
// and the next ADD is record 1.
TEST_F(DataTest, RemovingEveryRecordLeavesTheFilesAsNew) {
  auto f = created(company_layout());
  // Closed before the bytes are taken, as it is again before the comparison, so both snapshots
  // show closed files.
  close_all_files();
  std::map<std::string, std::vector<uint8_t>> fresh;
  for (const char* name : {"COMPANY.DAT", "COMPANY.K01", "COMPANY.MEM"})
    fresh[name] = bytes_of(name);
  ASSERT_EQ(open_file(*f), 0);
  for (int i = 0; i < 200; ++i) {
    clear_record(*f);
    put_string(*f, 0, 30, "Company " + std::to_string(i));
    std::fill(f->memo.begin(), f->memo.end(), uint8_t('a' + i % 26));
    ASSERT_EQ(add_record(*f), 0);
  }
  // Leaves a deleted slot among the 200 records, so the removal also has to clear that.
  ASSERT_EQ(get_record(*f, 7), 0);
  ASSERT_EQ(delete_record(*f), 0);
  set_key(*f, 0);
  ASSERT_EQ(next_record(*f), 0);
  ASSERT_EQ(remove_all_records(*f), 0);
  EXPECT_EQ(f->live_count(), 0u);
  EXPECT_EQ(next_record(*f), kRecordNotAvailable);
  close_all_files();
  for (const auto& [name, bytes] : fresh) {
    std::vector<uint8_t> now = bytes_of(name);
    // Bytes 75 to 84 of the data file may differ, so they are copied from the fresh snapshot
    // first. The size check comes before the copy to keep it in range. The key and memo files are
    // compared whole.
    if (name == "COMPANY.DAT") {
      ASSERT_EQ(now.size(), bytes.size());
      // The change time and date, and the checksum over them.
      std::copy(bytes.begin() + 75, bytes.begin() + 85, now.begin() + 75);
    }
    EXPECT_EQ(now, bytes) << name;
  }
  ASSERT_EQ(open_file(*f), 0);
  clear_record(*f);
  put_string(*f, 0, 30, "After");
  ASSERT_EQ(add_record(*f), 0);
  EXPECT_EQ(f->current, 1u);
  close_all_files();
  expect_sound(company_layout());
}

}  // namespace
}  // namespace zv::test
