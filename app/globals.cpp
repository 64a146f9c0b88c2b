/*
 * Keeps one table from variable name to engine operand. declare_globals fills it while declaring
 * the variables, global_var looks names up in it, and action_is reads ACTION through global_var. A
 * lookup made before declare_globals has run finds an empty table and raises the internal error.
 */
#include "app/globals.h"

#include <map>
#include <string>

#include "engine/core/compare.h"
#include "engine/core/condition.h"
#include "engine/core/run_error.h"

namespace zv::app {

namespace {

std::map<std::string, Operand, std::less<>>& names() {
  static std::map<std::string, Operand, std::less<>> n;
  return n;
}

}  // namespace

void declare_globals(DeclBuilder& global) {
  // emplace leaves an existing entry alone, so without this a second declaration would keep the
  // operands of the first.
  names().clear();
  auto add = [](std::string_view name, Operand op) { names().emplace(std::string(name), op); };
  add("MEMORY", global.begin_group("MEMORY"));
  add("MESSAGE", global.string_var("MESSAGE", 30));
  add("PAGE", global.short_var("PAGE"));
  add("LINE", global.short_var("LINE"));
  add("SALE_DATE", global.long_var("SALE_DATE"));
  add("REPORT_DATE", global.long_var("REPORT_DATE"));
  add("ANSWER", global.string_var("ANSWER", 1));
  add("PAUSE", global.string_var("PAUSE", 1));
  add("OLD_QUANTITY", global.real_var("OLD_QUANTITY"));
  add("OLD_AMOUNT", global.real_var("OLD_AMOUNT"));
  add("OLD_COMPANY", global.string_var("OLD_COMPANY", 30));
  add("OLD_ITEM", global.string_var("OLD_ITEM", 20));
  add("REPORT_ACTIVITY", global.string_var("REPORT_ACTIVITY", 20));
  global.end_group();
  // Declared once the group is closed, so ACTION is not part of MEMORY.
  add("ACTION", global.short_var("ACTION"));
}

Operand global_var(std::string_view name) {
  auto it = names().find(name);
  if (it == names().end()) raise_error(kInternalInvalidOperand, std::string(name));
  return it->second;
}

bool action_is(int n) {
  // The cast keeps 16 bits: 65537 would be compared as 1.
  compare_immediate(global_var("ACTION"), int16_t(n));
  is_equal();
  return if_true();
}

}  // namespace zv::app
