// A small sales program for the end-to-end tests: the six files of the
// application declared in the global table, the procedures a test writes as
// C++ functions, the headless screen and keyboard, a fixed clock, the dump
// file and the printer in a fresh folder that is the current directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/files.h"
#include "engine/core/call.h"
#include "engine/core/decl_builder.h"
#include "engine/core/dump_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_state.h"
#include "engine/core/exit_routines.h"
#include "engine/core/hooks.h"
#include "engine/core/procedure_table.h"
#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/core/value.h"
#include "engine/data/record_operands.h"
#include "engine/data/record_statements.h"
#include "engine/screen/keyboard.h"
#include "engine/windows/halt.h"
#include "engine/windows/message_box.h"
#include "engine/windows/message_window.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "tests/support/operand_values.h"
#include "tests/support/temp_folder.h"

namespace zv::test {

// Runs the data file check over file `index` of the six (in the order the
// main procedure opens them) in the current folder; gives every problem
// found.  (Defined in integration_program_test.cpp.)
std::vector<std::string> check_program_file(size_t index);

// The engine's state at the start of a test and after it: screens, files,
// keyboard, errors, halt, exit routines, reports, the menu handlers and the
// screen hooks.  (Defined in integration_program_test.cpp.)
void reset_program_state();
void close_program_state();
// A picture entry compiled from its text.
Operand picture(DeclBuilder& b, std::string_view text);

class IntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_hooks_ = hooks();
    saved_settings_ = settings();
    // A fresh folder at every SetUp: tests that run cases in a loop start
    // each with TearDown() and SetUp().
    folder_.emplace("zv_e2e");
    dir_ = folder_->path();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);

    reset_program_state();
    hp = &platform::use_headless();
    clock_ = FixedClock(LocalDate{2026, 3, 9}, LocalTime{14, 5, 0, 0});
    set_clock(&clock_);
    set_dump_file_name((dir_ / "TAMBRIX.DMP").string());
    set_printer(std::make_unique<FilePrinter>((dir_ / "PRINTER.TXT").string()));

    g = DeclBuilder{DeclBuilder::kGlobalTable};
    app::declare_files(g);
  }

  void TearDown() override {
    close_program_state();
    set_printer(nullptr);
    set_box_key_reader(nullptr);
    set_clock(nullptr);
    set_dump_file_name(std::string(kDumpFileName));
    hooks() = saved_hooks_;
    settings() = saved_settings_;
    std::filesystem::current_path(old_);
    folder_.reset();
  }

  // Installs the globals of `g` (the six files and whatever the test added)
  // and the procedures; the first one is the main procedure.
  void install(std::vector<ProcedureDef> procedures) {
    procedures_ = std::move(procedures);
    install_program(g, procedures_);
  }

  // Calls a procedure; a run-time error that leaves it fails the test with
  // its code and text.
  static void call(std::string_view name) {
    try {
      call_procedure({}, procedure_operand(name), kCallProcedure);
    } catch (const RunError& e) {
      ADD_FAILURE() << name << " raised error " << e.code << " " << e.text;
    }
  }

  // The file's global operands by their declared names.
  static Operand op(std::string_view name) { return app::file_operand(name); }

  // OPEN, and CREATE when the file is not there: what the main procedure
  // does with each of the six files.
  static void open_or_create(Operand file) {
    OPEN(file);
    if (error_code() == 2) CREATE(file);
  }

  // --- values ---------------------------------------------------------------

  // --- screen and keys --------------------------------------------------------
  void keys(std::initializer_list<std::string_view> names) { hp->push_keys(names); }
  void type(std::string_view text) { hp->push_text(text); }
  std::string cells(int row, int col, int len) const { return hp->text(row, col, len); }
  int beeps() const {
    int n = 0;
    for (const auto& t : hp->tones())
      if (t.hz == 150) ++n;
    return n;
  }

  // --- the top of the program ---------------------------------------------
  // The engine's boxes (Program Halt, Program Stop) read their keys here:
  // the screen is noted each time a box waits; the key is Enter, or the next
  // scripted key when `from_script`.
  void capture_boxes(bool from_script) {
    boxes.clear();
    set_box_key_reader([this, from_script] {
      boxes.push_back(hp->screen_text());
      return from_script ? int(wait_key()) : 257;
    });
  }
  // Calls the main procedure as the start-up does: a run-time error that
  // leaves it is reported (Program Halt, dump), then the exit routines run.
  // Gives the exit status; the error is kept in `error`.
  int run_main(std::string_view main = "MAIN") {
    register_second_exit_routine();
    install_halt_exit_step();
    int status = 255;
    error = RunError{0, {}};
    try {
      call_procedure({}, procedure_operand(main), kCallProcedure);
    } catch (const RunError& e) {
      error = e;
      status = halt_on_run_error(e);
    }
    run_exit_routines();
    return status;
  }
  std::vector<std::string> boxes;
  RunError error{0, {}};

  // --- files ------------------------------------------------------------------
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  std::string slurp(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  DeclBuilder g{DeclBuilder::kGlobalTable};
  platform::HeadlessPlatform* hp = nullptr;
  FixedClock clock_;
  std::filesystem::path dir_;

 private:
  std::optional<TempFolder> folder_;
  std::filesystem::path old_;
  Hooks saved_hooks_;
  Settings saved_settings_;
  std::vector<ProcedureDef> procedures_;
};

}  // namespace zv::test
