#include "engine/core/exit_routines.h"

#include <array>

namespace zv {

namespace {

constexpr size_t kStepCount = 4;

struct ExitRegistry {
  std::array<ExitHook, kStepCount> hooks;
  bool first_registered = false;
  bool second_registered = false;
  bool ran = false;
};

ExitRegistry& registry() {
  static ExitRegistry r;
  return r;
}

void run_step(ExitStep step) {
  ExitHook& hook = registry().hooks[size_t(step)];
  if (!hook) return;
  // The program is ending already: a failure in one step must not keep the
  // terminal from being restored by the later ones.
  try {
    hook();
  } catch (...) {
  }
}

}  // namespace

void set_exit_step(ExitStep step, ExitHook hook) {
  registry().hooks[size_t(step)] = std::move(hook);
}

void register_first_exit_routine() {
  registry().first_registered = true;
}

void register_second_exit_routine() {
  registry().second_registered = true;
}

void run_exit_routines() {
  ExitRegistry& r = registry();
  if (r.ran) return;
  r.ran = true;
  if (r.second_registered) {
    run_step(ExitStep::kCloseFiles);
    run_step(ExitStep::kShowMessages);
    run_step(ExitStep::kPlaceCursor);
  }
  if (r.first_registered) run_step(ExitStep::kRestoreMachine);
}

bool exit_routines_ran() {
  return registry().ran;
}

void reset_exit_routines() {
  registry() = ExitRegistry{};
}

}  // namespace zv
