// The settings of a run, derived once at start-up from the command line
// (the nine parameter slots X V B E L S M C F) and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zv {

struct Settings {
  // Parameter slots in the order of "XVBELSMCF": empty, a single blank, or a
  // text of up to 78 characters.
  std::array<std::string, 9> slots;
  int parameter_count = 0;  // number of the last non-empty slot

  uint16_t screen_blank_time = 10920;  // timer ticks; 0: blanker off
  bool beep_enabled = true;
  bool enhanced_keyboard = false;
  bool num_lock_control = true;
  bool message_pause = true;
  bool math_errors_fatal = false;
  bool stop_prompt_off = false;
  bool retrace_wait_off = false;  // F given: the video retrace wait is switched off
};

// The settings of this run.  Written by start-up only (and by tests).
Settings& settings();

}  // namespace zv
