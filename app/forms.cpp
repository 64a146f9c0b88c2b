// The update forms.
//
// Not built yet: each procedure only returns to its caller and declares
// nothing of its own.
#include "app/procedures.h"

namespace zv::app {

void declare_UPD_COMPANY(DeclBuilder&) {}
void UPD_COMPANY() {
  RETURN();
}

void declare_UPD_CONTACT(DeclBuilder&) {}
void UPD_CONTACT() {
  RETURN();
}

void declare_UPD_SALES(DeclBuilder&) {}
void UPD_SALES() {
  RETURN();
}

void declare_UPD_ITEMS(DeclBuilder&) {}
void UPD_ITEMS() {
  RETURN();
}

void declare_UPD_LOG(DeclBuilder&) {}
void UPD_LOG() {
  RETURN();
}

void declare_UPD_TYPES(DeclBuilder&) {}
void UPD_TYPES() {
  RETURN();
}

}  // namespace zv::app
