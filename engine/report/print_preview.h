// The preview window (ZV_PRINTER=preview): a print job shown on the 80 x 25
// screen before it goes anywhere.
//
//   row 1        "Preview NAME" and "Page n of N", in 0x70
//   rows 2-24    23 lines of the page as it will print (the sheet's lines
//                from the top line shown), in 0x07
//   row 25       the keys, in 0x70
//
// Up and Down scroll the page a line, PgUp and PgDn go a page back or on
// (to its top), Home and End to the first and the last page.  P prints the
// job to the destination behind the preview, S saves it as a PDF file in
// the data folder, Esc drops it.  The screen is put back afterwards.
#pragma once

#include "platform/preview_printer.h"

namespace zv {

inline constexpr int kPreviewLines = 23;

// Shows the job and returns what the user chose.
PreviewChoice show_print_preview(const PrintJob& job);

// Makes show_print_preview the preview destination's hook (once).
void install_print_preview();

}  // namespace zv
