// The word after a print: a one-line box in the middle of the screen that
// says where the output went and how much of it ("3 pages printed to
// PRINTER.TXT", "Saved DYPRODRP-20270103-141502.pdf").  It is drawn over
// whatever is shown, stays for a moment (kPrintNoticeMs) or until a key is
// pressed (the key is left for the program), and the cells under it are
// put back.  The key bar says the same until the next print, where a 26th
// row shows it.
#pragma once

#include <string>

#include "engine/windows/message_box.h"

namespace zv {

// Shown while a job is handed over (a print command may take a while).
inline constexpr const char* kPrintingText = "Printing...";

// The cells a notice may cover (rows 11 to 13, the whole width).
SavedCells save_print_notice_area();

inline constexpr int kPrintNoticeMs = 1500;
inline constexpr int kPrintNoticeRow = 12;
inline constexpr uint8_t kPrintNoticeColour = 0x70;

// Draws the box (rows 11 to 13, centred) and returns.
void draw_print_notice(const std::string& text);
// Draws it, waits, and puts the screen back.  Nothing for an empty text.
void show_print_notice(const std::string& text);

}  // namespace zv
