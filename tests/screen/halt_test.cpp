/*
 * Exercises the fatal error report through its two outlets, the dump file and the message window.
 * Reporting an error writes the dump straight away, while the final wait for a key is left to the
 * exit routines. A fixed clock, a temporary folder and a key reader that records the screen make
 * both outlets repeatable. Tests add their own sources for the open files list, which is otherwise
 * absent.
 */
#include "engine/windows/halt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/dump_file.h"
#include "engine/core/error_state.h"
#include "engine/core/exit_routines.h"
#include "engine/core/machine_info.h"
#include "engine/core/settings.h"
#include "engine/windows/message_box.h"
#include "engine/windows/message_window.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

class HaltTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp_ = &platform::use_headless();
    reset_message_window();
    reset_halt_state();
    reset_error_state();
    reset_exit_routines();
    // Sources left by other tests would add an Open Files section to the exact dumps compared
    // here.
    clear_dump_files_sources();
    saved_ = settings();
    // An afternoon time checks the 12-hour form: 15:05 prints as 3:05 PM.
    clock_ = FixedClock(LocalDate{1989, 12, 19}, LocalTime{15, 5, 0, 0});
    set_clock(&clock_);
    set_dump_file_name((dir_ / "TAMBRIX.DMP").string());
    set_box_key_reader([this] {
      screens_.push_back(hp_->screen_text());
      return 257;
    });
  }
  void TearDown() override {
    set_box_key_reader(nullptr);
    set_clock(nullptr);
    // Settings are global, so the copy taken in SetUp goes back whatever a test changed.
    settings() = saved_;
    set_dump_file_name(std::string(kDumpFileName));
    clear_dump_files_sources();
    reset_exit_routines();
    reset_message_window();
    reset_halt_state();
    reset_error_state();
  }
  std::string dump() {
    std::ifstream in(dir_ / "TAMBRIX.DMP", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  platform::HeadlessPlatform* hp_ = nullptr;
  Settings saved_;
  FixedClock clock_;
  // Has to be declared before dir_, because members are initialized in declaration order and dir_
  // takes its path from this one.
  const test::TempFolder folder_{"zv_halt"};
  const fs::path dir_ = folder_.path();
  std::vector<std::string> screens_;
};

TEST_F(HaltTest, RecordDeclarationErrorGoldenDump) {
  // Entry {3, kDataFile, 'O'} becomes "  1| 03 FILE O": a running count from 1, then the given
  // number in two digits, the kind and the mark.
  add_dump_files_source([] {
    return std::vector<DumpFileEntry>{
        {3, DumpFileKind::kDataFile, 'O', "/DATA/COMPANY.DAT"},
        {4, DumpFileKind::kKeyFile, ' ', "/DATA/COMPANY.K01"},
    };
  });
  // Unlike report_run_error, fatal_error does not return: it leaves by ProgramExit carrying 255.
  try {
    fatal_error("/DATA/SALES.DAT", 47);
    FAIL() << "fatal_error returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 255);
  }
  EXPECT_TRUE(ending_on_error());
  // No exit routine has run yet, so the window still has its report waiting to be acknowledged.
  EXPECT_TRUE(message_window_pending());
  EXPECT_EQ(dump(),
            "TAMBRIX Version 2.0 Release 2007-B 12/19/89  3:05 PM\r\n"
            "/DATA/SALES.DAT\r\n"
            "ERROR CODE:47 INVALID RECORD DECLARATION\r\n"
            "DOS ERROR :0 \r\n" +
                format_machine_lines(describe_machine()) +
                "Open Files:\r\n"
                "  1| 03 FILE O /DATA/COMPANY.DAT\r\n"
                "  2| 04  KEY   /DATA/COMPANY.K01\r\n"
                "-------------------\r\n");
}

TEST_F(HaltTest, ExitRoutineShowsTheReportAndWaits) {
  register_second_exit_routine();
  install_halt_exit_step();
  // Sets the DOS error to the same value as the run error; the report then prints 0 instead of
  // repeating the 2.
  set_dos_error(2);
  EXPECT_EQ(report_run_error("/DATA/LOG.DAT", 2), 255);
  EXPECT_TRUE(screens_.empty());  // no wait before the exit
  // Only this step shows the window's closing prompt and waits, after which nothing is pending.
  run_exit_routines();
  ASSERT_EQ(screens_.size(), 1u);
  const std::string& s = screens_[0];
  EXPECT_NE(s.find("Program Halt"), std::string::npos);
  EXPECT_NE(s.find("TAMBRIX Version 2.0 Release 2007-B 12/19/89  3:05 PM"), std::string::npos);
  EXPECT_NE(s.find("/DATA/LOG.DAT"), std::string::npos);
  EXPECT_NE(s.find("ERROR CODE:2 FILE NOT FOUND"), std::string::npos);
  EXPECT_NE(s.find("DOS ERROR :0"), std::string::npos);  // equal to the code
  EXPECT_NE(s.find("Press any key to continue"), std::string::npos);
  EXPECT_FALSE(message_window_pending());
}

TEST_F(HaltTest, NoOpenFilesNoListAndTwoReportsPause) {
  // Each report adds four lines to the window (version, text, error code, DOS error), so one alone
  // stays below the pause and two reach 8.
  report_run_error("FIRST", 1013);
  std::string d = dump();
  EXPECT_NE(d.find("ERROR CODE:1013 ** INTERNAL ERROR **\r\n"), std::string::npos);
  // Without a source even the heading is left out, not just the entries.
  EXPECT_EQ(d.find("Open Files"), std::string::npos);
  EXPECT_TRUE(screens_.empty());
  // The second report brings the line count to 8: the window pauses.
  report_run_error("SECOND", 35);
  EXPECT_EQ(screens_.size(), 1u);
}

TEST_F(HaltTest, ErrorInsideTheReportIsReportedToo) {
  // The return type is spelled out because the body only raises and has no return statement to
  // deduce it from.
  add_dump_files_source(
      []() -> std::vector<DumpFileEntry> { raise_error(kInsufficientMemory, "OPEN FILES"); });
  // The error raised while listing files must not escape this call; it gets its own entry in the
  // dump, with code 8, next to the one for 47.
  report_run_error("/DATA/SALES.DAT", 47);
  std::string d = dump();
  EXPECT_NE(d.find("ERROR CODE:47 "), std::string::npos);
  EXPECT_NE(d.find("OPEN FILES\r\nERROR CODE:8 INSUFFICIENT MEMORY"), std::string::npos);
}

}  // namespace
}  // namespace zv
