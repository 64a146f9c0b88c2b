// The sales reports.
//
// Not built yet: each procedure only returns to its caller and declares
// nothing of its own.
#include "app/procedures.h"

namespace zv::app {

void declare_DYPROD(DeclBuilder&) {}
void DYPROD() {
  RETURN();
}

void declare_DYPRODRP(DeclBuilder&) {}
void DYPRODRP() {
  RETURN();
}

void declare_DYACCTS(DeclBuilder&) {}
void DYACCTS() {
  RETURN();
}

void declare_DYACCTRP(DeclBuilder&) {}
void DYACCTRP() {
  RETURN();
}

void declare_PDSALACCT(DeclBuilder&) {}
void PDSALACCT() {
  RETURN();
}

void declare_PDSALDATS(DeclBuilder&) {}
void PDSALDATS() {
  RETURN();
}

void declare_SUMMSALS(DeclBuilder&) {}
void SUMMSALS() {
  RETURN();
}

}  // namespace zv::app
