// The procedure table of the sales database, KESTOVAN first.
#include <array>

#include "app/files.h"
#include "app/procedures.h"

namespace zv::app {

namespace {

// Name and code of every procedure; a procedure's own declarations are added
// through `declare` by the source of its family.
const std::array<ProcedureDef, kProcedureCount> kProcedures = {{
    {"KESTOVAN", KESTOVAN, false, 0, declare_kestovan},
    {"TITLE", TITLE},
    {"MAIN_MENU", MAIN_MENU},
    {"SALESMENU", SALESMENU},
    {"SALRPTMENU", SALRPTMENU},
    {"FILELIST", FILELIST},
    {"RESTSALS", RESTSALS},
    {"SHOWCOMPANY", SHOWCOMPANY},
    {"SHOWCONTACTS", SHOWCONTACTS},
    {"SHOWITEMS", SHOWITEMS},
    {"SHOWLOG", SHOWLOG},
    {"SHOW_TYPES", SHOW_TYPES},
    {"COMPANYSALES", COMPANYSALES},
    {"SALESDATE", SALESDATE},
    {"SALESITEM", SALESITEM},
    {"SHOWHELP", SHOWHELP},
    {"UPD_COMPANY", UPD_COMPANY},
    {"UPD_CONTACT", UPD_CONTACT},
    {"UPD_SALES", UPD_SALES},
    {"UPD_ITEMS", UPD_ITEMS},
    {"UPD_LOG", UPD_LOG},
    {"UPD_TYPES", UPD_TYPES},
    {"DYPROD", DYPROD},
    {"DYPRODRP", DYPRODRP},
    {"DYACCTS", DYACCTS},
    {"DYACCTRP", DYACCTRP},
    {"PDSALACCT", PDSALACCT},
    {"PDSALDATS", PDSALDATS},
    {"SUMMSALS", SUMMSALS},
    {"COMPLIST", COMPLIST},
    {"CONTLIST", CONTLIST},
    {"LABLPRMT", LABLPRMT},
    {"COLABELS", COLABELS},
    {"PRICES", PRICES},
    {"PRODLIST", PRODLIST},
    {"LISTLOG", LISTLOG},
    {"LOGACTIVRPT", LOGACTIVRPT},
    {"PDRESET", PDRESET},
    {"RESETPD", RESETPD},
    {"YTDRESET", YTDRESET},
    {"RESETYTD", RESETYTD},
    {"COMPREST", COMPREST},
    {"RESETCOM", RESETCOM},
}};

}  // namespace

std::span<const ProcedureDef> procedure_defs() {
  return kProcedures;
}

void install_application(DeclBuilder& global) {
  declare_files(global);
  install_program(global, kProcedures);
}

}  // namespace zv::app
