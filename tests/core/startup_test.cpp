/*
 * Runs the program start and its exit routines inside the test process and checks exit status,
 * step order, console text and settings. The fixture's run() passes run_program a start procedure
 * and an error reporter that append to log_, so the order of events can be compared as a list.
 * Exit steps and settings are shared by the whole process, so they are reset around the tests. The
 * last two tests register the exit routines by hand instead of going through a program run.
 */
#include "engine/core/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/core/dump_file.h"
#include "engine/core/exit_routines.h"
#include "engine/core/settings.h"
#include "platform/platform.h"

namespace zv {
namespace {

class ExitPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_exit_routines();
    headless_ = &platform::use_headless();
    console_ = std::tmpfile();
    ASSERT_NE(console_, nullptr);
  }
  void TearDown() override {
    // Leave the process as other tests expect it.
    reset_exit_routines();
    settings() = Settings{};
    set_dump_file_name(std::string(kDumpFileName));
    // A failed assertion in SetUp skips the test body but not TearDown, so console_ can be null
    // here.
    if (console_) std::fclose(console_);
  }

  // Records the steps that other layers would hang on the exit routines.
  void record_steps() {
    set_exit_step(ExitStep::kCloseFiles, [this] { log_.push_back("close files"); });
    set_exit_step(ExitStep::kShowMessages, [this] { log_.push_back("messages"); });
  }

  // Takes the arguments without the program name, which is put in front, so an empty list gives a
  // count of 1. The steps are recorded only once start_module is called; a run that ends earlier
  // has none unless the test sets them itself.
  int run(std::vector<const char*> args, std::function<void()> body) {
    args.insert(args.begin(), "zelvantor");
    ProgramParts parts;
    parts.start_module = [this, body] {
      record_steps();
      log_.push_back("start");
      if (body) body();
    };
    parts.report_run_error = [this](const RunError& e) {
      log_.push_back("report " + std::to_string(e.code) + " " + e.text);
    };
    parts.console = console_;
    return run_program(int(args.size()), args.data(), parts);
  }

  std::string console_text() {
    std::string text;
    // The runs leave the stream at its end, and C requires a reposition between writing and
    // reading.
    std::rewind(console_);
    int c;
    while ((c = std::fgetc(console_)) != EOF) text += char(c);
    return text;
  }

  platform::HeadlessPlatform* headless_ = nullptr;
  std::FILE* console_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(ExitPaths, EveryEndRunsTheExitRoutinesOnceAfterTheReport) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int status;
    std::vector<std::string> log;
  };
  const std::vector<std::string> tail = {"close files", "messages"};
  // A normal end gives 255 just as the errors do, so the log is what tells them apart. The
  // bad_alloc arrives as code 8 with empty text, hence the trailing space in "report 8 ".
  const Case cases[] = {
      {"normal end", nullptr, 255, {"start", "close files", "messages"}},
      {"program exit 0", [] { program_exit(0); }, 0, {"start", "close files", "messages"}},
      {"program exit 3", [] { program_exit(3); }, 3, {"start", "close files", "messages"}},
      {"run-time error",
       [] { raise_error(kInvalidRecordDeclaration, "SALES.DAT"); },
       255,
       {"start", "report 47 SALES.DAT", "close files", "messages"}},
      {"memory",
       [] { throw std::bad_alloc(); },
       255,
       {"start", "report 8 ", "close files", "messages"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The routines run once until reset, so without this the second case would log no exit steps.
    reset_exit_routines();
    log_.clear();
    // Starts away from the expected place, so the final position must come from the run.
    headless_->set_cursor_pos(3, 7);
    EXPECT_EQ(run({}, c.body), c.status);
    EXPECT_EQ(log_, c.log);
    EXPECT_TRUE(exit_routines_ran());
    // The cursor ends on row 25, column 1.
    EXPECT_EQ(headless_->cursor_row(), 25);
    EXPECT_EQ(headless_->cursor_col(), 1);
    // A second run of the exit routines does nothing.
    run_exit_routines();
    EXPECT_EQ(log_, c.log);
  }
  EXPECT_EQ(console_text(), "");
}

TEST_F(ExitPaths, TooManyArgumentsEndBeforeTheEngineStarts) {
  std::vector<const char*> args;
  std::vector<std::string> words;
  for (int i = 0; i < 19; ++i) words.push_back("w" + std::to_string(i));
  // Pointers are taken only after words is complete, because its growth would move the strings and
  // leave them dangling.
  for (const std::string& w : words) args.push_back(w.c_str());
  // start_module is not reached here, so without these steps an empty log would prove nothing.
  record_steps();
  EXPECT_EQ(run(args, nullptr), 255);
  EXPECT_EQ(console_text(), "\r\nToo many arguments on the command line!\r\n");
  // Neither the main procedure nor the second exit routine ran.
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(exit_routines_ran());
}

TEST_F(ExitPaths, SettingsComeFromTheArguments) {
  settings().beep_enabled = true;
  EXPECT_EQ(run({"V=2", "/b", "junk"}, nullptr), 255);
  EXPECT_EQ(settings().screen_blank_time, 2184);
  EXPECT_FALSE(settings().beep_enabled);
  // A word that matches no option lands in the first slot.
  EXPECT_EQ(settings().slots[0], "junk");
  EXPECT_EQ(dump_file_name(), (std::filesystem::current_path() / "TAMBRIX.DMP").string());
  // A later run starts from the defaults again.
  EXPECT_EQ(run({}, nullptr), 255);
  EXPECT_TRUE(settings().beep_enabled);
  EXPECT_EQ(settings().screen_blank_time, 10920);
}

TEST(ExitRoutines, SecondRoutineFirstAndAFailingStepDoesNotStopTheRest) {
  reset_exit_routines();
  std::vector<std::string> log;
  // Steps are set in a different order from the one expected below, so the order must come from
  // the routines.
  set_exit_step(ExitStep::kRestoreMachine, [&log] { log.push_back("restore"); });
  set_exit_step(ExitStep::kPlaceCursor, [&log] { log.push_back("cursor"); });
  set_exit_step(ExitStep::kShowMessages, [&log] {
    log.push_back("messages");
    // Thrown after logging: the cursor and restore steps must still follow.
    raise_error(kInsufficientMemory);
  });
  set_exit_step(ExitStep::kCloseFiles, [&log] { log.push_back("close"); });
  register_first_exit_routine();
  register_second_exit_routine();
  run_exit_routines();
  EXPECT_EQ(log, (std::vector<std::string>{"close", "messages", "cursor", "restore"}));
  // The steps refer to the local log, so they are dropped before it goes out of scope.
  reset_exit_routines();
}

TEST(ExitRoutines, OnlyTheFirstRoutineRunsBeforeTheSecondIsRegistered) {
  reset_exit_routines();
  std::vector<std::string> log;
  set_exit_step(ExitStep::kCloseFiles, [&log] { log.push_back("close"); });
  set_exit_step(ExitStep::kRestoreMachine, [&log] { log.push_back("restore"); });
  register_first_exit_routine();
  run_exit_routines();
  // The close step is set, but it belongs to the second routine, which is not registered.
  EXPECT_EQ(log, std::vector<std::string>{"restore"});
  reset_exit_routines();
}

}  // namespace
}  // namespace zv
