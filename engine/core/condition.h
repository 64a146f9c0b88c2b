// The condition stack statements.
//
// Relations push 0 or 1, push_true pushes 0xFF (the first pass of a counted
// loop).  if_true and if_false pop a condition and return true when the
// translated code skips the jump that follows them, that is when the
// statements guarded by the condition run:
//   compare(a, b); is_equal(); if (if_true()) { ... }
#pragma once

namespace zv {

void is_equal();
void is_not_equal();
void is_less();
void is_greater();
void is_less_or_equal();
void push_true();
void cond_and();
void cond_or();
void cond_not();
bool if_true();   // the popped condition equals 1
bool if_false();  // the popped condition is 0

}  // namespace zv
