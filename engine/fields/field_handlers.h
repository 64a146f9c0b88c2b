// The handlers of the field kinds that ACCEPT hands to a field of their
// own (menu and point fields), put in its table at start-up.
#pragma once

namespace zv {

void install_menu_handlers();

}  // namespace zv
