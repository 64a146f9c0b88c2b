/*
 * Checks how a key with its modifiers becomes the 16-bit value and Shift state that a PC BIOS
 * would report. One test runs a table of keys through bios_key, including combinations that must
 * give nothing. The other goes through pc_keyboard(), the table of keys, and makes sure that no
 * row is hidden behind an earlier one.
 */
#include "platform/bios_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace zv::platform {
namespace {

constexpr KeyMods kNone{};
constexpr KeyMods kShift{.shift = true};
constexpr KeyMods kCtrl{.ctrl = true};
constexpr KeyMods kAlt{.alt = true};
constexpr KeyMods kCtrlAlt{.ctrl = true, .alt = true};

// The value and held Shift state of keys as the enhanced services deliver
// them; 0 for "the BIOS delivers nothing".
TEST(BiosKeys, KeysWithModifiersGiveTheirBiosValues) {
  // ch counts only for PcKey::Char, number for the F keys and keypad digits; other rows leave both
  // 0. In value the high byte is the scan code and the low byte the character: 0x1E61 is scan code
  // 0x1E with 'a' (0x61).
  struct Case {
    const char* what;
    PcKey key;
    KeyMods mods;
    uint8_t ch;
    int number;
    uint16_t value;
    uint8_t shift;
  };
  // Different inputs may have to meet in one result: Shift with 'a' and a bare 'A' both give
  // 0x1E41 with Shift held. The same scan code can also differ in its low byte: 0x47E0 for grey
  // Home, 0x4737 for keypad 7.
  const Case cases[] = {
      {"a", PcKey::Char, kNone, 'a', 0, 0x1E61, 0},
      {"Shift-a types A", PcKey::Char, kShift, 'a', 0, 0x1E41, kShiftLeft},
      {"A holds Shift", PcKey::Char, kNone, 'A', 0, 0x1E41, kShiftLeft},
      {"! holds Shift", PcKey::Char, kNone, '!', 0, 0x0221, kShiftLeft},
      {"Ctrl-A", PcKey::Char, kCtrl, 'A', 0, 0x1E01, kShiftCtrl},
      {"control character 1 is Ctrl-A", PcKey::Char, kNone, 0x01, 0, 0x1E01, kShiftCtrl},
      {"control character 0x1E is Ctrl-6", PcKey::Char, kNone, 0x1E, 0, 0x071E, kShiftCtrl},
      {"Ctrl-2", PcKey::Char, kCtrl, '2', 0, 0x0300, kShiftCtrl},
      {"Ctrl-1: nothing", PcKey::Char, kCtrl, '1', 0, 0, 0},
      {"Alt-1", PcKey::Char, kAlt, '1', 0, 0x7800, kShiftAlt},
      {"Alt-=", PcKey::Char, kAlt, '=', 0, 0x8300, kShiftAlt},
      {"Alt-;", PcKey::Char, kAlt, ';', 0, 0x2700, kShiftAlt},
      {"Ctrl-Alt-a: nothing", PcKey::Char, kCtrlAlt, 'a', 0, 0, 0},
      {"DEL character: nothing", PcKey::Char, kNone, 0x7F, 0, 0, 0},
      {"a character beyond ASCII has no scan code", PcKey::Char, kNone, 0x82, 0, 0x0082, 0},
      {"Shift-Tab", PcKey::Tab, kShift, 0, 0, 0x0F00, kShiftLeft},
      {"F11", PcKey::F, kNone, 0, 11, 0x8500, 0},
      {"Shift-F12", PcKey::F, kShift, 0, 12, 0x8800, kShiftLeft},
      {"Alt-F10", PcKey::F, kAlt, 0, 10, 0x7100, kShiftAlt},
      {"F13: nothing", PcKey::F, kNone, 0, 13, 0, 0},
      {"grey Home", PcKey::Home, kNone, 0, 0, 0x47E0, 0},
      {"Ctrl with grey Up", PcKey::Up, kCtrl, 0, 0, 0x8DE0, kShiftCtrl},
      {"Alt with grey Del", PcKey::Del, kAlt, 0, 0, 0xA300, kShiftAlt},
      {"keypad 7, Num Lock on", PcKey::KpDigit, kNone, 0, 7, 0x4737, 0},
      {"keypad point, Num Lock on", PcKey::KpDot, kNone, 0, 0, 0x532E, 0},
      {"Ctrl with keypad 7: nothing", PcKey::KpDigit, kCtrl, 0, 7, 0, 0},
      {"keypad 5, Num Lock off", PcKey::Kp5, kNone, 0, 0, 0x4C00, 0},
      {"Ctrl-keypad 5", PcKey::Kp5, kCtrl, 0, 0, 0x8F00, kShiftCtrl},
      {"keypad Enter", PcKey::KpEnter, kNone, 0, 0, 0xE00D, 0},
      {"Ctrl-PrtSc", PcKey::PrtSc, kCtrl, 0, 0, 0x7200, kShiftCtrl},
      {"Ctrl with keypad star", PcKey::KpStar, kCtrl, 0, 0, 0x9600, kShiftCtrl},
      {"Ctrl-Alt-Esc: nothing", PcKey::Esc, kCtrlAlt, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto k = bios_key(c.key, c.mods, c.ch, c.number);
    // Value 0 means an empty optional, so the row ends here, before k is dereferenced. The
    // character 0x82 is no such case: its scan code is 0, but its value 0x0082 is not.
    if (c.value == 0) {
      EXPECT_FALSE(k.has_value()) << c.what;
      continue;
    }
    // ASSERT, not EXPECT: the lines below dereference k, so a missing key has to end the test.
    ASSERT_TRUE(k.has_value()) << c.what;
    EXPECT_EQ(k->value, c.value) << c.what;
    EXPECT_EQ(k->shift, c.shift) << c.what;
  }
}

// Keys are looked up by their first row: a second row for one key would
// never be read.
TEST(BiosKeys, EachKeyHasOneRow) {
  std::set<std::pair<int, int>> seen;
  for (const auto& r : pc_keyboard()) {
    // Character keys share PcKey::Char and are told apart by ch; other keys by number, so F1 and
    // F2 do not count as duplicates.
    const int which = r.key == PcKey::Char ? r.ch : r.number;
    EXPECT_TRUE(seen.insert({int(r.key), which}).second)
        << "key " << int(r.key) << " number/character " << which;
  }
}

}  // namespace
}  // namespace zv::platform
