/*
 * Expands the error list into a constant array in which a code is its own index, so finding a text
 * needs no search.
 */
#include "engine/core/error_table.h"

#include <array>

namespace zv {
namespace {

struct ErrorRow {
  int code;
  std::string_view text;
};

constexpr ErrorRow kRows[] = {
#define ZV_ERROR_ROW(code, name, text) {code, text},
    ZV_ERROR_TABLE(ZV_ERROR_ROW)
#undef ZV_ERROR_ROW
};

static_assert(std::size(kRows) == kErrorTableSize, "error table out of step with its codes");

constexpr bool rows_in_code_order() {
  for (int i = 0; i < kErrorTableSize; ++i)
    if (kRows[i].code != i) return false;
  return true;
}
// Lookup indexes by code alone, so a missing or swapped row would return another error's text;
// this stops the build instead.
static_assert(rows_in_code_order(), "error table rows must be in code order");

}  // namespace

std::string_view error_table_text(int code) {
  if (code < 0 || code >= kErrorTableSize) return {};
  return kRows[code].text;
}

}  // namespace zv
