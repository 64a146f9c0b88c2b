// The start-up check: after a run that ended without closing its files, each
// state a cut-off change can leave is repaired in place; a missing key file
// is rebuilt; a folder closed cleanly is left alone; damage that no repair
// mends is reported.
#include "engine/data/folder_repair.h"

#include <functional>

#include "engine/data/folder_lock.h"
#include "engine/data/memo_file.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

// Plays through the start of the program after a bad end. The fixture fills SALES and COMPANY, a
// test damages the files as an interrupted statement would, leave_open marks the folder, and
// reopen_and_check opens both files and runs the repair. The reports are then compared with what
// that damage calls for, and expect_sound goes over the closed files. The control blocks are
// replaced on each reopening, so references taken before it must not be used after it.
constexpr uint32_t kSales = 30;
constexpr uint32_t kCompanies = 12;  // company 3 is deleted: 11 live

class FolderRepairTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    sales_ = created(sales_layout());
    company_ = created(company_layout());
    for (uint32_t i = 1; i <= kSales; ++i) add_sale(i);
    // Memos grow by 60 characters up to the limit of 400 in set_memo: company 5 has 300, company 6
    // has 360, and companies 7 to 12 have 400. The lost block counts in the cases below rest on
    // these lengths.
    for (uint32_t i = 1; i <= kCompanies; ++i)
      add_company(i, "notes of company " + std::to_string(i), 60 * i);
    // Leaves one deleted slot for the next ADD to reuse, and a freed memo for the free chain.
    ASSERT_EQ(get_record(*company_, 3), 0);
    ASSERT_EQ(delete_record(*company_), 0);
  }

  void add_sale(uint32_t i) {
    clear_record(*sales_);
    put_string(*sales_, 0, 30, "Company " + std::to_string(i % 7));
    put_long(*sales_, 30, int32_t(70000 + i % 11));
    put_string(*sales_, 34, 20, "Item " + std::to_string(i % 5));
    ASSERT_EQ(add_record(*sales_), 0);
  }
  // A memo of `length` characters that starts with `text`.
  void set_memo(const std::string& text, size_t length) {
    // Blanks the whole memo first, so that nothing of a longer one read before stays behind the
    // new text. A text shorter than `length` is filled up with letters: "a short memo" at 20 goes
    // on with m to t.
    std::memset(company_->memo.data(), ' ', company_->memo.size());
    for (size_t i = 0; i < std::min<size_t>(length, 400); ++i)
      company_->memo[i] = i < text.size() ? uint8_t(text[i]) : uint8_t('a' + i % 26);
  }
  void add_company(uint32_t i, const std::string& memo, size_t length) {
    clear_record(*company_);
    put_string(*company_, 0, 30, "Company " + std::to_string(i));
    set_memo(memo, length);
    ASSERT_EQ(add_record(*company_), 0);
  }
  // Puts the old bytes of one region over the present file and leaves the rest new, as if that one
  // write had never reached the disk. `old` must reach at least to offset + length.
  void put_back(const std::string& name, const std::vector<uint8_t>& old, size_t offset,
                size_t length) {
    corrupt_bytes(
        name, (long long)offset,
        std::vector<uint8_t>(old.begin() + long(offset), old.begin() + long(offset + length)));
  }
  // Slots count from 1, so slot 1 lies at first_record_offset itself; n must not be 0.
  uint64_t slot_offset(const FileControlBlock& f, uint32_t n) const {
    return f.header.first_record_offset + uint64_t(n - 1) * f.header.record_length;
  }
  // Runs a statement whose writes stop reaching the files after its first
  // `syncs` syncs.
  void cut_after_syncs(int syncs, const std::function<void()>& statement) {
    DiesAfterSyncs layer(syncs);
    set_file_system_calls(&layer);
    statement();
    // The layer lives on this function's stack and must be taken out before the return. The
    // statement has noticed nothing: the callers expect 0 from it although its later writes were
    // dropped.
    set_file_system_calls(nullptr);
  }
  // Ends the run as a killed one ends: the files closed without their
  // close, the folder still marked open.
  void leave_open() {
    // The close empties the marker, so the line has to be written after it.
    close_all_files();
    std::ofstream(path(kFolderLockName)) << "OPEN 1\n";
  }
  // Opens the two files as the program does and runs the start-up check.
  std::vector<FileRepairReport> reopen_and_check() {
    sales_ = block(sales_layout());
    company_ = block(company_layout());
    // errors[i] belongs to files[i], and the reports of a left-open folder come in the same order:
    // 0 for SALES, 1 for COMPANY.
    const int errors[] = {open_file(*sales_), open_file(*company_)};
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[1], 0);
    FileControlBlock* files[] = {sales_.get(), company_.get()};
    return repair_files_at_start(files, errors, folder_left_open(sales_->path));
  }
  std::string memo_text(uint32_t n) {
    EXPECT_EQ(get_record(*company_, n), 0);
    return std::string(company_->memo.begin(), company_->memo.end());
  }

  std::unique_ptr<FileControlBlock> sales_, company_;
  std::string put_memo_;  // the memo a cut-off PUT was writing
};

