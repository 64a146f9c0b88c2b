/*
 * Holds the one shared Hooks object, created on first use.
 */
#include "engine/core/hooks.h"

namespace zv {

Hooks& hooks() {
  static Hooks h;
  return h;
}

}  // namespace zv
