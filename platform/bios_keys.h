// The PC keyboard as the BIOS reports it: which physical key was pressed
// with which of Shift, Ctrl and Alt, turned into the 16-bit BIOS key value
// (scan code << 8 | character) that the enhanced keyboard services deliver.
//
// Both backends produce keys through bios_key(): the terminal decoder once
// it knows the key and its modifiers, the headless backend from key names.
// Cursor keys are the grey keys of the enhanced keyboard (character byte
// 0xE0), keypad keys are the numeric keypad's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace zv::platform {

enum class PcKey : uint8_t {
  Char,  // a character key; the character (code page 437) says which
  Esc,
  Backspace,
  Tab,
  Enter,
  Space,
  F,  // function key; number 1-12
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  KpEnter,
  KpPlus,
  KpMinus,
  KpStar,  // the PrtSc/asterisk key
  KpSlash,
  KpDigit,  // keypad digit with Num Lock on; number 0-9
  KpDot,    // keypad point with Num Lock on
  Kp5,      // keypad 5 with Num Lock off
  PrtSc,    // Shift-PrtSc / Ctrl-PrtSc on the asterisk key
};

// Modifiers held with a key.
struct KeyMods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  uint8_t shift_state() const {
    return uint8_t((shift ? kShiftLeft : 0) | (ctrl ? kShiftCtrl : 0) | (alt ? kShiftAlt : 0));
  }
};

// The PC keyboard, one row per key: the BIOS values it gives alone, with
// Shift, with Ctrl and with Alt (0: the BIOS delivers nothing).  This is the
// one table of BIOS key values: bios_key() reads it from the key to the
// value, the engine's key translation from the value back to the key.
//
//   key           which key; for character keys (PcKey::Char, and Space) the
//   ch, shift_ch  characters typed alone and with Shift
//   number        the function key (1-12) or keypad digit (0-9)
//   plain .. alt  BIOS values (scan code << 8 | character)
//
// The keypad digit and point rows hold the keypad with Num Lock off in the
// plain, Ctrl and Alt columns and what the key types with Num Lock on (as
// with Shift) in the Shift column.  Rows are in the order of the engine's
// translation table, letters first; where two rows give one value, the
// first one's key is the one the value is read back as.
struct PcKeyRow {
  PcKey key;
  uint8_t number = 0;
  uint8_t ch = 0, shift_ch = 0;
  uint16_t plain = 0, shift = 0, ctrl = 0, alt = 0;
};
std::span<const PcKeyRow> pc_keyboard();

// The BIOS value of a key with modifiers; none for combinations the BIOS
// does not deliver (Ctrl with most punctuation, Ctrl and Alt together).
// number: the function key (1-12) or keypad digit; ch: the character of a
// PcKey::Char key (any code page 437 character; 1-31 and 127 are taken as
// the control character of that letter).
std::optional<BiosKey> bios_key(PcKey key, KeyMods mods, uint8_t ch = 0, int number = 0);

// The BIOS value of a typed character (code page 437), with the Shift
// state a US keyboard needs for it.  Characters that no key of a US
// keyboard types arrive with scan code 0, as characters typed with Alt and
// the keypad do.
BiosKey bios_char(uint8_t ch);

// The BIOS's mark for Ctrl-Break in the keyboard buffer.
inline constexpr BiosKey kCtrlBreakMark{0x0000, kShiftCtrl};

}  // namespace zv::platform
