/*
 * Turns the engine's last compare result into conditions on a stack, combines them there and pops
 * them for the if tests. A compare or truth must come before a relation; relations leave the
 * result unchanged, so several can test it in turn.
 */
#include "engine/core/condition.h"

#include "engine/core/engine.h"

namespace zv {

namespace {
void push_relation(bool holds) {
  push_condition(holds ? 1 : 0);
}
}  // namespace

void is_equal() {
  push_relation(engine().compare_result == 0);
}
void is_not_equal() {
  push_relation(engine().compare_result != 0);
}
void is_less() {
  push_relation(engine().compare_result == -1);
}
void is_greater() {
  push_relation(engine().compare_result == 1);
}
void is_less_or_equal() {
  push_relation(engine().compare_result != 1);
}
void push_true() {
  push_condition(0xFF);
}

void cond_and() {
  uint8_t top = pop_condition();
  *engine().condition_stack.top() &= top;
}

void cond_or() {
  uint8_t top = pop_condition();
  *engine().condition_stack.top() |= top;
}

void cond_not() {
  uint8_t* top = engine().condition_stack.top();
  *top = *top == 0 ? 1 : 0;
}

bool if_true() {
  return pop_condition() == 1;
}
bool if_false() {
  return pop_condition() == 0;
}

}  // namespace zv
