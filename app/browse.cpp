// The browse lists and their help window.
//
// Not built yet: each procedure only returns to its caller and declares
// nothing of its own.
#include "app/procedures.h"

namespace zv::app {

void declare_SHOWCOMPANY(DeclBuilder&) {}
void SHOWCOMPANY() {
  RETURN();
}

void declare_SHOWCONTACTS(DeclBuilder&) {}
void SHOWCONTACTS() {
  RETURN();
}

void declare_SHOWITEMS(DeclBuilder&) {}
void SHOWITEMS() {
  RETURN();
}

void declare_SHOWLOG(DeclBuilder&) {}
void SHOWLOG() {
  RETURN();
}

void declare_SHOW_TYPES(DeclBuilder&) {}
void SHOW_TYPES() {
  RETURN();
}

void declare_COMPANYSALES(DeclBuilder&) {}
void COMPANYSALES() {
  RETURN();
}

void declare_SALESDATE(DeclBuilder&) {}
void SALESDATE() {
  RETURN();
}

void declare_SALESITEM(DeclBuilder&) {}
void SALESITEM() {
  RETURN();
}

void declare_SHOWHELP(DeclBuilder&) {}
void SHOWHELP() {
  RETURN();
}

}  // namespace zv::app
