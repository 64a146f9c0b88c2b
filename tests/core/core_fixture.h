// A small program for the core tests: a global table built by name, any
// procedures, installed into the engine; helpers that read and write
// operands through the value layer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/decl_builder.h"
#include "engine/core/engine.h"
#include "engine/core/hooks.h"
#include "engine/core/procedure_table.h"
#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/core/value.h"
#include "tests/support/operand_values.h"

namespace zv::test {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_hooks_ = hooks();
    saved_settings_ = settings();
    reset_engine();
  }
  void TearDown() override {
    hooks() = saved_hooks_;
    settings() = saved_settings_;
    reset_engine();
  }

  // Installs the global table `g` and the procedures (default: one
  // procedure MAIN that only returns).  The current pair is the global one.
  void install(std::vector<ProcedureDef> procedures = {}) {
    if (procedures.empty()) procedures.push_back({"MAIN", [] {}});
    procedures_ = std::move(procedures);
    install_program(g, procedures_);
  }

  DeclBuilder g{DeclBuilder::kGlobalTable};

 private:
  Hooks saved_hooks_;
  Settings saved_settings_;
  std::vector<ProcedureDef> procedures_;
};

// Runs `body` and gives the code of the RunError it raised (0: none).
template <class Fn>
int error_of(Fn&& body) {
  try {
    body();
  } catch (const RunError& e) {
    return e.code;
  }
  return 0;
}

template <class Fn>
std::string error_text_of(Fn&& body) {
  try {
    body();
  } catch (const RunError& e) {
    return e.text;
  }
  return {};
}

}  // namespace zv::test
