// The file listings and labels.
//
// Not built yet: each procedure only returns to its caller and declares
// nothing of its own.
#include "app/procedures.h"

namespace zv::app {

void declare_COMPLIST(DeclBuilder&) {}
void COMPLIST() {
  RETURN();
}

void declare_CONTLIST(DeclBuilder&) {}
void CONTLIST() {
  RETURN();
}

void declare_LABLPRMT(DeclBuilder&) {}
void LABLPRMT() {
  RETURN();
}

void declare_COLABELS(DeclBuilder&) {}
void COLABELS() {
  RETURN();
}

void declare_PRICES(DeclBuilder&) {}
void PRICES() {
  RETURN();
}

void declare_PRODLIST(DeclBuilder&) {}
void PRODLIST() {
  RETURN();
}

void declare_LISTLOG(DeclBuilder&) {}
void LISTLOG() {
  RETURN();
}

void declare_LOGACTIVRPT(DeclBuilder&) {}
void LOGACTIVRPT() {
  RETURN();
}

}  // namespace zv::app
