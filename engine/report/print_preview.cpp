/*
 * Shows a print job page by page over the whole screen and returns the user's choice of what
 * becomes of it. The job is laid out into pages once, before the first drawing; after that a loop
 * draws the view, reads a key, and changes the page or the top line until a key makes a choice.
 * The screen's cells and the display state are saved before the loop and put back after it, so the
 * loop must not be left by an early return.
 */
#include "engine/report/print_preview.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/screen/key_bar.h"
#include "engine/screen/key_codes.h"
#include "engine/windows/message_box.h"
#include "platform/platform.h"
#include "platform/print_pages.h"

namespace zv {
namespace {

constexpr uint8_t kBarColour = 0x70;
constexpr uint8_t kPageColour = 0x07;
constexpr int kSheetLines = 66;
constexpr std::string_view kKeys =
    " P Print  S Save PDF  Esc Discard   \x18\x19 Scroll  PgUp PgDn Page  Home End";

// Cuts as well as pads: text longer than the width loses its end, so a row written through this is
// exactly that wide.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

struct View {
  const std::vector<PrintedPage>& pages;
  const std::string& name;
  size_t page = 0;
  int top = 0;  // the sheet's line shown on row 2

  int last_top() const { return std::max(0, kSheetLines - kPreviewLines); }

  void draw() const {
    const std::string count =
        "Page " + std::to_string(page + 1) + " of " + std::to_string(pages.size()) + " ";
    std::string title = padded(" Preview " + name, size_t(platform::kCols) - count.size()) + count;
    put_text(1, 1, title, kBarColour);
    for (int row = 0; row < kPreviewLines; ++row) {
      std::string line;
      const size_t at = size_t(top + row);
      // Where the page has no such line the row stays empty and is padded to blanks, which wipes
      // what was drawn there before.
      if (page < pages.size() && at < pages[page].lines.size()) line = pages[page].lines[at];
      put_text(row + 2, 1, padded(line, size_t(platform::kCols)), kPageColour);
    }
    put_text(platform::kRows, 1, padded(std::string(kKeys), size_t(platform::kCols)), kBarColour);
    platform::platform().flush();
  }
};

}  // namespace

PreviewChoice show_print_preview(const PrintJob& job) {
  const std::vector<PrintedPage> pages =
      lay_out_pages(job.sent, job.glyphs, sheet_lines_for(job.info.form_lines, kSheetLines));
  platform::Platform& p = platform::platform();
  SavedCells saved = save_cells(1, 1, platform::kRows, platform::kCols);
  const bool display_was_on = p.display_enabled();
  p.set_display_enabled(true);
  static constexpr KeyBarItem kBar[] = {
      {"P", "Print"}, {"S", "Save PDF"}, {"Esc", "Discard"}, {"PgUp/PgDn", "Page"}};
  BoxKeyBar bar(kBar);

  // The name is a temporary bound to a reference member; the braces keep it alive as long as v,
  // which parentheses would not do.
  View v{pages, job.info.name.empty() ? std::string("PRINT") : job.info.name};
  std::optional<PreviewChoice> choice;
  while (!choice) {
    v.draw();
    const int key = read_box_key();
    // size() is unsigned, so for a job without pages size() - 1 would wrap to a huge page number.
    const size_t last = pages.empty() ? 0 : pages.size() - 1;
    switch (key) {
      case kKeyUp:
        v.top = std::max(0, v.top - 1);
        break;
      case kKeyDown:
        v.top = std::min(v.last_top(), v.top + 1);
        break;
      case kKeyPgUp:
        if (v.page > 0) --v.page;
        v.top = 0;
        break;
      case kKeyPgDn:
        if (v.page < last) ++v.page;
        v.top = 0;
        break;
      case kKeyHome:
        v.page = 0;
        v.top = 0;
        break;
      case kKeyEnd:
        v.page = last;
        v.top = 0;
        break;
      case kKeyEsc:
        choice = PreviewChoice::kDiscard;
        break;
      case 'P':
      case 'p':
        choice = PreviewChoice::kPrint;
        break;
      case 'S':
      case 's':
        choice = PreviewChoice::kSavePdf;
        break;
      default:
        break;
    }
  }
  restore_cells(saved);
  p.set_display_enabled(display_was_on);
  p.flush();
  return *choice;
}

void install_print_preview() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  set_preview_hook(show_print_preview);
}

}  // namespace zv
