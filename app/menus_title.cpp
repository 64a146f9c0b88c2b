// TITLE: the title screen.  It sets the working dates to today (SALE_DATE,
// offered to a new sale, and REPORT_DATE, the day a daily report prints) and
// waits on a one-character pause field; Enter there (or Ctrl-Enter) ends it
// with ACTION 0, Esc and Ctrl-Esc end it as well.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "app/procedures.h"
#include "app/screen_procedure.h"
#include "engine/core/arithmetic.h"
#include "engine/core/date.h"
#include "engine/core/picture.h"
#include "engine/fields/accept.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen_builder.h"
#include "engine/screen/screen_statements.h"
#include "zv_version.h"

namespace zv::app {

namespace {

constexpr uint8_t kHeight = 23;
constexpr uint8_t kWidth = 78;
constexpr uint8_t kColour = 0x1E;

// The product title in block characters, three rows high: full blocks
// (F), upper halves (U) and lower halves (L).  Each row starts at column 24.
constexpr std::array<std::string_view, 3> kBanner = {
    "UUF FUU F   F F LUL FL F UFU FUF FUL",
    "LU  FU  F   F F FLF F UF  F  F F FUL",
    "FLL FLL FLL  U  F F F  F  F  FLF F F",
};
constexpr uint8_t kBannerRow = 3;
constexpr uint8_t kBannerCol = 24;

// The notice block on rows 8 to 18: the version and the authors centred,
// then the keys a newcomer needs first and a word on the data files as one
// left-aligned paragraph, centred as a block.  (A terminal of 26 rows or more
// also names the keys of each screen on its last row.)
constexpr std::string_view kAuthors = "Written by the Zelvantor development team";
constexpr std::array<std::string_view, 8> kParagraph = {
    "Arrows and Enter choose from a menu, Esc goes back, F1 gives help.",
    "In a list Ins adds a record, Enter changes it, Del deletes it and typing",
    "finds it. In a form Enter goes to the next field, Ctrl-Enter (or Ctrl-J)",
    "saves the record from any field and Ctrl-] leaves without saving.",
    "In a number field Ins switches to calculator entry; \".\" starts decimals.",
    "",
    "The data files are kept in the folder the program is started from.",
    "Keep copies of them in a safe place.",
};
constexpr uint8_t kNoticeRow = 8;

constexpr std::string_view kPrompt = "Press ENTER to continue...";
constexpr uint8_t kPromptRow = 21;
constexpr uint8_t kPromptCol = 27;
constexpr uint8_t kPauseCol = 53;

std::string banner_row(std::string_view pattern) {
  std::string row;
  for (char c : pattern) row += c == 'F' ? '\xDB' : c == 'U' ? '\xDF' : c == 'L' ? '\xDC' : ' ';
  return row;
}

struct TitleOperands {
  Operand screen = kOmitted;
};

TitleOperands& title_operands() {
  static TitleOperands ops;
  return ops;
}

}  // namespace

void declare_TITLE(DeclBuilder& local) {
  const Operand one_char = local.picture(compile_picture("@S1"), "PAUSE_PICTURE");
  const Operand help = local.string_const("TITLE");
  ScreenBuilder s(local, {.height = kHeight, .width = kWidth, .colour = kColour, .help = help});
  add_frame(s, {.line = FrameLine::kDouble,
                .colour = 0x10,
                .width = kWidth,
                .height = kHeight,
                .join_row = 0});
  s.paint(kBannerRow, kBannerCol - 1, uint8_t(kBanner.size()), 1, 0x9E);
  for (size_t r = 0; r < kBanner.size(); ++r)
    s.text(uint8_t(kBannerRow + r), kBannerCol, banner_row(kBanner[r]), kColour);
  s.text(6, 29, "SALES KESTOVAN PROGRAM", kColour);
  auto centred = [](std::string_view line) { return uint8_t((kWidth - line.size()) / 2 + 1); };
  const std::string version = "Version " + std::string(kVersion);
  s.text(kNoticeRow, centred(version), version, kColour);
  s.text(kNoticeRow + 1, centred(kAuthors), kAuthors, kColour);
  size_t widest = 0;
  for (std::string_view line : kParagraph) widest = std::max(widest, line.size());
  const uint8_t col = centred(std::string(widest, ' '));
  for (size_t r = 0; r < kParagraph.size(); ++r)
    if (!kParagraph[r].empty()) s.text(uint8_t(kNoticeRow + 3 + r), col, kParagraph[r], kColour);
  s.text(kPromptRow, kPromptCol, kPrompt, kColour);
  s.entry_field({.row = kPromptRow, .col = kPauseCol, .colour = kColour});
  s.entry_field({.row = kPromptRow,
                 .col = kPauseCol,
                 .colour = kColour,
                 .highlight = kColour,
                 .picture = one_char,
                 .variable = global_var("PAUSE")});
  s.entry_field({.row = kPromptRow, .col = kPauseCol + 1, .colour = kColour});
  title_operands().screen = s.finish();
}

void TITLE() {
  open_procedure_screen(title_operands().screen);
  today();
  assign(kLongTop, global_var("SALE_DATE"));
  assign(global_var("SALE_DATE"), global_var("REPORT_DATE"));
  display_fields();
  ScreenLoop loop{.keys = ScreenKeys::kTitle, .action = [](int field) {
                    if (field == 1)
                      return last_key() == kKeyEsc ? FieldAction::kReturn : FieldAction::kGoOn;
                    if (field == 3) {
                      assign_constant(kActionDone, global_var("ACTION"));
                      return FieldAction::kReturn;
                    }
                    return FieldAction::kGoOn;
                  }};
  run_screen_loop(loop);
  RETURN();
}

}  // namespace zv::app
