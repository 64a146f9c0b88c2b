// The program layout: the procedure table, the module headers and the start
// module.
//
// ProcedureEntry (32 bytes, one row per procedure, the main procedure first;
// the table lies in the global data area, a procedure entry (code 7) of the
// global table addresses its row):
//   off width meaning
//    0  13    procedure name, upper case, NUL-padded (at most 12 characters)
//   13   1    0: a procedure of this program
//   14   4    0 (the procedure identification words a CallFrame keeps)
//   18   4    far address of the procedure's ModuleHeader (see engine.h)
//   22  10    0
//
// ModuleHeader (11 bytes, all in one region, the start module first):
//   off width meaning
//    0   3    entry stub: 0xCB, then the module number (16 bits) that selects
//             the module's code (a C++ function) in the engine's code list
//    3   4    far address of the module's declaration table
//    7   4    far address of the module's data area
//
// Procedures are C++ functions.  call_procedure pushes the CallFrame,
// switches to the module, binds the arguments and calls the function; the
// function ends with RETURN, which pops the frame.  The start module's code
// calls the main procedure with kind 0 and no arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/decl_builder.h"
#include "engine/core/engine.h"
#include "engine/core/operand.h"

namespace zv {

inline constexpr size_t kProcedureEntrySize = 32;
inline constexpr size_t kModuleHeaderSize = 11;

struct ProcedureDef {
  std::string_view name;       // upper case, at most 12 characters
  std::function<void()> code;  // the procedure; ends with RETURN
  bool function = false;       // header code 5 instead of 4
  uint8_t parameter_count = 0;
  // Adds the procedure's own entries after its header (may be empty).
  std::function<void(DeclBuilder& local)> declare = nullptr;
};

// Builds the procedure table in the global data area, a procedure entry
// (code 7, named like the procedure) for each, every procedure's own table
// (its header entry first, then `declare`), the module headers and the start
// module; installs all tables and data areas as memory regions and makes the
// global pair (and the current pair) the start module's.  Replaces a program
// installed before.
void install_program(DeclBuilder& global, std::span<const ProcedureDef> procedures);

// The procedure entry operand of an installed procedure (internal error 1011
// when unknown).
Operand procedure_operand(std::string_view name);
// The module pair of an installed procedure (for tests and tools).
ModulePair procedure_module(std::string_view name);
// The name of the procedure whose table is the module's (a report's name
// for its printed output); empty for the global table or an unknown one.
std::string procedure_name_of(const ModulePair& module);

// Runs the start module: calls the main procedure (the first) with kind 0
// and no arguments; returns the statement result of its RETURN (-1).
int run_start_module();

// Module number -> code; used by call_procedure.
const std::function<void()>* module_code(uint16_t module_number);
// Module number -> its ProcedureEntry (kNoAddress for the start module).
FarAddress module_procedure_entry(uint16_t module_number);

}  // namespace zv
