// A data file that does not match its declaration ends the program in the
// Program Halt window: OPEN raises error 47 with the file's path, and the
// report, the machine lines and the open files go to the dump file.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/dump_file.h"
#include "engine/core/error_state.h"
#include "engine/core/exit_routines.h"
#include "engine/core/machine_info.h"
#include "engine/core/settings.h"
#include "engine/windows/halt.h"
#include "engine/windows/message_box.h"
#include "engine/windows/message_window.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

// Joins real data files from DataTest to the halt report. The clock, dump file name and key reader
// are global settings, so SetUp replaces them and TearDown puts them back.
class HaltOnOpenTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    hp_ = &platform::use_headless();
    reset_message_window();
    reset_halt_state();
    reset_error_state();
    reset_exit_routines();
    // Covers two formatting edges: a one-digit month is padded with a space, and seven past
    // midnight prints as 0:07 AM, not 12:07.
    clock_ = FixedClock(LocalDate{2026, 3, 9}, LocalTime{0, 7, 0, 0});
    set_clock(&clock_);
    set_dump_file_name(path("TAMBRIX.DMP"));
    // Stands in for the user: each time a box waits for a key, the screen is recorded and a key
    // code returned at once. The size of screens_ is therefore the number of waits.
    set_box_key_reader([this] {
      screens_.push_back(hp_->screen_text());
      return 257;
    });
  }
  void TearDown() override {
    // The reader captures this and the clock is a member, so both must be unhooked before the
    // fixture is destroyed.
    set_box_key_reader(nullptr);
    set_clock(nullptr);
    set_dump_file_name(std::string(kDumpFileName));
    reset_exit_routines();
    reset_message_window();
    reset_halt_state();
    reset_error_state();
    DataTest::TearDown();
  }
  std::string dump() {
    // Binary mode keeps the \r\n pairs intact for the exact comparisons.
    std::ifstream in(path("TAMBRIX.DMP"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  platform::HeadlessPlatform* hp_ = nullptr;
  FixedClock clock_;
  std::vector<std::string> screens_;
};

TEST_F(HaltOnOpenTest, SalesFileWithAnotherRecordLength) {
  {
    // Creates the file and closes it, leaving it on disk to be opened under a different
    // declaration.
    auto made = created(sales_layout());
    close_file(*made);
  }
  auto company = created(company_layout());  // left open

  FileDescription other = sales_layout();
  other.data_length = 80;
  // The extra field ends exactly at the new record length: 72 + 8 = 80.
  other.fields.push_back({"SAL:EXTRA", kFieldString, 72, 8});
  auto sales = block(other);
  // Declared outside the try because the report and the expected texts below need the caught
  // error.
  RunError error{};
  try {
    open_file(*sales);
    FAIL() << "OPEN accepted a file of another record length";
  } catch (const RunError& e) {
    error = e;
  }
  EXPECT_EQ(error.code, 47);

  register_second_exit_routine();
  install_halt_exit_step();
  // Returns the exit status instead of ending the program, so the test runs the exit routines
  // itself; the window waits only then.
  EXPECT_EQ(halt_on_run_error(error), 255);
  run_exit_routines();

  // The window waited once, at the end, showing the whole report.
  ASSERT_EQ(screens_.size(), 1u);
  const std::string& s = screens_[0];
  EXPECT_NE(s.find("Program Halt"), std::string::npos);
  EXPECT_NE(s.find("TAMBRIX Version 2.0 Release 2007-B  3/09/26  0:07 AM"), std::string::npos);
  EXPECT_NE(s.find(error.text), std::string::npos);
  EXPECT_NE(s.find("ERROR CODE:47 INVALID RECORD DECLARATION"), std::string::npos);
  EXPECT_NE(s.find("DOS ERROR :0"), std::string::npos);
  EXPECT_NE(s.find("Press any key to continue"), std::string::npos);

  std::string d = dump();
  std::string report = "TAMBRIX Version 2.0 Release 2007-B  3/09/26  0:07 AM\r\n" + error.text +
                       "\r\nERROR CODE:47 INVALID RECORD DECLARATION\r\nDOS ERROR :0 \r\n";
  // ASSERT matters here: the substr that follows throws if the dump is shorter than the report.
  ASSERT_EQ(d.substr(0, report.size()), report);
  std::string rest = d.substr(report.size());
  // Machine lines depend on the host, so the expected text comes from the same functions.
  std::string machine = format_machine_lines(describe_machine());
  ASSERT_EQ(rest.substr(0, machine.size()), machine);
  rest = rest.substr(machine.size());
  // Eleven characters of heading plus \r\n make 13.
  EXPECT_EQ(rest.substr(0, 13), "Open Files:\r\n");
  EXPECT_NE(rest.find("  1| "), std::string::npos);
  EXPECT_NE(rest.find(" FILE O "), std::string::npos);
  EXPECT_NE(rest.find("COMPANY.DAT\r\n"), std::string::npos);
  EXPECT_NE(rest.find("  KEY   "), std::string::npos);
  EXPECT_NE(rest.find(" MEMO   "), std::string::npos);
  EXPECT_EQ(rest.size() - rest.rfind("-------------------\r\n"), 21u);  // the dashed line ends it
  EXPECT_EQ(rest.find("SALES.DAT"), std::string::npos);                 // it did not open
}

}  // namespace
}  // namespace zv::test
