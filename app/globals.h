// The global memory variables of the sales database: the group MEMORY
// (MESSAGE, PAGE, LINE, SALE_DATE, REPORT_DATE, ANSWER, PAUSE, OLD_QUANTITY,
// OLD_AMOUNT, REPORT_ACTIVITY) and ACTION, the request passed from a browse
// list to its form and back (1 add, 2 change, 3 delete, 4 look-up; 0 when
// done).  SALE_DATE is the date offered to a new sale (the last one added),
// REPORT_DATE the day the daily reports print: the two are kept apart.
// Strings start blank and numbers zero.
#pragma once

#include <string_view>

#include "engine/core/decl_builder.h"

namespace zv::app {

inline constexpr int kActionDone = 0;
inline constexpr int kActionAdd = 1;
inline constexpr int kActionChange = 2;
inline constexpr int kActionDelete = 3;
inline constexpr int kActionLookup = 4;

// Declares the globals in the global table (after the files).
void declare_globals(DeclBuilder& global);

// A global variable by name ("ACTION", "SALE_DATE", "MEMORY"); internal
// error 1011 when the name was not declared.
Operand global_var(std::string_view name);

// True when ACTION holds `n`.
bool action_is(int n);

}  // namespace zv::app
