// The title screen and the menus.
//
// Not built yet: each procedure only returns to its caller and declares
// nothing of its own.
#include "app/procedures.h"

namespace zv::app {

void declare_TITLE(DeclBuilder&) {}
void TITLE() {
  RETURN();
}

void declare_MAIN_MENU(DeclBuilder&) {}
void MAIN_MENU() {
  RETURN();
}

void declare_SALESMENU(DeclBuilder&) {}
void SALESMENU() {
  RETURN();
}

void declare_SALRPTMENU(DeclBuilder&) {}
void SALRPTMENU() {
  RETURN();
}

void declare_FILELIST(DeclBuilder&) {}
void FILELIST() {
  RETURN();
}

void declare_RESTSALS(DeclBuilder&) {}
void RESTSALS() {
  RETURN();
}

}  // namespace zv::app
