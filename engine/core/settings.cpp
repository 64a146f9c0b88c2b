#include "engine/core/settings.h"

namespace zv {

Settings& settings() {
  static Settings s;
  return s;
}

}  // namespace zv
