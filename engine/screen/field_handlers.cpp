/*
 * Plugs the menu and point field handlers into the table that field_kind_handlers() returns.
 */
#include "engine/screen/field_handlers.h"

#include "engine/screen/accept.h"
#include "engine/screen/menu_field.h"
#include "engine/screen/point_field.h"

namespace zv {

void install_menu_handlers() {
  field_kind_handlers().menu = menu_field_handler;
  field_kind_handlers().point = point_field_handler;
}

}  // namespace zv
