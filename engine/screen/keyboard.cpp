#include "engine/screen/keyboard.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/screen/blanker.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/message_box.h"
#include "engine/screen/stop_prompt.h"

namespace zv {

namespace {

using platform::BiosKey;

// --- the translation table ------------------------------------------------
// One row per key of the PC keyboard: its BIOS values alone, with Shift,
// with Ctrl and with Alt, and the engine code of each (0: ignored; a value
// of 0 for "the BIOS delivers nothing").  The table is these rows sorted by
// BIOS value.
struct KeyRow {
  uint16_t plain, plain_code;
  uint16_t shift, shift_code;
  uint16_t ctrl, ctrl_code;
  uint16_t alt, alt_code;
};

constexpr uint16_t C(char c) {
  return uint16_t(uint8_t(c));
}

// Letters: scan code and letter.
struct Letter {
  uint8_t scan;
  char upper;
};
constexpr Letter kLetters[] = {
    {0x10, 'Q'}, {0x11, 'W'}, {0x12, 'E'}, {0x13, 'R'}, {0x14, 'T'}, {0x15, 'Y'}, {0x16, 'U'},
    {0x17, 'I'}, {0x18, 'O'}, {0x19, 'P'}, {0x1E, 'A'}, {0x1F, 'S'}, {0x20, 'D'}, {0x21, 'F'},
    {0x22, 'G'}, {0x23, 'H'}, {0x24, 'J'}, {0x25, 'K'}, {0x26, 'L'}, {0x2C, 'Z'}, {0x2D, 'X'},
    {0x2E, 'C'}, {0x2F, 'V'}, {0x30, 'B'}, {0x31, 'N'}, {0x32, 'M'},
};

constexpr KeyRow kRows[] = {
    // plain            shift             ctrl              alt
    {0x011B, kKeyEsc, 0x011B, kKeyEsc, 0x011B, kKeyEsc, 0x0100, 0},
    {0x0231, C('1'), 0x0221, C('!'), 0, 0, 0x7800, alt_key('1')},
    {0x0332, C('2'), 0x0340, C('@'), 0x0300, kKeyCtrl2, 0x7900, alt_key('2')},
    {0x0433, C('3'), 0x0423, C('#'), 0, 0, 0x7A00, alt_key('3')},
    {0x0534, C('4'), 0x0524, C('$'), 0, 0, 0x7B00, alt_key('4')},
    {0x0635, C('5'), 0x0625, C('%'), 0, 0, 0x7C00, alt_key('5')},
    {0x0736, C('6'), 0x075E, C('^'), 0x071E, kKeyCtrl6, 0x7D00, alt_key('6')},
    {0x0837, C('7'), 0x0826, C('&'), 0, 0, 0x7E00, alt_key('7')},
    {0x0938, C('8'), 0x092A, C('*'), 0, 0, 0x7F00, alt_key('8')},
    {0x0A39, C('9'), 0x0A28, C('('), 0, 0, 0x8000, alt_key('9')},
    {0x0B30, C('0'), 0x0B29, C(')'), 0, 0, 0x8100, alt_key('0')},
    {0x0C2D, C('-'), 0x0C5F, C('_'), 0x0C1F, kKeyCtrlMinus, 0x8200, kKeyAltMinus},
    {0x0D3D, C('='), 0x0D2B, C('+'), 0, 0, 0x8300, kKeyAltEquals},
    {0x0E08, kKeyBackspace, 0x0E08, kKeyBackspace, 0x0E7F, kKeyCtrlBackspace, 0x0E00, 0},
    {0x0F09, kKeyTab, 0x0F00, kKeyShiftTab, 0x9400, 0, 0xA500, 0},
    {0x1A5B, C('['), 0x1A7B, C('{'), 0x1A1B, kKeyCtrlBracket, 0x1A00, 0},
    {0x1B5D, C(']'), 0x1B7D, C('}'), 0x1B1D, kKeyCtrlCloseBracket, 0x1B00, 0},
    {0x1C0D, kKeyEnter, 0x1C0D, kKeyEnter, 0x1C0A, kKeyCtrlEnter, 0x1C00, 0},
    {0x273B, C(';'), 0x273A, C(':'), 0, 0, 0x2700, 0},
    {0x2827, C('\''), 0x2822, C('"'), 0, 0, 0x2800, 0},
    {0x2960, C('`'), 0x297E, C('~'), 0, 0, 0x2900, 0},
    {0x2B5C, C('\\'), 0x2B7C, C('|'), 0x2B1C, kKeyCtrlBackslash, 0x2B00, 0},
    {0x332C, C(','), 0x333C, C('<'), 0, 0, 0x3300, 0},
    {0x342E, C('.'), 0x343E, C('>'), 0, 0, 0x3400, 0},
    {0x352F, C('/'), 0x353F, C('?'), 0, 0, 0x3500, 0},
    {0x372A, kKeyPrtSc, 0x372A, kKeyPrtSc, 0x7200, kKeyCtrlPrtSc, 0x3700, 0},
    {0x3920, C(' '), 0x3920, C(' '), 0x3920, C(' '), 0x3920, C(' ')},
    // keypad, Num Lock off (and the grey keys' keypad twins)
    {0x4700, kKeyHome, 0x4737, C('7'), 0x7700, kKeyCtrlHome, 0, 0},
    {0x4800, kKeyUp, 0x4838, C('8'), 0x8D00, 0, 0, 0},
    {0x4900, kKeyPgUp, 0x4939, C('9'), 0x8400, kKeyCtrlPgUp, 0, 0},
    {0x4A2D, kKeyKpMinus, 0x4A2D, kKeyKpMinus, 0x8E00, 0, 0x4A00, 0},
    {0x4B00, kKeyLeft, 0x4B34, C('4'), 0x7300, kKeyCtrlLeft, 0, 0},
    {0x4C00, 0, 0x4C35, C('5'), 0x8F00, 0, 0, 0},
    {0x4D00, kKeyRight, 0x4D36, C('6'), 0x7400, kKeyCtrlRight, 0, 0},
    {0x4E2B, kKeyKpPlus, 0x4E2B, kKeyKpPlus, 0x9000, 0, 0x4E00, 0},
    {0x4F00, kKeyEnd, 0x4F31, C('1'), 0x7500, kKeyCtrlEnd, 0, 0},
    {0x5000, kKeyDown, 0x5032, C('2'), 0x9100, 0, 0, 0},
    {0x5100, kKeyPgDn, 0x5133, C('3'), 0x7600, kKeyCtrlPgDn, 0, 0},
    {0x5200, kKeyIns, 0x5230, C('0'), 0x9200, 0, 0, 0},
    {0x5300, kKeyDel, 0x532E, C('.'), 0x9300, 0, 0, 0},
    // grey keys of the enhanced keyboard
    {0x47E0, kKeyHome, 0x47E0, kKeyHome, 0x77E0, kKeyCtrlHome, 0x9700, 0},
    {0x48E0, kKeyUp, 0x48E0, kKeyUp, 0x8DE0, 0, 0x9800, 0},
    {0x49E0, kKeyPgUp, 0x49E0, kKeyPgUp, 0x84E0, kKeyCtrlPgUp, 0x9900, 0},
    {0x4BE0, kKeyLeft, 0x4BE0, kKeyLeft, 0x73E0, kKeyCtrlLeft, 0x9B00, 0},
    {0x4DE0, kKeyRight, 0x4DE0, kKeyRight, 0x74E0, kKeyCtrlRight, 0x9D00, 0},
    {0x4FE0, kKeyEnd, 0x4FE0, kKeyEnd, 0x75E0, kKeyCtrlEnd, 0x9F00, 0},
    {0x50E0, kKeyDown, 0x50E0, kKeyDown, 0x91E0, 0, 0xA000, 0},
    {0x51E0, kKeyPgDn, 0x51E0, kKeyPgDn, 0x76E0, kKeyCtrlPgDn, 0xA100, 0},
    {0x52E0, kKeyIns, 0x52E0, kKeyIns, 0x92E0, 0, 0xA200, 0},
    {0x53E0, kKeyDel, 0x53E0, kKeyDel, 0x93E0, 0, 0xA300, 0},
    {0xE00D, kKeyEnter, 0xE00D, kKeyEnter, 0xE00A, kKeyCtrlEnter, 0xA600, 0},
    {0xE02F, C('/'), 0xE02F, C('/'), 0x9500, 0, 0xA400, 0},
    {0x372A, kKeyPrtSc, 0x372A, kKeyPrtSc, 0x9600, 0, 0x3700, 0},
};

std::vector<KeyTranslation> build_table() {
  std::vector<KeyTranslation> t;
  auto add = [&](uint16_t bios, uint16_t code) {
    if (bios == 0) return;
    for (const auto& e : t)
      if (e.bios == bios) return;  // first row wins
    t.push_back({bios, code});
  };
  for (const auto& l : kLetters) {
    const uint16_t s = uint16_t(l.scan << 8);
    const uint8_t up = uint8_t(l.upper);
    add(uint16_t(s | (up + 32)), uint16_t(up + 32));
    add(uint16_t(s | up), up);
    add(uint16_t(s | (up - 0x40)), ctrl_key(l.upper));
    add(s, alt_key(l.upper));
  }
  for (const auto& r : kRows) {
    add(r.plain, r.plain_code);
    add(r.shift, r.shift_code);
    add(r.ctrl, r.ctrl_code);
    add(r.alt, r.alt_code);
  }
  // Function keys F1-F10 and F11-F12, alone and with Shift, Ctrl and Alt.
  for (int n = 1; n <= 12; ++n) {
    const bool low = n <= 10;
    const int i = low ? n - 1 : n - 11;
    add(uint16_t(((low ? 0x3B : 0x85) + i) << 8), f_key(n));
    add(uint16_t(((low ? 0x54 : 0x87) + i) << 8), shift_f_key(n));
    add(uint16_t(((low ? 0x5E : 0x89) + i) << 8), ctrl_f_key(n));
    add(uint16_t(((low ? 0x68 : 0x8B) + i) << 8), alt_f_key(n));
  }
  std::sort(t.begin(), t.end(),
            [](const KeyTranslation& a, const KeyTranslation& b) { return a.bios < b.bios; });
  return t;
}

const std::vector<KeyTranslation>& table() {
  static const std::vector<KeyTranslation> t = build_table();
  return t;
}

// --- keyboard state ---------------------------------------------------------
struct AlertRange {
  uint16_t low = 0, high = 0;
};
struct Redefinition {
  uint16_t from = 0, to = 0;
};

struct KeyboardState {
  uint16_t last_key = 0;
  bool alerted = false;
  bool insert = false;
  std::array<AlertRange, kAlertSlots> alerts{};
  std::array<Redefinition, kRedefinitionSlots> redefinitions{};
  FunctionKeyHook function_key;
  HelpKeyHook help_key;
  std::function<void()> break_poll;
};

KeyboardState& kb() {
  static KeyboardState s;
  return s;
}

bool exactly(uint8_t shift, uint8_t want) {
  const uint8_t held =
      shift & (platform::kShiftEither | platform::kShiftCtrl | platform::kShiftAlt);
  if (want == platform::kShiftEither) return held != 0 && (held & ~platform::kShiftEither) == 0;
  return held == want;
}

void run_break_poll() {
  if (kb().break_poll)
    kb().break_poll();
  else
    poll_ctrl_break();
}

// How long one round of the wait may last: until the blanker is due, at most
// a second so that nothing waits on a clock that jumped.
int wait_slice(uint64_t now) {
  int64_t blank = ms_until_blank(now);
  if (blank < 0 || blank > 1000) return 1000;
  return int(blank);
}

}  // namespace

std::span<const KeyTranslation> translation_table() {
  return table();
}

uint16_t translate_key(BiosKey key) {
  const uint8_t scan = key.scan();
  const uint8_t ch = key.ch();
  const bool keypad_enter = scan == 0xE0 && (ch == 0x0D || ch == 0x0A);
  // Step 1: the Shift and Ctrl codes of the keys whose BIOS values do not
  // tell them apart.
  if (exactly(key.shift, platform::kShiftEither)) {
    if (keypad_enter) return kKeyShiftEnter;
    switch (scan) {
      case 0x01:
        return kKeyShiftEsc;
      case 0x0E:
        return kKeyShiftBackspace;
      case 0x1C:
        return kKeyShiftEnter;
      case 0x39:
        return kKeyShiftSpace;
      case 0x4A:
        return kKeyShiftKpMinus;
      case 0x4E:
        return kKeyShiftKpPlus;
      default:
        break;
    }
  } else if (exactly(key.shift, platform::kShiftCtrl)) {
    if (scan == 0x01) return kKeyCtrlEsc;
    if (scan == 0x39) return kKeyCtrlSpace;
  }
  // Step 2: characters typed with Alt and the keypad.
  if (scan == 0) return ch;
  // Step 3: the table.
  const auto& t = table();
  auto it = std::lower_bound(t.begin(), t.end(), key.value,
                             [](const KeyTranslation& e, uint16_t v) { return e.bios < v; });
  if (it != t.end() && it->bios == key.value) return it->code;
  // Step 4: a miss.
  if (key.shift & (platform::kShiftCtrl | platform::kShiftAlt)) {
    for (const auto& e : t)
      if ((e.code & 0x200) && uint8_t(e.bios) == ch) return e.code;
  }
  return ch;
}

std::optional<BiosKey> standard_service_key(BiosKey key) {
  const uint8_t scan = key.scan();
  const uint8_t ch = key.ch();
  if (scan == 0xE0) {
    // keypad Enter and keypad slash
    if (ch == 0x0D || ch == 0x0A) return BiosKey{uint16_t(0x1C00 | ch), key.shift};
    if (ch == '/') return BiosKey{uint16_t(0x3500 | ch), key.shift};
    return std::nullopt;
  }
  if (ch == 0xE0 && scan != 0) key.value = uint16_t(scan << 8);  // grey key: its keypad twin
  // Values that only the enhanced services deliver: F11, F12, Ctrl and Alt
  // with the grey keys and the keypad, Alt with Esc, Backspace, Enter and
  // punctuation, keypad 5.
  if (scan >= 0x85) return std::nullopt;
  if (ch == 0 && scan != 0) {
    switch (scan) {
      case 0x01:
      case 0x0E:
      case 0x1C:
      case 0x1A:
      case 0x1B:
      case 0x27:
      case 0x28:
      case 0x29:
      case 0x2B:
      case 0x33:
      case 0x34:
      case 0x35:
      case 0x37:
      case 0x4A:
      case 0x4E:
      case 0x4C:
        return std::nullopt;
      default:
        break;
    }
  }
  return key;
}

// --- the key wait -------------------------------------------------------------

namespace {

IdleCheck& idle_check() {
  static IdleCheck check;
  return check;
}

// Nested waits (a help window opened from inside a wait) ask no idle check.
int& wait_depth() {
  static int depth = 0;
  return depth;
}

}  // namespace

void set_idle_check(IdleCheck check) {
  idle_check() = std::move(check);
}

uint16_t wait_key() {
  auto& p = platform::platform();
  reset_idle(p.now_ms());
  struct Depth {
    Depth() { ++wait_depth(); }
    ~Depth() { --wait_depth(); }
  } depth;
  uint64_t next_check = p.now_ms() + 1000;
  for (;;) {
    if (wait_depth() == 1 && idle_check() && p.now_ms() >= next_check) {
      next_check = p.now_ms() + 1000;
      if (const uint16_t code = idle_check()()) {
        kb().last_key = code;
        return code;
      }
    }
    // The request stays noted, so that a key wait during the exit routines
    // (pending messages) ends at once as well instead of waiting for a key.
    if (platform::terminate_requested()) program_exit(255);
    if (platform::break_pending()) run_break_poll();
    if (display_blanked() == false) blank_if_idle(p.now_ms());
    std::optional<BiosKey> k = p.read_key(wait_slice(p.now_ms()));
    if (!k) continue;
    reset_idle(p.now_ms());
    if (unblank_display()) continue;  // the key that wakes the display is discarded
    if (!settings().enhanced_keyboard) {
      k = standard_service_key(*k);
      if (!k) continue;
    }
    uint16_t code = translate_key(*k);
    if (code == 0) continue;
    if (code >= kKeyF1 && kb().function_key && kb().function_key(code) == 0) continue;
    if ((code == kKeyF1 || code == kKeyShiftF1) && kb().help_key && kb().help_key(code)) continue;
    kb().last_key = code;
    for (const auto& r : kb().redefinitions) {
      if (r.from != 0 && r.from == code) {
        code = r.to;
        kb().last_key = code;
        break;
      }
    }
    return code;
  }
}

uint16_t last_key() {
  return kb().last_key;
}
void set_last_key(uint16_t code) {
  kb().last_key = code;
}

uint16_t key_waiting() {
  auto& p = platform::platform();
  for (;;) {
    std::optional<BiosKey> k = p.peek_key();
    if (!k) return 0;
    std::optional<BiosKey> seen = *k;
    if (!settings().enhanced_keyboard) seen = standard_service_key(*k);
    const uint16_t code = seen ? translate_key(*seen) : 0;
    if (code != 0 && k->value != 0) return code;
    p.read_key(0);  // an ignored key or the Ctrl-Break mark
    return 0;
  }
}

// --- alert ranges ---------------------------------------------------------------

void alert_key(std::optional<int> a, std::optional<int> b) {
  auto& slots = kb().alerts;
  if (!a && !b) {
    slots.fill(AlertRange{});
    return;
  }
  int lo = a ? *a : *b;
  int hi = b ? *b : lo;
  if (lo > hi) std::swap(lo, hi);
  for (auto& s : slots) {
    if (s.low == 0) {
      s.low = uint16_t(lo);
      s.high = uint16_t(hi);
      return;
    }
  }
}

bool key_alerted(uint16_t code) {
  for (const auto& s : kb().alerts)
    if (s.low != 0 && code >= s.low && code <= s.high) return true;
  return false;
}

bool alerted_flag() {
  return kb().alerted;
}
void set_alerted_flag(bool on) {
  kb().alerted = on;
}
bool insert_mode() {
  return kb().insert;
}
void set_insert_mode(bool on) {
  kb().insert = on;
}

bool redefine_key(uint16_t from, uint16_t to) {
  for (auto& r : kb().redefinitions) {
    if (r.from == from) {
      r.to = to;
      return true;
    }
  }
  for (auto& r : kb().redefinitions) {
    if (r.from == 0) {
      r = {from, to};
      return true;
    }
  }
  return false;
}

void clear_key_redefinitions() {
  kb().redefinitions.fill(Redefinition{});
}

void set_function_key_hook(FunctionKeyHook hook) {
  kb().function_key = std::move(hook);
}
const FunctionKeyHook& function_key_hook() {
  return kb().function_key;
}
void set_help_key_hook(HelpKeyHook hook) {
  kb().help_key = std::move(hook);
}
void set_break_poll(std::function<void()> poll) {
  kb().break_poll = std::move(poll);
}

// --- the speaker ----------------------------------------------------------------

void beep(std::optional<int> frequency, std::optional<int> duration) {
  const int hz = frequency.value_or(150);
  const int hundredths = duration.value_or(16);
  auto& p = platform::platform();
  if (hz < 0) {
    settings().beep_enabled = hundredths != 0;
    return;
  }
  const int ms = hundredths > 0 ? hundredths * 10 : 0;
  if (hz < 100) {
    p.pause(ms);
    return;
  }
  if (!settings().beep_enabled) return;
  p.tone(hz, ms);
}

void install_keyboard() {
  reset_keyboard();
  set_box_key_reader([] { return int(wait_key()); });
}

void push_key_codes(platform::HeadlessPlatform& hp, std::initializer_list<uint16_t> codes) {
  for (uint16_t c : codes) {
    const std::string name = key_name(c);
    if (name.empty()) throw std::invalid_argument("no key has code " + std::to_string(c));
    hp.push_key(name);
  }
}

void reset_keyboard() {
  KeyboardState& s = kb();
  s = KeyboardState{};
  reset_idle(platform::platform().now_ms());
}

}  // namespace zv
