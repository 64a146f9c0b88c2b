// The settings of a run, derived once at start-up from the command line
// (the nine parameter slots X V B E L S M C F) and read-only afterwards.
//
//   slot  setting              slot's first character               empty slot
//   V     screen_blank_time    minutes n read as a number: n <= 60   10920
//                              gives n x 1092 ticks, more gives      (10 min)
//                              65520; 0 (or no digits) blanker off
//   B     beep_enabled         Y/y on; N/n/blank off; else unchanged on
//   E     enhanced_keyboard    Y/y/blank on                          off
//   L     num_lock_control     Y/y on; N/n/blank off; else unchanged on
//   S     message_pause        N/n/blank off; anything else on       on
//   M     math_errors_fatal    Y/y/blank on; anything else off       off
//   C     stop_prompt_off      Y/y/blank on; anything else off       off
//   F     retrace_wait_off     Y/y/blank on                          as the video
//                                                                    set-up chose
//
// There is no multitasker to detect on Linux, so nothing forces beep, Num
// Lock control or the blanker off after the slots are applied.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

struct StartupParameters;

inline constexpr uint16_t kDefaultBlankTicks = 10920;  // 10 minutes
inline constexpr uint16_t kBlankTicksPerMinute = 1092;
inline constexpr uint16_t kMaxBlankTicks = 65520;

struct Settings {
  // Parameter slots in the order of "XVBELSMCF": empty, a single blank, or a
  // text of up to 78 characters.
  std::array<std::string, 9> slots;
  int parameter_count = 0;  // number of the last non-empty slot

  uint16_t screen_blank_time = kDefaultBlankTicks;  // timer ticks; 0: blanker off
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

// Blank time in ticks for a V slot text (an empty slot keeps the default).
uint16_t blank_ticks_for(std::string_view v_slot);

// Applies the parameter slots to `s` in the order V B E L S M C F, over the
// defaults (and the retrace choice of the video set-up) already in `s`.
void apply_settings(Settings& s, const StartupParameters& params);

}  // namespace zv
