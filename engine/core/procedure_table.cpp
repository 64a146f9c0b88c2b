/*
 * Turns a list of procedure definitions into the tables, data areas, procedure rows and module
 * headers that the engine runs, all held by one InstalledProgram. install_program builds them and
 * leaves the engine on the start module; run_start_module then calls the main procedure. The
 * lookups read the same state, by name for operands and module pairs, by module number for code
 * and rows. A new install releases the regions and blocks of the one before, so addresses and
 * pointers taken earlier no longer hold.
 */
#include "engine/core/procedure_table.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/core/call.h"
#include "engine/core/decl_table.h"
#include "engine/core/run_error.h"

namespace zv {

namespace {

// The installed program: every table and data area it registered.
struct InstalledProgram {
  // Each block sits behind a unique_ptr so that it stays in place when `blocks` grows. Regions are
  // registered on its bytes, so a block must not be resized afterwards.
  std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks;
  std::vector<uint8_t> regions;
  std::vector<std::function<void()>> code;  // by module number; 0: start module
  std::vector<FarAddress> rows;             // ProcedureEntry by module number
  std::map<std::string, Operand, std::less<>> operands;
  std::map<std::string, ModulePair, std::less<>> modules;
  Operand main_procedure = kInvalidOperand;

  ~InstalledProgram() { release(); }
  void release() {
    // Regions go first because they refer to the bytes in `blocks`, which are freed next.
    for (uint8_t r : regions) release_region(r);
    regions.clear();
    blocks.clear();
    code.clear();
    rows.clear();
    operands.clear();
    modules.clear();
  }
  FarAddress keep(std::vector<uint8_t> bytes) {
    blocks.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
    auto& b = *blocks.back();
    uint8_t r = register_region(b.data(), b.size());
    regions.push_back(r);
    return far_address(r, 0);
  }
};

InstalledProgram& program() {
  static InstalledProgram p;
  return p;
}

void write_module_header(uint8_t* h, uint16_t number, const ModulePair& pair) {
  h[0] = 0xCB;
  store_u16(h + 1, number);
  store_u32(h + 3, pair.decl_table);
  store_u32(h + 7, pair.data_area);
}

}  // namespace

void install_program(DeclBuilder& global, std::span<const ProcedureDef> procedures) {
  InstalledProgram& p = program();
  p.release();
  reset_engine();

  // Procedure table rows and their procedure entries in the global table.
  std::vector<uint8_t> global_table = global.table();
  std::vector<uint8_t> global_data = global.data();
  // The rows start behind the data the caller's builder laid down, so offsets into that data stay
  // valid. Row i lies at rows + 32 * i.
  uint32_t rows = uint32_t(global_data.size());
  global_data.resize(rows + kProcedureEntrySize * procedures.size(), 0);
  std::vector<uint32_t> entry_offsets;
  for (size_t i = 0; i < procedures.size(); ++i) {
    uint8_t* row = global_data.data() + rows + kProcedureEntrySize * i;
    std::string_view name = procedures[i].name.substr(0, 12);
    if (!name.empty()) std::memcpy(row, name.data(), name.size());
    entry_offsets.push_back(uint32_t(global_table.size()));
    uint8_t e[8] = {kProcedure};
    store_off24(e + 3, rows + uint32_t(kProcedureEntrySize * i));
    global_table.insert(global_table.end(), e, e + 8);
  }
  if (global_table.size() > 0x8000) raise_error(kInsufficientMemory);

  // Module headers: the start module, then one per procedure.
  std::vector<uint8_t> headers(kModuleHeaderSize * (procedures.size() + 1), 0);
  // Does not go through keep() because the headers are filled in later through header_block, once
  // the addresses they hold are known.
  p.blocks.push_back(std::make_unique<std::vector<uint8_t>>(std::move(headers)));
  std::vector<uint8_t>& header_block = *p.blocks.back();
  uint8_t header_region = register_region(header_block.data(), header_block.size());
  p.regions.push_back(header_region);

  for (size_t i = 0; i < procedures.size(); ++i) {
    uint8_t* row = global_data.data() + rows + kProcedureEntrySize * i;
    // Has to happen before global_data is moved into its region below. The first procedure's
    // header is at offset 11, behind the start module's.
    store_u32(row + 18, far_address(header_region, uint32_t(kModuleHeaderSize * (i + 1))));
  }

  ModulePair global_pair{p.keep(std::move(global_table)), p.keep(std::move(global_data))};
  write_module_header(header_block.data(), 0, global_pair);
  // Slot 0 of both lists belongs to the start module, so that a module number is the index.
  p.code.push_back(nullptr);
  p.rows.push_back(kNoAddress);

  for (size_t i = 0; i < procedures.size(); ++i) {
    const ProcedureDef& def = procedures[i];
    DeclBuilder local(DeclBuilder::kProcedureTable);
    local.procedure_header(def.function, def.parameter_count);
    if (def.declare) def.declare(local);
    ModulePair pair{p.keep(local.table()), p.keep(local.data())};
    write_module_header(header_block.data() + kModuleHeaderSize * (i + 1), uint16_t(i + 1), pair);
    p.code.push_back(def.code);
    p.rows.push_back(far_add(global_pair.data_area, rows + uint32_t(kProcedureEntrySize * i)));
    Operand op = Operand(kGlobalBit | entry_offsets[i]);
    // A repeated name still gets its own row and module, but lookups by name find the last one.
    p.operands[std::string(def.name)] = op;
    p.modules[std::string(def.name)] = pair;
    if (i == 0) p.main_procedure = op;
  }

  Engine& e = engine();
  e.global = global_pair;
  e.current = global_pair;
  e.current_module = far_address(header_region, 0);
}

Operand procedure_operand(std::string_view name) {
  auto& ops = program().operands;
  auto it = ops.find(name);
  if (it == ops.end()) raise_error(kInternalInvalidOperand, std::string(name));
  return it->second;
}

ModulePair procedure_module(std::string_view name) {
  auto& mods = program().modules;
  auto it = mods.find(name);
  if (it == mods.end()) raise_error(kInternalInvalidOperand, std::string(name));
  return it->second;
}

std::string procedure_name_of(const ModulePair& module) {
  // Comparing the declaration table is enough, as each procedure's table has a region of its own.
  for (const auto& [name, pair] : program().modules)
    if (pair.decl_table == module.decl_table) return name;
  return {};
}

int run_start_module() {
  InstalledProgram& p = program();
  if (p.main_procedure == kInvalidOperand) raise_error(kInternalInvalidOperand);
  return call_procedure({}, p.main_procedure, kCallProcedure);
}

FarAddress module_procedure_entry(uint16_t module_number) {
  auto& rows = program().rows;
  return module_number < rows.size() ? rows[module_number] : kNoAddress;
}

// The pointer leads into the code list and holds until the next install. Number 0 gives null
// because its slot is an empty function.
const std::function<void()>* module_code(uint16_t module_number) {
  auto& code = program().code;
  if (module_number >= code.size() || !code[module_number]) return nullptr;
  return &code[module_number];
}

}  // namespace zv
