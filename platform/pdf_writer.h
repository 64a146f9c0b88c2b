// Drawing printed pages into a PDF document, through cairo's PDF surface.
//
// Every page of the job becomes one page of the document on the chosen
// paper, with margins of 1.5 cm.  The text is set in DejaVu Sans Mono,
// loaded from its file (never looked up by a family name, which could fall
// back to a proportional font) and embedded; each code page 437 character
// is drawn as its Unicode glyph, so that box lines, shades and accents look
// as on the screen, and the text can be searched and copied.
//
// Scale: the sheet's lines fill the height between the margins, and 80
// columns (or the widest line, when wider) fill the width.  A job of short
// forms (labels, `keep_pitch`) keeps a line pitch of 1/6 inch instead, the
// pitch of the label stock, and its sheets hold whole forms only.
#pragma once

#include <string>
#include <vector>

#include "platform/paper.h"
#include "platform/print_pages.h"

namespace zv {

inline constexpr const char* kPdfFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline constexpr double kPdfMarginPt = 42.52;  // 1.5 cm
inline constexpr double kLabelLinePt = 12.0;   // six lines to the inch

struct PdfDocument {
  std::string title;  // the document title (the report's name)
  std::vector<PrintedPage> pages;
  int sheet_lines = 66;
  bool keep_pitch = false;
};

// The lines that fit between the margins at the label pitch.
int label_lines_on(const Paper& paper);

// Writes the document to the open file `fd`.  Returns 0 or an errno value
// (ENOENT: the font file is missing; the write's own error; EIO for a
// failure inside cairo); `detail`, when given, gets a few words on it.
int write_pdf(int fd, const PdfDocument& doc, const Paper& paper, std::string* detail = nullptr);

}  // namespace zv
