// Two clerks in real terminals on one folder: the second's save over a
// company the first saved meanwhile writes nothing and says so; a save
// that waits for another program's lock says who holds it, and goes on
// when the lock is let go; a report shown in preview holds no lock while
// the user looks at it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/files.h"
#include "engine/data/file_definition.h"
#include "engine/data/file_locks.h"
#include "engine/data/record_statements.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

constexpr const char* kDown = "\x1b[B";
// A loaded machine may take long to start a program built with the sanitizers.
constexpr int kSlowStart = 30000;

class ClerksTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto f = company_block();
    ASSERT_EQ(create_file(*f), 0);
    std::fill(f->record.begin(), f->record.end(), uint8_t(' '));
    std::fill(f->record.begin() + 77, f->record.end(), uint8_t(0));
    std::copy_n("Acme", 4, f->record.begin());
    ASSERT_EQ(add_record(*f), 0);
    close_file(*f);
  }

  std::unique_ptr<FileControlBlock> company_block() {
    FileDescription description = app::file_descriptions()[1];
    decl_ = file_declaration_bytes(description);
    description.dos_name = (dir_ / description.dos_name).string();
    return make_file_control_block(description.dos_name, decl_);
  }

  std::string address_on_disk() {
    auto f = company_block();
    f->read_only = true;
    if (open_file(*f) != 0 || get_record(*f, 1) != 0) return "?";
    std::string a(f->record.begin() + 30, f->record.begin() + 60);
    close_file(*f);
    return a.substr(0, a.find_last_not_of(' ') + 1);
  }

  // Past the title (Enter) to the main menu.  The menu is painted before
  // the title covers it, but a busy machine may never show that frame, so
  // the title is waited for, not the menu's text.
  static bool at_main_menu(PtyTerminal& t) {
    if (!t.wait_for_text("Press ENTER to continue...", kSlowStart)) return false;
    t.send("\r");
    return t.wait_for(
        [&] {
          const std::string screen = t.model().screen_text();
          return screen.find("Press ENTER") == std::string::npos &&
                 screen.find("Record Sales") != std::string::npos;
        },
        kSlowStart);
  }

  // A clerk at the change form of Acme.
  std::unique_ptr<PtyTerminal> clerk_at_acme() {
    auto t = std::make_unique<PtyTerminal>(
        PtyTerminal::in_folder({ZV_ZELVANTOR_PATH}, dir_.string(), {"TERM=xterm", "LANG=C.UTF-8"}));
    EXPECT_TRUE(at_main_menu(*t)) << (t->exited() ? "ended with " + std::to_string(t->wait_exit())
                                                  : "running")
                                  << "\n"
                                  << t->model().screen_text();
    t->send(std::string(kDown) + kDown + "\r");
    EXPECT_TRUE(t->wait_for_text("Company List", kSlowStart));
    t->send("\r");
    EXPECT_TRUE(t->wait_for_text("Record will be Changed", kSlowStart));
    t->settle();
    return t;
  }

  const TempFolder folder_{"zv_clerks_pty", memory_backed_base()};
  const std::filesystem::path dir_ = folder_.path();
  std::vector<uint8_t> decl_;
};

TEST_F(ClerksTerminalTest, TheSecondSaveOverTheFirstSaysChangedByAnotherUser) {
  auto first = clerk_at_acme();
  auto second = clerk_at_acme();
  first->send("\r1 Main St\n");
  ASSERT_TRUE(first->wait_for([&] { return address_on_disk() == "1 Main St"; }));
  second->send("\r2 Side St\n");
  EXPECT_TRUE(second->wait_for_text("CHANGED BY ANOTHER USER")) << second->model().screen_text();
  // The form shows the record as it is now, and the first change stays.
  EXPECT_TRUE(second->wait_for_text("1 Main St")) << second->model().screen_text();
  second->settle();
  EXPECT_EQ(address_on_disk(), "1 Main St");
}

