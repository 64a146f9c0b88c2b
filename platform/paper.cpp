#include "platform/paper.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>

namespace zv {
namespace {

// The height of the locale's paper in millimetres; 0 when it has none.
int locale_paper_height_mm() {
  locale_t loc = newlocale(LC_PAPER_MASK, "", locale_t(0));
  if (loc == locale_t(0)) return 0;
  // The paper items of nl_langinfo are numbers returned in the pointer.
  const int height = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, loc)));
  freelocale(loc);
  return height;
}

}  // namespace

Paper choose_paper(const char* setting, int locale_height_mm) {
  if (setting && *setting) {
    if (strcasecmp(setting, "a4") == 0) return kA4;
    if (strcasecmp(setting, "letter") == 0) return kLetter;
  }
  // A4 is 297 mm high, Letter 279 mm; any other size takes the nearer one.
  if (locale_height_mm > 288) return kA4;
  return kLetter;
}

Paper current_paper() {
  return choose_paper(std::getenv(kPaperVariable), locale_paper_height_mm());
}

}  // namespace zv
