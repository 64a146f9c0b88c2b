// The start-up check's window: after a run that did not close its files it
// repairs what it can without asking anything and leaves the screen as it
// found it; damage it cannot mend stays listed, naming its file, until a
// key is pressed; a folder closed cleanly shows nothing.
#include "engine/windows/repair_window.h"

#include <filesystem>
#include <fstream>

#include "engine/data/folder_lock.h"
#include "engine/windows/message_box.h"
#include "tests/data/data_fixture.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

class RepairWindowTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    description_ = company_layout();
    description_.dos_name = dir_ + "/COMPANY.DAT";
    decl_ = file_declaration_bytes(description_);
    f_ = make_file_control_block(description_.dos_name, decl_);
    ASSERT_EQ(create_file(*f_), 0);
    for (const char* name : {"Acme", "Brill", "Corvo"}) {
      clear_record(*f_);
      put_string(*f_, 0, 30, name);
      std::memset(f_->memo.data(), 'n', 300);
      ASSERT_EQ(add_record(*f_), 0);
    }
    for (int c = 1; c <= 80; ++c) hp->cell(12, c) = {uint8_t('.'), 0x07};
    under_ = hp->row_text(12);
  }
  void TearDown() override {
    set_box_key_reader(nullptr);
    close_all_files();
    ScreenTest::TearDown();
  }
  // Ends the run as a killed one does, after `damage` changed the files.
  void crash(const std::function<void()>& damage) {
    close_all_files();
    damage();
    std::ofstream(dir_ + "/" + kFolderLockName) << "OPEN 1\n";
  }
  void corrupt(const std::string& name, long long offset, const std::vector<uint8_t>& bytes) {
    std::fstream io(dir_ + "/" + name, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(offset);
    io.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void start() {
    f_ = make_file_control_block(description_.dos_name, decl_);
    int err = open_file(*f_);
    FileControlBlock* files[] = {f_.get()};
    check_files_at_start(files, std::span(&err, 1));
  }

  const TempFolder folder_{"zv_repair", memory_backed_base()};
  const std::string dir_ = folder_.path();
  std::string under_;
  FileDescription description_;
  std::vector<uint8_t> decl_;
  std::unique_ptr<FileControlBlock> f_;
};

TEST_F(RepairWindowTest, RepairsAskNothingAndLeaveTheScreenAsItWas) {
  crash([&] { corrupt("COMPANY.K01", 4, {0, 0, 0, 0}); });  // the key misses its entries
  int keys_read = 0;
  set_box_key_reader([&] { return ++keys_read, 257; });
  const int flushes = hp->flushes();
  start();
  EXPECT_EQ(keys_read, 0);
  EXPECT_GT(hp->flushes(), flushes) << "the window was never shown";
  EXPECT_EQ(hp->row_text(12), under_);
  EXPECT_EQ(record_count_of(*f_, 0), 3u);
  close_all_files();
  EXPECT_TRUE(check_data_file(description_.dos_name, decl_).ok());
}

TEST_F(RepairWindowTest, DamageItCannotMendStaysListedUntilAKey) {
  // A live record's memo names a block beyond the memo file.
  crash([&] { corrupt("COMPANY.DAT", f_->header.first_record_offset + 1, {0x70, 0, 0, 0}); });
  std::vector<std::string> shown;
  set_box_key_reader([&] {
    for (int r = kRepairTop; r < kRepairTop + 14; ++r) shown.push_back(hp->row_text(r));
    return 257;
  });
  start();
  ASSERT_FALSE(shown.empty()) << "no key was asked for";
  auto has = [&](const std::string& text) {
    for (const std::string& row : shown)
      if (row.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("Checking the files"));
  EXPECT_TRUE(has("The last run did not close the files."));
  EXPECT_TRUE(has("COMPANY.DAT   damaged, see below"));
  EXPECT_TRUE(has("COMPANY.MEM: memo of record 1"));
  EXPECT_TRUE(has("Press any key to continue"));
  EXPECT_EQ(hp->row_text(12), under_);
}

TEST_F(RepairWindowTest, AFolderClosedCleanlyShowsNothing) {
  close_all_files();
  const int flushes = hp->flushes();
  start();
  EXPECT_EQ(hp->flushes(), flushes);
  EXPECT_EQ(hp->row_text(12), under_);
}

}  // namespace
}  // namespace zv::test