// One interrupted change and what the repair must report and leave. `cut` makes the damage on the
// open files; memo_free_chain, keys_rebuilt and lost_blocks are compared with the report of the
// changed file, while the other file must need no repair.
struct CutState {
  const char* name;
  bool company;  // the file whose change was cut off: COMPANY, else SALES
  std::function<void(FileControlBlock&)> cut;
  uint32_t live;  // its live records after the repair
  bool memo_free_chain, keys_rebuilt;
  uint32_t lost_blocks;
};

TEST_F(FolderRepairTest, EveryCutOffChangeIsRepairedInPlace) {
  const std::vector<CutState> cases = {
      {"ADD: header and keys on the disk, the appended slot not", false,
       [this](FileControlBlock&) {
         // The size from before the ADD cuts off just the new slot. The header and keys still
         // count 31 records, so the keys are rebuilt and 30 remain.
         auto size = size_of("SALES.DAT");
         add_sale(99);
         close_all_files();
         truncate("SALES.DAT", size);
       },
       kSales, false, true, 0},
      {"ADD: the appended slot on the disk, header and keys not", false,
       [this](FileControlBlock&) {
         auto data = bytes_of("SALES.DAT"), k1 = bytes_of("SALES.K01"), k2 = bytes_of("SALES.K02"),
              k3 = bytes_of("SALES.K03");
         add_sale(99);
         close_all_files();
         // With the old header back, the new slot lies behind the last one it counts, and the
         // record is dropped. The key files are emptied before their old bytes return, so that no
         // block added by the ADD is left; they match the 30 records and need no rebuild.
         put_back("SALES.DAT", data, 0, kDataHeaderSize);
         for (auto& [name, bytes] :
              {std::pair{"SALES.K01", k1}, {"SALES.K02", k2}, {"SALES.K03", k3}}) {
           truncate(name, 0);
           corrupt_bytes(name, 0, bytes);
         }
       },
       kSales, false, false, 0},
      {"ADD: the appended slot without its first sector", false,
       [this](FileControlBlock& f) {
         add_sale(99);
         uint64_t at = slot_offset(f, f.current);
         // Zeroes the slot only up to the next sector boundary: a slot at 3000 loses the 72 bytes
         // to 3072, one at 3072 loses 77.
         uint64_t sector_end = (at / 512 + 1) * 512;
         close_all_files();
         corrupt_bytes("SALES.DAT", (long long)at,
                       std::vector<uint8_t>(std::min<uint64_t>(sector_end - at, 77), 0));
       },
       kSales, false, true, 0},
      {"ADD into a reused slot: memo and slot on the disk, header and key not", true,
       [this](FileControlBlock& f) {
         auto data = bytes_of("COMPANY.DAT"), key = bytes_of("COMPANY.K01");
         add_company(99, "the new one", 300);
         // The ADD must take the slot of deleted company 3. The header already counts that slot,
         // so the record is kept, unlike an appended one: 12 live, with the key rebuilt to include
         // it.
         EXPECT_EQ(f.current, 3u);
         close_all_files();
         put_back("COMPANY.DAT", data, 0, kDataHeaderSize);
         corrupt_bytes("COMPANY.K01", 0, key);
       },
       kCompanies, false, true, 0},
      {"DELETE: the slot on the disk, the header not", false,
       [this](FileControlBlock& f) {
         auto data = bytes_of("SALES.DAT");
         ASSERT_EQ(get_record(f, 10), 0);
         ASSERT_EQ(delete_record(f), 0);
         close_all_files();
         // Slot 10 is deleted and the keys have lost it too, so only the header is behind: 29 live
         // and no rebuild.
         put_back("SALES.DAT", data, 0, kDataHeaderSize);
       },
       kSales - 1, false, false, 0},
      {"DELETE: the header on the disk, the slot not", false,
       [this](FileControlBlock& f) {
         auto data = bytes_of("SALES.DAT");
         ASSERT_EQ(get_record(f, 10), 0);
         size_t at = slot_offset(f, 10);
         ASSERT_EQ(delete_record(f), 0);
         close_all_files();
         // Only the slot's prefix comes back, which is enough to make record 10 live again. The
         // keys no longer hold it and must be rebuilt, giving 30.
         put_back("SALES.DAT", data, at, kRecordPrefixSize);
       },
       kSales, false, true, 0},
      {"DELETE: slot and header on the disk, the memo not yet freed", true,
       [this](FileControlBlock& f) {
         ASSERT_EQ(get_record(f, 5), 0);
         // Company 5's memo of 300 characters takes two blocks. Its record is gone and the blocks
         // were not freed, hence 2 lost blocks; with company 3 deleted before, 10 are live.
         cut_after_syncs(1, [&] { EXPECT_EQ(delete_record(f), 0); });
       },
       kCompanies - 2, true, true, 2},
      {"PUT: the new memo written, the record not", true,
       [this](FileControlBlock& f) {
         ASSERT_EQ(get_record(f, 6), 0);
         set_memo("a memo of two blocks", 400);
         // Kept because the check after the repair accepts either the old memo or this one whole,
         // but no mixture.
         put_memo_ = std::string(f.memo.begin(), f.memo.end());
         // After one sync the record still points to its old memo, so the two blocks of the new
         // one belong to nobody.
         cut_after_syncs(1, [&] { EXPECT_EQ(put_record(f), 0); });
       },
       kCompanies - 1, true, false, 2},
      {"PUT: the record on the disk, its old memo not yet freed", true,
       [this](FileControlBlock& f) {
         ASSERT_EQ(get_record(f, 6), 0);
         set_memo("a short memo", 20);
         put_memo_ = std::string(f.memo.begin(), f.memo.end());
         // After two syncs the record points to the new memo. The 2 lost blocks are those of the
         // old one, 360 characters long.
         cut_after_syncs(2, [&] { EXPECT_EQ(put_record(f), 0); });
       },
       kCompanies - 1, true, false, 2},
      {"free chain left looping by a cut-off free", true,
       [this](FileControlBlock&) {
         auto m = bytes_of("COMPANY.MEM");
         // Block numbers start at 1 and a free block begins with the number of the next. Writing
         // the head's own number there makes a walk along the chain never end.
         uint32_t head = load_u32(&m[2]);
         uint8_t self[4];
         store_u32(self, head);
         close_all_files();
         corrupt_bytes("COMPANY.MEM", long(kMemoHeaderSize + (head - 1) * kMemoBlockSize),
                       std::vector<uint8_t>(self, self + 4));
       },
       kCompanies - 1, true, false, 0},
  };
  for (const CutState& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework has already run SetUp once and will run TearDown after the last case, so
    // this pair gives each case a fresh folder and keeps the calls balanced.
    TearDown();
    SetUp();
    FileControlBlock& f = c.company ? *company_ : *sales_;
    const std::string memo6 = memo_text(6);
    // The marks these cases leave are those of a statement written outside
    // the journal.
    f.commit_mode = CommitMode::InOrder;
    c.cut(f);
    leave_open();
    auto reports = reopen_and_check();
    ASSERT_EQ(reports.size(), 2u);
    const FileRepairReport& r = reports[c.company ? 1 : 0];
    const FileRepairReport& other = reports[c.company ? 0 : 1];
    EXPECT_EQ(r.name, c.company ? "COMPANY.DAT" : "SALES.DAT");
    EXPECT_EQ(r.memo_free_chain, c.memo_free_chain);
    EXPECT_EQ(r.memo_blocks, c.lost_blocks);
    EXPECT_EQ(r.keys_rebuilt, c.keys_rebuilt);
    EXPECT_TRUE(r.findings.empty()) << r.findings.front();
    EXPECT_FALSE(other.repaired());
    // reopen_and_check has replaced both control blocks, so `f` refers to one that is gone and the
    // block must be fetched again.
    FileControlBlock& g = c.company ? *company_ : *sales_;
    EXPECT_EQ(g.live_count(), c.live);
    // Counts through the first key as well, so a header that is right over a key that is wrong
    // does not pass.
    EXPECT_EQ(record_count_of(g, 0), c.live);
    // A PUT cut off keeps the old memo or has the new one whole.
    if (c.company) {
      std::string now = memo_text(6);
      EXPECT_TRUE(now == memo6 || now == put_memo_) << now;
    }
    close_all_files();
    expect_sound(sales_layout());
    expect_sound(company_layout());
  }
}

