// A small program for the screen tests: global variables and one procedure
// SCR whose table holds the screens a test declares, installed into the
// engine with the headless platform; helpers to read variables and to run
// ACCEPT against scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/decl_builder.h"
#include "engine/core/engine.h"
#include "engine/core/hooks.h"
#include "engine/core/picture.h"
#include "engine/core/procedure_table.h"
#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/core/value.h"
#include "engine/fields/accept.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "platform/platform.h"
#include "tests/support/operand_values.h"

namespace zv::test {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_hooks_ = hooks();
    saved_settings_ = settings();
    reset_engine();
    reset_keyboard();
    g = DeclBuilder{DeclBuilder::kGlobalTable};
    hp = &platform::use_headless();
    colour_state() = ColourState{};
    set_cursor_area(1, 1, 1, 0);
  }
  void TearDown() override {
    close_all_screens();
    hooks() = saved_hooks_;
    settings() = saved_settings_;
    reset_keyboard();
    reset_engine();
  }

  // Installs the globals of `g` and the procedure SCR, whose table gets what
  // `declare` adds and whose body is `code`; makes SCR's pair current.
  void install(
      std::function<void(DeclBuilder& local)> declare, std::function<void()> code = [] {}) {
    procedures_ = {ProcedureDef{"SCR", std::move(code), false, 0, std::move(declare)}};
    install_program(g, procedures_);
    engine().current = procedure_module("SCR");
  }

  static Operand picture(DeclBuilder& b, std::string_view text) {
    auto bytes = compile_picture(text);
    return b.picture(bytes);
  }

  // Error beeps sounded so far.
  int beeps() const {
    int n = 0;
    for (const auto& t : hp->tones())
      if (t.hz == 150) ++n;
    return n;
  }

  void keys(std::initializer_list<std::string_view> names) { hp->push_keys(names); }
  void type(std::string_view text) { hp->push_text(text); }

  // The characters of a row as code page 437 bytes.
  std::string cells(int row, int col, int len) const {
    std::string s;
    for (int c = col; c < col + len; ++c) s.push_back(char(hp->ch(row, c)));
    return s;
  }

  DeclBuilder g{DeclBuilder::kGlobalTable};
  platform::HeadlessPlatform* hp = nullptr;

 private:
  Hooks saved_hooks_;
  Settings saved_settings_;
  std::vector<ProcedureDef> procedures_;
};

}  // namespace zv::test