TEST_F(ClerksTerminalTest, ASaveWaitingForALockSaysWhoHoldsIt) {
  auto clerk = clerk_at_acme();
  DosFile holder;
  ASSERT_EQ(holder.open((dir_ / "COMPANY.DAT").string()), 0);
  ASSERT_EQ(holder.try_lock(DosFile::Lock::kExclusive), DosFile::LockTry::kTaken);
  clerk->send("\r1 Main St\n");
  const std::string waiting =
      "Waiting for " + process_label(::getpid()) + " (pid " + std::to_string(::getpid()) + ")...";
  EXPECT_TRUE(clerk->wait_for_text(waiting)) << clerk->model().screen_text();
  // Let go: the save goes on, and the window goes.
  holder.try_lock(DosFile::Lock::kNone);
  EXPECT_TRUE(clerk->wait_for([&] { return address_on_disk() == "1 Main St"; }));
  clerk->settle();
  EXPECT_EQ(clerk->model().screen_text().find("Waiting for"), std::string::npos)
      << clerk->model().screen_text();
}

// A report reads the sales and the products under one hold of their locks;
// its preview waits for the user's keys before the report ends, and while
// it waits the hold is let go, so another clerk may change those files.
TEST_F(ClerksTerminalTest, AReportInPreviewHoldsNoLockWhileTheUserLooks) {
  auto clerk = std::make_unique<PtyTerminal>(PtyTerminal::in_folder(
      {ZV_ZELVANTOR_PATH}, dir_.string(), {"TERM=xterm", "LANG=C.UTF-8", "ZV_PRINTER=preview"}));
  ASSERT_TRUE(at_main_menu(*clerk)) << clerk->model().screen_text();
  std::string to_reports;
  for (int i = 0; i < 5; ++i) to_reports += kDown;
  clerk->send(to_reports + "\r");
  ASSERT_TRUE(clerk->wait_for_text("SALES REPORTS", kSlowStart)) << clerk->model().screen_text();
  clerk->send(std::string(kDown) + kDown + "\r");
  ASSERT_TRUE(clerk->wait_for_text("Preview PDSALACCT", kSlowStart))
      << clerk->model().screen_text();
  for (const char* name : {"SALES.DAT", "SALEITEM.DAT"}) {
    SCOPED_TRACE(name);
    DosFile file;
    ASSERT_EQ(file.open((dir_ / name).string()), 0);
    EXPECT_TRUE(clerk->wait_for(
        [&] { return file.try_lock(DosFile::Lock::kExclusive) == DosFile::LockTry::kTaken; }));
    file.try_lock(DosFile::Lock::kNone);
  }
  clerk->send("\x1b");
  EXPECT_TRUE(clerk->wait_for([&] {
    return clerk->model().screen_text().find("Preview PDSALACCT") == std::string::npos;
  })) << clerk->model().screen_text();
  EXPECT_FALSE(clerk->exited());
}

// Ctrl-C on the terminal ends a wait behind keys typed ahead: the form's
// check gives up with nothing written, the form says the file is locked,
// and once the lock is let go the clerk saves again.
TEST_F(ClerksTerminalTest, CtrlCGivesUpAWaitingSave) {
  auto clerk = clerk_at_acme();
  DosFile holder;
  ASSERT_EQ(holder.open((dir_ / "COMPANY.DAT").string()), 0);
  ASSERT_EQ(holder.try_lock(DosFile::Lock::kExclusive), DosFile::LockTry::kTaken);
  clerk->send("\r1 Main St\n");
  ASSERT_TRUE(clerk->wait_for_text("Waiting for")) << clerk->model().screen_text();
  clerk->send("\x03");
  EXPECT_TRUE(clerk->wait_for_text("FILE IS ALREADY LOCKED")) << clerk->model().screen_text();
  clerk->settle();
  EXPECT_EQ(clerk->model().screen_text().find("Waiting for"), std::string::npos)
      << clerk->model().screen_text();
  EXPECT_FALSE(clerk->exited());
  // Nothing was written, and nothing is once the lock is free.
  holder.try_lock(DosFile::Lock::kNone);
  clerk->settle();
  EXPECT_EQ(address_on_disk(), "");
  // Enter goes on at the form, whose field is selected again (the keys typed
  // during the wait went with the Ctrl-C); typed again, the change is saved.
  clerk->send("\r");
  ASSERT_TRUE(clerk->wait_for([&] {
    return clerk->model().screen_text().find("FILE IS ALREADY LOCKED") == std::string::npos;
  })) << clerk->model().screen_text();
  clerk->send("\r1 Main St\n");
  EXPECT_TRUE(clerk->wait_for([&] { return address_on_disk() == "1 Main St"; }))
      << clerk->model().screen_text();
}

