/*
 * Checks how a command line tail becomes engine settings. Every test goes through derived(), which
 * parses the tail and applies the result to a Settings value, either the defaults or a prepared
 * base. The tables cover both ways of giving a setting, by letter as in "V=5" and by place in the
 * line. The last two tests check what is kept when a value is not recognised and how empty items
 * are counted.
 */
#include "engine/core/settings.h"

#include <gtest/gtest.h>

#include "engine/core/command_line.h"

namespace zv {
namespace {

// The base is a copy, so the caller's settings stay as they were. If the tail does not parse, the
// failure is recorded and the base comes back unchanged.
Settings derived(const char* tail, Settings base = {}) {
  auto params = read_command_line(tail);
  EXPECT_TRUE(params.has_value()) << tail;
  if (params) apply_settings(base, *params);
  return base;
}

TEST(Settings, NoCommandLineGivesDefaults) {
  Settings s = derived("");
  EXPECT_EQ(s.screen_blank_time, 10920);
  EXPECT_TRUE(s.beep_enabled);
  EXPECT_FALSE(s.enhanced_keyboard);
  EXPECT_TRUE(s.num_lock_control);
  EXPECT_TRUE(s.message_pause);
  EXPECT_FALSE(s.math_errors_fatal);
  EXPECT_FALSE(s.stop_prompt_off);
  EXPECT_FALSE(s.retrace_wait_off);
  EXPECT_EQ(s.parameter_count, 0);
}

TEST(Settings, BlankTime) {
  struct Case {
    const char* tail;
    uint16_t ticks;
  };
  // Each unit is 1092 ticks and the count stops at 60, because 60 * 1092 = 65520 is the last
  // multiple that fits in 16 bits. Digits are read up to the first character that does not belong,
  // so "5X" is 5 and "X5" is 0. The suffixes H and B change the base: 10H is 16 and 11B is 3.
  const Case cases[] = {
      {"", 10920},         {"/V", 0},        {"V=0", 0},
      {"V=X5", 0},         {"V=5X", 5460},   {"V=1", 1092},
      {"V=60", 65520},     {"V=61", 65520},  {"V=99999999999", 65520},
      {"x \"  3\"", 3276}, {"V=10H", 17472}, {"V=11B", 3276},
      {"V=-5", 0},         {"V=+2", 2184},   {"x 7", 7644},
  };
  for (const Case& c : cases) EXPECT_EQ(derived(c.tail).screen_blank_time, c.ticks) << c.tail;
}

TEST(Settings, SwitchSettings) {
  // Each row: command line, then beep, enhanced, num lock, pause, math
  // errors fatal, stop prompt off, retrace wait off.
  struct Case {
    const char* tail;
    bool beep, enhanced, num_lock, pause, math, stop_off, retrace_off;
  };
  // A letter alone, or with nothing after the equals sign, turns B, L and S off but E, M, C and F
  // on.
  const Case cases[] = {
      {"", true, false, true, true, false, false, false},
      {"/BELSMCF", false, true, false, false, true, true, true},
      {"B=y E=y L=y S=y M=y C=y F=y", true, true, true, true, true, true, true},
      {"B=Y E=Y L=Y S=Y M=Y C=Y F=Y", true, true, true, true, true, true, true},
      {"B= E= L= S= M= C= F=", false, true, false, false, true, true, true},
      {"B=N E=N L=n S=n M=n C=N F=n", false, false, false, false, false, false, false},
      // Other first characters: B and L unchanged, S on, M and C off.
      {"B=q L=q S=q M=q C=q", true, false, true, true, false, false, false},
      {"E=q F=q", true, false, true, true, false, false, false},
      // Positional items fill the slots in order: B, E, L, S, M, C, F.
      {"x 5 n y n y y y y", false, true, false, true, true, true, true},
      {"B=yes L=no", true, false, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    Settings s = derived(c.tail);
    EXPECT_EQ(s.beep_enabled, c.beep) << c.tail;
    EXPECT_EQ(s.enhanced_keyboard, c.enhanced) << c.tail;
    EXPECT_EQ(s.num_lock_control, c.num_lock) << c.tail;
    EXPECT_EQ(s.message_pause, c.pause) << c.tail;
    EXPECT_EQ(s.math_errors_fatal, c.math) << c.tail;
    EXPECT_EQ(s.stop_prompt_off, c.stop_off) << c.tail;
    EXPECT_EQ(s.retrace_wait_off, c.retrace_off) << c.tail;
  }
}

TEST(Settings, UnrecognisedLettersKeepWhatWasThere) {
  // The base is the opposite of the defaults, so a value that was kept can be told from one that
  // was reset.
  Settings base;
  base.beep_enabled = false;
  base.num_lock_control = false;
  base.retrace_wait_off = true;
  Settings s = derived("B=q L=q F=n", base);
  EXPECT_FALSE(s.beep_enabled);
  EXPECT_FALSE(s.num_lock_control);
  EXPECT_TRUE(s.retrace_wait_off);
}

TEST(Settings, KeepsSlotsAndParameterCount) {
  // The empty item between the commas keeps its place, so B lands in slot 2 and the count is 3.
  Settings s = derived("A,,B");
  EXPECT_EQ(s.slots[0], "A");
  EXPECT_EQ(s.slots[1], "");
  EXPECT_EQ(s.slots[2], "B");
  EXPECT_EQ(s.parameter_count, 3);
  EXPECT_EQ(s.screen_blank_time, 10920);  // V given by an empty item reads as empty
}

}  // namespace
}  // namespace zv
