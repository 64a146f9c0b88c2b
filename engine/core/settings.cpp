#include "engine/core/settings.h"

#include "engine/core/command_line.h"
#include "engine/core/number_reader.h"

namespace zv {

namespace {

bool is_yes(char c) {
  return c == 'Y' || c == 'y';
}
bool is_no(char c) {
  return c == 'N' || c == 'n';
}

}  // namespace

Settings& settings() {
  static Settings s;
  return s;
}

uint16_t blank_ticks_for(std::string_view v_slot) {
  if (v_slot.empty()) return kDefaultBlankTicks;
  // The minutes are read as every number text is; the blank time takes the
  // value read up to the first character that is no digit, error or not.
  long minutes = read_number(v_slot).value;
  // A negative number of minutes would wrap into a long blank time; there
  // is no sensible blank time before zero, so it switches the blanker off.
  if (minutes <= 0) return 0;
  if (minutes > 60) return kMaxBlankTicks;
  return uint16_t(minutes * kBlankTicksPerMinute);
}

void apply_settings(Settings& s, const StartupParameters& params) {
  s.slots = params.slots;
  s.parameter_count = params.parameter_count;
  auto first = [&params](char letter) -> int {
    const std::string& slot = params.slot(letter);
    return slot.empty() ? -1 : static_cast<unsigned char>(slot[0]);
  };

  s.screen_blank_time = blank_ticks_for(params.slot('V'));

  if (int c = first('B'); c >= 0) {
    if (is_yes(char(c)))
      s.beep_enabled = true;
    else if (is_no(char(c)) || c == ' ')
      s.beep_enabled = false;
  }
  if (int c = first('E'); c >= 0 && (is_yes(char(c)) || c == ' ')) s.enhanced_keyboard = true;
  if (int c = first('L'); c >= 0) {
    if (is_yes(char(c)))
      s.num_lock_control = true;
    else if (is_no(char(c)) || c == ' ')
      s.num_lock_control = false;
  }
  if (int c = first('S'); c >= 0) s.message_pause = !(is_no(char(c)) || c == ' ');
  if (int c = first('M'); c >= 0) s.math_errors_fatal = is_yes(char(c)) || c == ' ';
  if (int c = first('C'); c >= 0) s.stop_prompt_off = is_yes(char(c)) || c == ' ';
  if (int c = first('F'); c >= 0 && (is_yes(char(c)) || c == ' ')) s.retrace_wait_off = true;
}

}  // namespace zv
