// Key names for scripts and tools: "A", "a", "Enter", "Ctrl-Enter",
// "Shift-F1", "Alt-X", "Ctrl-PgUp", "KP-Enter", "Ctrl-Minus", "☺" ...
//
// A name is any number of the prefixes "Shift-", "Ctrl-" and "Alt-"
// followed by a base: a single character (UTF-8; ASCII characters are typed
// on their US keyboard key, other code page 437 characters arrive as
// characters typed with Alt and the keypad), or one of Esc, Enter,
// Backspace, Tab, Space, Minus, F1-F12, Up, Down, Left, Right, Home, End,
// PgUp, PgDn, Ins, Del, KP-Enter, KP-Plus, KP-Minus, KP-Star, KP-Slash,
// KP-0 to KP-9 (Num Lock on), KP-Dot, KP-Center (keypad 5, Num Lock off),
// PrtSc.  The engine's key code names (engine/screen/key_codes.h) are names
// of this form, so each code's name types that code.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace zv::platform {

// The BIOS key for a name; none when the name is unknown or the BIOS has
// no value for that combination.
std::optional<BiosKey> bios_key_by_name(std::string_view name);

}  // namespace zv::platform
