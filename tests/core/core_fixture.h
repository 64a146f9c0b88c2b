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

  static int32_t get_long(Operand op) {
    ValueDescriptor d;
    fetch_operand(op, d, Access::kRead);
    return value_as_long(d);
  }
  static double get_real(Operand op) {
    ValueDescriptor d;
    fetch_operand(op, d, Access::kRead);
    return value_as_real(d);
  }
  static std::string get_text(Operand op) {
    ValueDescriptor d;
    fetch_operand(op, d, Access::kRead);
    return value_as_text(d);
  }
  static void put(Operand op, ValueDescriptor v) {
    ValueDescriptor d;
    fetch_operand(op, d, Access::kWrite);
    convert(v, d);
  }
  // The stored bytes of a variable.
  static std::vector<uint8_t> stored(Operand op) {
    ValueDescriptor d;
    fetch_operand(op, d, Access::kRead);
    const uint8_t* p = far_bytes(d.address, d.length);
    return std::vector<uint8_t>(p, p + d.length);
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