TEST_F(FolderRepairTest, AKeyFileThatCannotBeReadAfterAnUncleanEndIsRebuilt) {
  close_all_files();
  // The key header counts a node that never reached the disk.
  corrupt_bytes("SALES.K02", 8, {40, 0, 0, 0});
  auto f = block(sales_layout());
  EXPECT_EQ(raised_code([&] { open_file(*f); }), 38) << "a clean folder keeps the error";
  // The same damage is now met in a folder marked open: the OPEN that raised 38 must return 0 and
  // leave the key to the repair.
  leave_open();
  auto reports = reopen_and_check();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].keys_rebuilt);
  EXPECT_TRUE(sales_->keys[1].open);
  EXPECT_EQ(record_count_of(*sales_, 1), kSales);
  close_all_files();
  expect_sound(sales_layout());
}

TEST_F(FolderRepairTest, AMissingKeyFileIsRebuiltAtStart) {
  close_all_files();
  std::filesystem::remove(path("SALES.K03"));
  sales_ = block(sales_layout());
  company_ = block(company_layout());
  const int errors[] = {open_file(*sales_), open_file(*company_)};
  EXPECT_EQ(errors[0], kKeyFileMustBeRebuilt);
  EXPECT_FALSE(sales_->is_open());
  // The folder was closed cleanly, so it is the error of SALES alone that calls for the check.
  ASSERT_TRUE(start_check_needed(errors, folder_left_open(company_->path)));
  FileControlBlock* files[] = {sales_.get(), company_.get()};
  auto reports = repair_files_at_start(files, errors, false);
  ASSERT_EQ(reports.size(), 1u) << "only the file with the missing key file";
  EXPECT_EQ(reports[0].name, "SALES.DAT");
  EXPECT_TRUE(reports[0].keys_rebuilt);
  // The OPEN had failed, so the repair must also have opened the file, ready for use by the
  // program.
  ASSERT_TRUE(sales_->is_open());
  set_key(*sales_, 2);
  EXPECT_EQ(next_record(*sales_), 0);
  EXPECT_EQ(record_count_of(*sales_, 2), kSales);
  close_all_files();
  expect_sound(sales_layout());
}

