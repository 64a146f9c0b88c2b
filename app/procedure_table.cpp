// The procedure table of the sales database, KESTOVAN first.
#include <array>

#include "app/files.h"
#include "app/globals.h"
#include "app/procedures.h"

namespace zv::app {

namespace {

// Name and code of every procedure; a procedure's own declarations are added
// through `declare` by the source of its family.
const std::array<ProcedureDef, kProcedureCount> kProcedures = {{
    {"KESTOVAN", KESTOVAN, false, 0, declare_kestovan},
    {"TITLE", TITLE, false, 0, declare_TITLE},
    {"MAIN_MENU", MAIN_MENU, false, 0, declare_MAIN_MENU},
    {"SALESMENU", SALESMENU, false, 0, declare_SALESMENU},
    {"SALRPTMENU", SALRPTMENU, false, 0, declare_SALRPTMENU},
    {"FILELIST", FILELIST, false, 0, declare_FILELIST},
    {"RESTSALS", RESTSALS, false, 0, declare_RESTSALS},
    {"SHOWCOMPANY", SHOWCOMPANY, false, 0, declare_SHOWCOMPANY},
    {"SHOWCONTACTS", SHOWCONTACTS, false, 0, declare_SHOWCONTACTS},
    {"SHOWITEMS", SHOWITEMS, false, 0, declare_SHOWITEMS},
    {"SHOWLOG", SHOWLOG, false, 0, declare_SHOWLOG},
    {"SHOW_TYPES", SHOW_TYPES, false, 0, declare_SHOW_TYPES},
    {"COMPANYSALES", COMPANYSALES, false, 0, declare_COMPANYSALES},
    {"SALESDATE", SALESDATE, false, 0, declare_SALESDATE},
    {"SALESITEM", SALESITEM, false, 0, declare_SALESITEM},
    {"SHOWHELP", SHOWHELP, false, 0, declare_SHOWHELP},
    {"UPD_COMPANY", UPD_COMPANY, false, 0, declare_UPD_COMPANY},
    {"UPD_CONTACT", UPD_CONTACT, false, 0, declare_UPD_CONTACT},
    {"UPD_SALES", UPD_SALES, false, 0, declare_UPD_SALES},
    {"UPD_ITEMS", UPD_ITEMS, false, 0, declare_UPD_ITEMS},
    {"UPD_LOG", UPD_LOG, false, 0, declare_UPD_LOG},
    {"UPD_TYPES", UPD_TYPES, false, 0, declare_UPD_TYPES},
    {"DYPROD", DYPROD, false, 0, declare_DYPROD},
    {"DYPRODRP", DYPRODRP, false, 0, declare_DYPRODRP},
    {"DYACCTS", DYACCTS, false, 0, declare_DYACCTS},
    {"DYACCTRP", DYACCTRP, false, 0, declare_DYACCTRP},
    {"PDSALACCT", PDSALACCT, false, 0, declare_PDSALACCT},
    {"PDSALDATS", PDSALDATS, false, 0, declare_PDSALDATS},
    {"SUMMSALS", SUMMSALS, false, 0, declare_SUMMSALS},
    {"COMPLIST", COMPLIST, false, 0, declare_COMPLIST},
    {"CONTLIST", CONTLIST, false, 0, declare_CONTLIST},
    {"LABLPRMT", LABLPRMT, false, 0, declare_LABLPRMT},
    {"COLABELS", COLABELS, false, 0, declare_COLABELS},
    {"PRICES", PRICES, false, 0, declare_PRICES},
    {"PRODLIST", PRODLIST, false, 0, declare_PRODLIST},
    {"LISTLOG", LISTLOG, false, 0, declare_LISTLOG},
    {"LOGACTIVRPT", LOGACTIVRPT, false, 0, declare_LOGACTIVRPT},
    {"PDRESET", PDRESET, false, 0, declare_PDRESET},
    {"RESETPD", RESETPD, false, 0, declare_RESETPD},
    {"YTDRESET", YTDRESET, false, 0, declare_YTDRESET},
    {"RESETYTD", RESETYTD, false, 0, declare_RESETYTD},
    {"COMPREST", COMPREST, false, 0, declare_COMPREST},
    {"RESETCOM", RESETCOM, false, 0, declare_RESETCOM},
}};

}  // namespace

// The span covers the whole constant table, which lasts as long as the program, so callers may
// keep it. The array's size comes from kProcedureCount, not from its rows: a row too many does not
// compile, but a row too few leaves an empty definition at the end. Change the count together with
// the table.
std::span<const ProcedureDef> procedure_defs() {
  return kProcedures;
}

// Fills `global` in three steps whose order matters. The declare functions of the procedures look
// up global variables by name while they build their screens, as the title screen does with PAUSE
// and the reset confirmations with ANSWER, so the globals have to be declared before the procedure
// table is installed.
void install_application(DeclBuilder& global) {
  // Files and globals are added here, so a caller must not declare them in `global` beforehand as
  // well.
  declare_files(global);
  declare_globals(global);
  // The table goes in last, with KESTOVAN as its first row; its rows carry both the function to
  // run and the one that declares its operands.
  install_program(global, kProcedures);
}

}  // namespace zv::app
