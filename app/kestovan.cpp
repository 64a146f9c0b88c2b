// KESTOVAN, the main procedure: runs the main menu and ends the program when
// it returns.
#include "app/procedures.h"

namespace zv::app {

void KESTOVAN() {
  call("MAIN_MENU");
  RETURN();
}

}  // namespace zv::app