// A list's page fill is many statements: one Ctrl-C gives up all of them,
// and the list's look for other clerks' changes while it waits for a key
// does not wait again.
TEST_F(ClerksTerminalTest, CtrlCGivesUpAListsWholePageFill) {
  auto clerk = std::make_unique<PtyTerminal>(
      PtyTerminal::in_folder({ZV_ZELVANTOR_PATH}, dir_.string(), {"TERM=xterm", "LANG=C.UTF-8"}));
  ASSERT_TRUE(clerk->wait_for_text("Record Sales", kSlowStart));
  clerk->settle();
  DosFile holder;
  ASSERT_EQ(holder.open((dir_ / "COMPANY.DAT").string()), 0);
  ASSERT_EQ(holder.try_lock(DosFile::Lock::kExclusive), DosFile::LockTry::kTaken);
  clerk->send(std::string(kDown) + kDown + kDown + "\r");
  ASSERT_TRUE(clerk->wait_for_text("Waiting for")) << clerk->model().screen_text();
  clerk->send("\x03");
  EXPECT_TRUE(clerk->wait_for([&] {
    return clerk->model().screen_text().find("Waiting for") == std::string::npos;
  })) << clerk->model().screen_text();
  clerk->settle(2500);
  EXPECT_EQ(clerk->model().screen_text().find("Waiting for"), std::string::npos)
      << clerk->model().screen_text();
  EXPECT_FALSE(clerk->exited());
}

// A list waiting for a key shows another clerk's add and delete within a
// second or two, without a key pressed.
TEST_F(ClerksTerminalTest, AListWaitingForAKeyFollowsAnotherClerk) {
  auto clerk = std::make_unique<PtyTerminal>(
      PtyTerminal::in_folder({ZV_ZELVANTOR_PATH}, dir_.string(), {"TERM=xterm", "LANG=C.UTF-8"}));
  ASSERT_TRUE(at_main_menu(*clerk));
  clerk->send(std::string(kDown) + kDown + "\r");
  ASSERT_TRUE(clerk->wait_for_text("Acme"));
  clerk->settle();
  auto f = company_block();
  ASSERT_EQ(open_file(*f), 0);
  std::fill(f->record.begin(), f->record.end(), uint8_t(' '));
  std::fill(f->record.begin() + 77, f->record.end(), uint8_t(0));
  std::copy_n("Brightwater", 11, f->record.begin());
  ASSERT_EQ(add_record(*f), 0);
  EXPECT_TRUE(clerk->wait_for_text("Brightwater", 5000)) << clerk->model().screen_text();
  ASSERT_EQ(delete_record(*f), 0);
  close_file(*f);
  EXPECT_TRUE(clerk->wait_for(
      [&] { return clerk->model().screen_text().find("Brightwater") == std::string::npos; }, 5000))
      << clerk->model().screen_text();
  EXPECT_NE(clerk->model().screen_text().find("Acme"), std::string::npos);
}

}  // namespace
}  // namespace zv::test