TEST_F(FolderRepairTest, AFolderClosedCleanlyIsLeftAlone) {
  close_all_files();
  auto before = bytes_of("COMPANY.MEM");
  auto reports = reopen_and_check();
  EXPECT_TRUE(reports.empty());
  const int errors[] = {0, 0};
  EXPECT_FALSE(start_check_needed(errors, false));
  close_all_files();
  EXPECT_EQ(bytes_of("COMPANY.MEM"), before);
}

TEST_F(FolderRepairTest, DamageNoRepairMendsIsReportedWithItsFile) {
  // A live company's memo names a block beyond the memo file: no cut-off
  // change leaves that.
  uint64_t at = slot_offset(*company_, 4) + 1;
  close_all_files();
  // The link lies one byte into the slot and now reads 240, while twelve memos of at most two
  // blocks need no more than 24.
  corrupt_bytes("COMPANY.DAT", (long long)at, {0xF0, 0, 0, 0});
  leave_open();
  auto reports = reopen_and_check();
  ASSERT_EQ(reports.size(), 2u);
  ASSERT_FALSE(reports[1].findings.empty());
  // rfind from position 0 tests for a prefix. The finding names the memo file although the changed
  // bytes are in COMPANY.DAT.
  EXPECT_EQ(reports[1].findings[0].rfind("COMPANY.MEM: ", 0), 0u) << reports[1].findings[0];
  EXPECT_FALSE(reports[1].keys_rebuilt);
}

}  // namespace
}  // namespace zv::test
