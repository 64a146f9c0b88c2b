// The procedure table of the sales program as the engine sees it after
// installation: one 32-byte row per procedure in the global data area, each
// named by a procedure entry and pointing at its module header.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/procedures.h"
#include "engine/core/decl_table.h"
#include "engine/core/engine.h"
#include "engine/core/operand.h"

namespace zv {
namespace {

TEST(ProcedureTable, FortyThreeProceduresWithTheMainProcedureFirst) {
  auto defs = app::procedure_defs();
  ASSERT_EQ(defs.size(), 43u);
  EXPECT_EQ(defs[0].name, "KESTOVAN");
  std::set<std::string> names;
  for (const auto& d : defs) {
    EXPECT_LE(d.name.size(), 12u) << d.name;
    EXPECT_TRUE(d.code != nullptr) << d.name;
    names.insert(std::string(d.name));
  }
  EXPECT_EQ(names.size(), 43u);
  for (const char* n : {"MAIN_MENU", "SALESMENU", "COMPANYSALES", "UPD_SALES", "SHOWCOMPANY",
                        "SHOWITEMS", "SHOWHELP", "LOGACTIVRPT", "RESETCOM", "SHOW_TYPES"})
    EXPECT_EQ(names.count(n), 1u) << n;
}

TEST(ProcedureTable, InstalledRowsLeadToModuleHeaders) {
  reset_engine();
  DeclBuilder global(DeclBuilder::kGlobalTable);
  app::install_application(global);
  auto defs = app::procedure_defs();
  for (size_t i = 0; i < defs.size(); ++i) {
    EntryRef e = resolve_operand(procedure_operand(defs[i].name));
    ASSERT_EQ(e.code, kProcedure);
    const uint8_t* row = far_bytes(storage_address(e), 32);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row)), defs[i].name);
    EXPECT_EQ(row[12], 0);  // at most 12 characters, NUL-padded
    EXPECT_EQ(row[13], 0);
    const uint8_t* header = far_bytes(load_u32(row + 18), 11);
    EXPECT_EQ(load_u16(header + 1), i + 1);  // module 0 is the start module
    ModulePair pair{load_u32(header + 3), load_u32(header + 7)};
    EXPECT_EQ(pair, procedure_module(defs[i].name));
    // Every procedure's table starts with its header entry (no parameters).
    EXPECT_EQ(*far_bytes(pair.decl_table, 1), kProcedureHeader) << defs[i].name;
  }
  EXPECT_EQ(engine().current, engine().global);
  reset_engine();
}

}  // namespace
}  // namespace zv
