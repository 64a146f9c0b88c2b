/*
 * Asks the user whether to end the program or go on, for a stop statement or for Ctrl-Break. Both
 * ways lead to program_stop, which loops until a key it knows is pressed. A flag marks the prompt
 * as up, because the key wait may poll Ctrl-Break meanwhile and must then end the program, not
 * open a second prompt.
 */
#include "engine/windows/stop_prompt.h"

#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/screen/blanker.h"
#include "engine/screen/key_bar.h"
#include "engine/screen/keyboard.h"
#include "engine/windows/message_box.h"
#include "platform/platform.h"

namespace zv {
namespace {

constexpr int kKeyEsc = 256;
constexpr int kKeyEnter = 257;
constexpr int kKeyCtrlEsc = 279;
constexpr int kKeyCtrlEnter = 280;
constexpr int kKeyCtrlQ = 512 + 'Q';

bool g_active = false;
bool g_poll_enabled = true;

bool is_trailing_junk(char c) {
  return c == ' ' || c == '\b' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string stop_message_text(std::string_view message) {
  // The cut comes before the trimming, so leading blanks use up width. "  Disk full \r\n" becomes
  // "Disk full".
  std::string m(message.substr(0, size_t(kStopTextWidth)));
  for (char& c : m)
    if (c == '\0') c = ' ';
  size_t first = m.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  m.erase(0, first);
  while (!m.empty() && is_trailing_junk(m.back())) m.pop_back();
  return m;
}

bool program_stop_active() {
  return g_active;
}

void program_stop(std::string_view message) {
  if (settings().stop_prompt_off) return;
  // A break still pending here would end the program at the prompt's first poll, before the user
  // could answer.
  platform::clear_break();
  std::string text = stop_message_text(message);

  static constexpr KeyBarItem kKeys[] = {{"Esc", "End the program"}, {"Enter", "Go on"}};
  BoxKeyBar bar(kKeys);
  SavedCells under = open_engine_box(kStopTop, kStopLeft, kStopRows, kStopCols, "Program Stop");
  const uint8_t a = error_colour();
  put_text(13, centred_col(kStopTextCol, kStopTextWidth, int(text.size())), text, a);
  put_text(15, centred_col(kStopTextCol, kStopTextWidth, int(kStopPrompt.size())), kStopPrompt, a);

  g_active = true;
  struct Done {
    ~Done() { g_active = false; }
  } done;
  for (;;) {
    platform::platform().flush();
    int key = read_box_key();
    if (key == kKeyEsc || key == kKeyCtrlEsc || key == kKeyCtrlQ) {
      restore_cells(under);
      program_exit(0);
    }
    if (key == kKeyEnter || key == kKeyCtrlEnter) {
      restore_cells(under);
      return;
    }
    beep();  // the error beep
  }
}

void program_stop_statement(std::optional<std::string_view> operand) {
  if (!operand) {
    program_stop("NO REASON GIVEN");
    return;
  }
  // The quotes also keep the operand's outer blanks from being trimmed. 251 characters become 253
  // with them; from 252 on the operand goes unquoted.
  if (operand->size() < 252) {
    std::string quoted = "'";
    quoted.append(*operand).append("'");
    program_stop(quoted);
  } else {
    program_stop(*operand);
  }
}

void set_break_poll_enabled(bool on) {
  g_poll_enabled = on;
}
bool break_poll_enabled() {
  return g_poll_enabled;
}

void poll_ctrl_break() {
  if (!platform::break_pending()) return;
  if (g_active) {
    // A break while the prompt is up ends the program at once.
    platform::clear_break();
    program_exit(0);
  }
  // Returns without clearing the break, so it is acted on once polling is on again. With the
  // prompt turned off by the setting, the break is dropped instead.
  if (!g_poll_enabled) return;
  platform::clear_break();
  if (settings().stop_prompt_off) return;
  // A blanked display would hide the prompt.
  unblank_display();
  program_stop("Ctrl-Break");
}

}  // namespace zv
