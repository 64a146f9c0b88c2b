/*
 * Both functions leave by throwing, so control never returns to the caller.
 */
#include "engine/core/run_error.h"

namespace zv {

void raise_error(int code, std::string text) {
  throw RunError{code, std::move(text)};
}

void program_exit(int status, std::string message) {
  throw ProgramExit{status, std::move(message)};
}

}  // namespace zv
