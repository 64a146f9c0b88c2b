// Procedures that are not built yet: each only returns to its caller.  They
// are replaced one family at a time by their own sources.
#include "app/procedures.h"

namespace zv::app {

// Gives each procedure name a body that does nothing but run RETURN(), the statement the finished
// procedures also end with, so a caller gets control back without a screen, a report or a file
// change from the body itself.
void TITLE() {
  RETURN();
}
void MAIN_MENU() {
  RETURN();
}
void SALESMENU() {
  RETURN();
}
void SALRPTMENU() {
  RETURN();
}
void FILELIST() {
  RETURN();
}
void RESTSALS() {
  RETURN();
}
void SHOWCOMPANY() {
  RETURN();
}
void SHOWCONTACTS() {
  RETURN();
}
void SHOWITEMS() {
  RETURN();
}
void SHOWLOG() {
  RETURN();
}
void SHOW_TYPES() {
  RETURN();
}
void COMPANYSALES() {
  RETURN();
}
void SALESDATE() {
  RETURN();
}
void SALESITEM() {
  RETURN();
}
void SHOWHELP() {
  RETURN();
}
void UPD_COMPANY() {
  RETURN();
}
void UPD_CONTACT() {
  RETURN();
}
void UPD_SALES() {
  RETURN();
}
void UPD_ITEMS() {
  RETURN();
}
void UPD_LOG() {
  RETURN();
}
void UPD_TYPES() {
  RETURN();
}
// C++ allows one definition of this name per program, so this body and the one in
// sales_reports_prompt.cpp cannot be linked together.
void DYPROD() {
  RETURN();
}
// With this body, a date accepted at the prompt prints nothing and the cursor returns to the date
// field.
void DYPRODRP() {
  RETURN();
}
void DYACCTS() {
  RETURN();
}
void DYACCTRP() {
  RETURN();
}
void PDSALACCT() {
  RETURN();
}
void PDSALDATS() {
  RETURN();
}
void SUMMSALS() {
  RETURN();
}
void COMPLIST() {
  RETURN();
}
void CONTLIST() {
  RETURN();
}
void LABLPRMT() {
  RETURN();
}
void COLABELS() {
  RETURN();
}
void PRICES() {
  RETURN();
}
void PRODLIST() {
  RETURN();
}
void LISTLOG() {
  RETURN();
}
void LOGACTIVRPT() {
  RETURN();
}
void PDRESET() {
  RETURN();
}
// No record is read, deleted or zeroed before the return.
void RESETPD() {
  RETURN();
}
void YTDRESET() {
  RETURN();
}
void RESETYTD() {
  RETURN();
}
void COMPREST() {
  RETURN();
}
void RESETCOM() {
  RETURN();
}

}  // namespace zv::app
