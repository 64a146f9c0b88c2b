/*
 * Turns an engine key code into a readable name by testing one code range after another, from
 * plain characters up to the function keys. The tests depend on their order, because each early
 * return narrows the codes that reach the next one.
 */
#include "engine/screen/key_codes.h"

#include "platform/cp437.h"

namespace zv {

namespace {

constexpr const char* kSpecial[] = {
    "Esc",
    "Enter",
    "Backspace",
    "Tab",
    "PrtSc",
    "Home",
    "Up",
    "PgUp",
    "KP-Minus",
    "Left",
    "Right",
    "KP-Plus",
    "End",
    "Down",
    "PgDn",
    "Ins",
    "Del",
    "Shift-Esc",
    "Shift-Enter",
    "Shift-Backspace",
    "Shift-Tab",
    "Shift-KP-Minus",
    "Shift-KP-Plus",
    "Ctrl-Esc",
    "Ctrl-Enter",
    "Ctrl-Backspace",
    "Ctrl-PrtSc",
    "Ctrl-Home",
    "Ctrl-PgUp",
    "Ctrl-Left",
    "Ctrl-Right",
    "Ctrl-End",
    "Ctrl-PgDn",
    "Shift-Space",
    "Ctrl-Space",
};
// Checks the number of names (290 - 256 + 1 = 35) but not their order, which must follow the key
// constants one by one.
static_assert(sizeof(kSpecial) / sizeof(kSpecial[0]) == kKeyCtrlSpace - kKeyEsc + 1);

}  // namespace

std::string key_name(uint16_t code) {
  if (code == 0) return {};
  if (code == ' ') return "Space";
  if (code < 256) return std::string(platform::cp437_to_utf8(uint8_t(code)));
  // Codes below 256 have returned already, so the subtraction cannot go below index 0.
  if (code <= kKeyCtrlSpace) return kSpecial[code - kKeyEsc];
  // Code 577 is 512 + 65 and gives "Ctrl-A".
  if (code >= ctrl_key('A') && code <= ctrl_key('Z'))
    return std::string("Ctrl-") + char(code - kKeyCtrlBase);
  switch (code) {
    case kKeyCtrlBracket:
      return "Ctrl-[";
    case kKeyCtrlBackslash:
      return "Ctrl-\\";
    case kKeyCtrlCloseBracket:
      return "Ctrl-]";
    case kKeyCtrl2:
      return "Ctrl-2";
    case kKeyCtrl6:
      return "Ctrl-6";
    case kKeyCtrlMinus:
      return "Ctrl-Minus";
    case kKeyAltMinus:
      return "Alt-Minus";
    case kKeyAltEquals:
      return "Alt-=";
    default:
      break;
  }
  if ((code >= alt_key('A') && code <= alt_key('Z')) ||
      (code >= alt_key('0') && code <= alt_key('9')))
    return std::string("Alt-") + char(code - kKeyAltBase);
  struct FRange {
    uint16_t base;
    const char* prefix;
  };
  static constexpr FRange kF[] = {{kKeyFBase, "F"},
                                  {kKeyCtrlFBase, "Ctrl-F"},
                                  {kKeyAltFBase, "Alt-F"},
                                  {kKeyShiftFBase, "Shift-F"}};
  // The base itself is no key: 2049 gives "F1", 2060 gives "F12", and 2061 falls through to the
  // empty name.
  for (const auto& f : kF)
    if (code > f.base && code <= f.base + 12) return f.prefix + std::to_string(code - f.base);
  return {};
}

}  // namespace zv
