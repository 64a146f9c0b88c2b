// The paper that drawn pages are laid on: Letter or A4.
//
// ZV_PAPER chooses it ("a4" or "letter", any case); without it the paper
// size of the locale (LC_PAPER, as `locale height` shows it: 297 mm for A4,
// 279 mm for Letter) decides, and Letter is the default when the locale
// says nothing.
#pragma once

#include <string>

namespace zv {

inline constexpr const char* kPaperVariable = "ZV_PAPER";

struct Paper {
  const char* name;  // "A4", "Letter"
  double width_pt;   // in PostScript points, 72 to the inch
  double height_pt;
};

inline constexpr Paper kA4{.name = "A4", .width_pt = 595.28, .height_pt = 841.89};
inline constexpr Paper kLetter{.name = "Letter", .width_pt = 612.0, .height_pt = 792.0};

// The paper for a ZV_PAPER value (nullptr or empty: the locale's, with
// `locale_height_mm` its height, 0 when the locale gives none).
Paper choose_paper(const char* setting, int locale_height_mm);

// The paper of this run: ZV_PAPER, else the locale's.
Paper current_paper();

}  // namespace zv
