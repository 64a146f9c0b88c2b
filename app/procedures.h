// The procedures of the sales database.
//
// Each procedure is a C++ function that runs engine statements with operand
// numbers and ends with RETURN; it is entered only through call_procedure,
// which makes its declaration table and data area current.  The procedure
// table lists them in this order, the main procedure KESTOVAN first.
#pragma once

#include <span>
#include <string_view>

#include "engine/core/call.h"
#include "engine/core/decl_builder.h"
#include "engine/core/procedure_table.h"

namespace zv::app {

// Part of the program: main procedure and menus.
void KESTOVAN();
void declare_kestovan(DeclBuilder& local);  // KESTOVAN's own entries
void TITLE();
void MAIN_MENU();
void SALESMENU();
void SALRPTMENU();
void FILELIST();
void RESTSALS();
// Browse lists and their help window.
void SHOWCOMPANY();
void SHOWCONTACTS();
void SHOWITEMS();
void SHOWLOG();
void SHOW_TYPES();
void COMPANYSALES();
void SALESDATE();
void SALESITEM();
void SHOWHELP();
// Update forms.
void UPD_COMPANY();
void UPD_CONTACT();
void UPD_SALES();
void UPD_ITEMS();
void UPD_LOG();
void UPD_TYPES();
// Sales reports.
void DYPROD();
void DYPRODRP();
void DYACCTS();
void DYACCTRP();
void PDSALACCT();
void PDSALDATS();
void SUMMSALS();
// File listings and labels.
void COMPLIST();
void CONTLIST();
void LABLPRMT();
void COLABELS();
void PRICES();
void PRODLIST();
void LISTLOG();
void LOGACTIVRPT();
// Sales resets.
void PDRESET();
void RESETPD();
void YTDRESET();
void RESETYTD();
void COMPREST();
void RESETCOM();

inline constexpr size_t kProcedureCount = 43;

// The procedure definitions in table order.
std::span<const ProcedureDef> procedure_defs();

// Installs the program into the engine: `global` already holds the global
// declarations (files, global variables); the procedure table, the
// procedures' own tables and the start module are added.  Run the program
// with run_start_module() afterwards.
void install_application(DeclBuilder& global);

// Calls a procedure of the table by name with no arguments (kind 0).
inline int call(std::string_view name) {
  return call_procedure({}, procedure_operand(name), kCallProcedure);
}

}  // namespace zv::app
