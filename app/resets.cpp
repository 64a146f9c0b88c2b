// The sales resets.
//
// Not built yet: each procedure only returns to its caller and declares
// nothing of its own.
#include "app/procedures.h"

namespace zv::app {

void declare_PDRESET(DeclBuilder&) {}
void PDRESET() {
  RETURN();
}

void declare_RESETPD(DeclBuilder&) {}
void RESETPD() {
  RETURN();
}

void declare_YTDRESET(DeclBuilder&) {}
void YTDRESET() {
  RETURN();
}

void declare_RESETYTD(DeclBuilder&) {}
void RESETYTD() {
  RETURN();
}

void declare_COMPREST(DeclBuilder&) {}
void COMPREST() {
  RETURN();
}

void declare_RESETCOM(DeclBuilder&) {}
void RESETCOM() {
  RETURN();
}

}  // namespace zv::app
