/*
 * Writes the menu and point handlers into the shared table of field kinds, replacing those two
 * entries.
 */
#include "engine/fields/field_handlers.h"

#include "engine/fields/accept.h"
#include "engine/fields/menu_field.h"
#include "engine/fields/point_field.h"

namespace zv {

void install_menu_handlers() {
  field_kind_handlers().menu = menu_field_handler;
  field_kind_handlers().point = point_field_handler;
}

}  // namespace zv
