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
void declare_TITLE(DeclBuilder& local);
void MAIN_MENU();
void declare_MAIN_MENU(DeclBuilder& local);
void SALESMENU();
void declare_SALESMENU(DeclBuilder& local);
void SALRPTMENU();
void declare_SALRPTMENU(DeclBuilder& local);
void FILELIST();
void declare_FILELIST(DeclBuilder& local);
void RESTSALS();
void declare_RESTSALS(DeclBuilder& local);
// Browse lists and their help window.
void SHOWCOMPANY();
void declare_SHOWCOMPANY(DeclBuilder& local);
void SHOWCONTACTS();
void declare_SHOWCONTACTS(DeclBuilder& local);
void SHOWITEMS();
void declare_SHOWITEMS(DeclBuilder& local);
void SHOWLOG();
void declare_SHOWLOG(DeclBuilder& local);
void SHOW_TYPES();
void declare_SHOW_TYPES(DeclBuilder& local);
void COMPANYSALES();
void declare_COMPANYSALES(DeclBuilder& local);
void SALESDATE();
void declare_SALESDATE(DeclBuilder& local);
void SALESITEM();
void declare_SALESITEM(DeclBuilder& local);
void SHOWHELP();
void declare_SHOWHELP(DeclBuilder& local);
// Update forms.
void UPD_COMPANY();
void declare_UPD_COMPANY(DeclBuilder& local);
void UPD_CONTACT();
void declare_UPD_CONTACT(DeclBuilder& local);
void UPD_SALES();
void declare_UPD_SALES(DeclBuilder& local);
void UPD_ITEMS();
void declare_UPD_ITEMS(DeclBuilder& local);
void UPD_LOG();
void declare_UPD_LOG(DeclBuilder& local);
void UPD_TYPES();
void declare_UPD_TYPES(DeclBuilder& local);
// Sales reports.
void DYPROD();
void declare_DYPROD(DeclBuilder& local);
void DYPRODRP();
void declare_DYPRODRP(DeclBuilder& local);
void DYACCTS();
void declare_DYACCTS(DeclBuilder& local);
void DYACCTRP();
void declare_DYACCTRP(DeclBuilder& local);
void PDSALACCT();
void declare_PDSALACCT(DeclBuilder& local);
void PDSALDATS();
void declare_PDSALDATS(DeclBuilder& local);
void SUMMSALS();
void declare_SUMMSALS(DeclBuilder& local);
// File listings and labels.
void COMPLIST();
void declare_COMPLIST(DeclBuilder& local);
void CONTLIST();
void declare_CONTLIST(DeclBuilder& local);
void LABLPRMT();
void declare_LABLPRMT(DeclBuilder& local);
void COLABELS();
void declare_COLABELS(DeclBuilder& local);
void PRICES();
void declare_PRICES(DeclBuilder& local);
void PRODLIST();
void declare_PRODLIST(DeclBuilder& local);
void LISTLOG();
void declare_LISTLOG(DeclBuilder& local);
void LOGACTIVRPT();
void declare_LOGACTIVRPT(DeclBuilder& local);
// Sales resets.
void PDRESET();
void declare_PDRESET(DeclBuilder& local);
void RESETPD();
void declare_RESETPD(DeclBuilder& local);
void YTDRESET();
void declare_YTDRESET(DeclBuilder& local);
void RESETYTD();
void declare_RESETYTD(DeclBuilder& local);
void COMPREST();
void declare_COMPREST(DeclBuilder& local);
void RESETCOM();
void declare_RESETCOM(DeclBuilder& local);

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
