// Engine key codes: the 16-bit numbers that `last_key`, `alert_key` and the
// field loop work with.
//
//   1-255        the character itself
//   256-290      special keys (below)
//   512 + c      Ctrl with letter c (upper case) and a few punctuation keys
//   1024 + c     Alt with letter c (upper case), digit, minus or =
//   2049-2060    F1-F12; 2561-2572 Ctrl-F1..F12; 3073-3084 Alt-F1..F12;
//   3585-3596    Shift-F1..F12
//
// A translated code of 0 means "no key": the key wait reads the next one.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

inline constexpr uint16_t kKeyEsc = 256;
inline constexpr uint16_t kKeyEnter = 257;
inline constexpr uint16_t kKeyBackspace = 258;
inline constexpr uint16_t kKeyTab = 259;
inline constexpr uint16_t kKeyPrtSc = 260;
inline constexpr uint16_t kKeyHome = 261;
inline constexpr uint16_t kKeyUp = 262;
inline constexpr uint16_t kKeyPgUp = 263;
inline constexpr uint16_t kKeyKpMinus = 264;
inline constexpr uint16_t kKeyLeft = 265;
inline constexpr uint16_t kKeyRight = 266;
inline constexpr uint16_t kKeyKpPlus = 267;
inline constexpr uint16_t kKeyEnd = 268;
inline constexpr uint16_t kKeyDown = 269;
inline constexpr uint16_t kKeyPgDn = 270;
inline constexpr uint16_t kKeyIns = 271;
inline constexpr uint16_t kKeyDel = 272;
inline constexpr uint16_t kKeyShiftEsc = 273;
inline constexpr uint16_t kKeyShiftEnter = 274;
inline constexpr uint16_t kKeyShiftBackspace = 275;
inline constexpr uint16_t kKeyShiftTab = 276;
inline constexpr uint16_t kKeyShiftKpMinus = 277;
inline constexpr uint16_t kKeyShiftKpPlus = 278;
inline constexpr uint16_t kKeyCtrlEsc = 279;
inline constexpr uint16_t kKeyCtrlEnter = 280;
inline constexpr uint16_t kKeyCtrlBackspace = 281;
inline constexpr uint16_t kKeyCtrlPrtSc = 282;
inline constexpr uint16_t kKeyCtrlHome = 283;
inline constexpr uint16_t kKeyCtrlPgUp = 284;
inline constexpr uint16_t kKeyCtrlLeft = 285;
inline constexpr uint16_t kKeyCtrlRight = 286;
inline constexpr uint16_t kKeyCtrlEnd = 287;
inline constexpr uint16_t kKeyCtrlPgDn = 288;
inline constexpr uint16_t kKeyShiftSpace = 289;
inline constexpr uint16_t kKeyCtrlSpace = 290;

inline constexpr uint16_t kKeyCtrlBase = 512;  // + upper-case letter
inline constexpr uint16_t kKeyAltBase = 1024;  // + upper-case letter or digit
inline constexpr uint16_t kKeyFBase = 2048;    // + 1..12
inline constexpr uint16_t kKeyCtrlFBase = 2560;
inline constexpr uint16_t kKeyAltFBase = 3072;
inline constexpr uint16_t kKeyShiftFBase = 3584;

constexpr uint16_t ctrl_key(char letter) {
  return uint16_t(kKeyCtrlBase + uint8_t(letter));
}
constexpr uint16_t alt_key(char letter) {
  return uint16_t(kKeyAltBase + uint8_t(letter));
}
constexpr uint16_t f_key(int n) {
  return uint16_t(kKeyFBase + n);
}
constexpr uint16_t ctrl_f_key(int n) {
  return uint16_t(kKeyCtrlFBase + n);
}
constexpr uint16_t alt_f_key(int n) {
  return uint16_t(kKeyAltFBase + n);
}
constexpr uint16_t shift_f_key(int n) {
  return uint16_t(kKeyShiftFBase + n);
}

inline constexpr uint16_t kKeyCtrlBracket = 603;       // Ctrl-[
inline constexpr uint16_t kKeyCtrlBackslash = 604;     // Ctrl-backslash
inline constexpr uint16_t kKeyCtrlCloseBracket = 605;  // Ctrl-]
inline constexpr uint16_t kKeyCtrl2 = 562;
inline constexpr uint16_t kKeyCtrl6 = 566;
inline constexpr uint16_t kKeyCtrlMinus = 557;
inline constexpr uint16_t kKeyAltMinus = 1069;
inline constexpr uint16_t kKeyAltEquals = 1085;
inline constexpr uint16_t kKeyF1 = 2049;
inline constexpr uint16_t kKeyShiftF1 = 3585;

// The name of a key code: "Ctrl-Enter", "Shift-F1", "Alt-X", "a", "Space",
// "é"; empty for a number that is no key.  Each name is also a key name of
// the headless platform's scripts, typing that key.
std::string key_name(uint16_t code);

}  // namespace zv
