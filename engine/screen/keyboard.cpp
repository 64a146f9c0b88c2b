#include "engine/screen/keyboard.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/screen/blanker.h"
#include "engine/screen/key_codes.h"
#include "platform/bios_keys.h"

namespace zv {

namespace {

using platform::BiosKey;
using platform::PcKey;

// --- the translation table ------------------------------------------------
// The BIOS values are the platform's table of the PC keyboard
// (platform::pc_keyboard()); here is the engine code of each of its columns
// (0: ignored).  The translation table is every value with its code, sorted
// by BIOS value; where two keys give one value, the first key's code wins.
struct ColumnCodes {
  uint16_t plain = 0, shift = 0, ctrl = 0, alt = 0;
};

// Keys other than the character and function keys.
struct SpecialCodes {
  PcKey key;
  uint8_t number = 0;  // keypad digit
  ColumnCodes codes;
};

// The step through uint8_t keeps a character above 127 from turning into a large code where char
// is signed.
constexpr uint16_t C(char c) {
  return uint16_t(uint8_t(c));
}

constexpr SpecialCodes kSpecialCodes[] = {
    {.key = PcKey::Esc, .codes = {.plain = kKeyEsc, .shift = kKeyEsc, .ctrl = kKeyEsc}},
    {.key = PcKey::Backspace,
     .codes = {.plain = kKeyBackspace, .shift = kKeyBackspace, .ctrl = kKeyCtrlBackspace}},
    {.key = PcKey::Tab, .codes = {.plain = kKeyTab, .shift = kKeyShiftTab}},
    {.key = PcKey::Enter, .codes = {.plain = kKeyEnter, .shift = kKeyEnter, .ctrl = kKeyCtrlEnter}},
    {.key = PcKey::Space,
     .codes = {.plain = C(' '), .shift = C(' '), .ctrl = C(' '), .alt = C(' ')}},
    {.key = PcKey::PrtSc,
     .codes = {.plain = kKeyPrtSc, .shift = kKeyPrtSc, .ctrl = kKeyCtrlPrtSc, .alt = kKeyPrtSc}},
    // keypad, Num Lock off (the Shift column types the digit)
    {.key = PcKey::KpDigit,
     .number = 7,
     .codes = {.plain = kKeyHome, .shift = C('7'), .ctrl = kKeyCtrlHome}},
    {.key = PcKey::KpDigit, .number = 8, .codes = {.plain = kKeyUp, .shift = C('8')}},
    {.key = PcKey::KpDigit,
     .number = 9,
     .codes = {.plain = kKeyPgUp, .shift = C('9'), .ctrl = kKeyCtrlPgUp}},
    {.key = PcKey::KpDigit,
     .number = 4,
     .codes = {.plain = kKeyLeft, .shift = C('4'), .ctrl = kKeyCtrlLeft}},
    {.key = PcKey::KpDigit, .number = 5, .codes = {.shift = C('5')}},
    {.key = PcKey::KpDigit,
     .number = 6,
     .codes = {.plain = kKeyRight, .shift = C('6'), .ctrl = kKeyCtrlRight}},
    {.key = PcKey::KpDigit,
     .number = 1,
     .codes = {.plain = kKeyEnd, .shift = C('1'), .ctrl = kKeyCtrlEnd}},
    {.key = PcKey::KpDigit, .number = 2, .codes = {.plain = kKeyDown, .shift = C('2')}},
    {.key = PcKey::KpDigit,
     .number = 3,
     .codes = {.plain = kKeyPgDn, .shift = C('3'), .ctrl = kKeyCtrlPgDn}},
    {.key = PcKey::KpDigit, .number = 0, .codes = {.plain = kKeyIns, .shift = C('0')}},
    {.key = PcKey::KpDot, .codes = {.plain = kKeyDel, .shift = C('.')}},
    {.key = PcKey::KpMinus, .codes = {.plain = kKeyKpMinus, .shift = kKeyKpMinus}},
    {.key = PcKey::KpPlus, .codes = {.plain = kKeyKpPlus, .shift = kKeyKpPlus}},
    {.key = PcKey::KpEnter,
     .codes = {.plain = kKeyEnter, .shift = kKeyEnter, .ctrl = kKeyCtrlEnter}},
    {.key = PcKey::KpSlash, .codes = {.plain = C('/'), .shift = C('/')}},
    {.key = PcKey::KpStar, .codes = {.plain = kKeyPrtSc, .shift = kKeyPrtSc}},
    // grey keys
    {.key = PcKey::Home, .codes = {.plain = kKeyHome, .shift = kKeyHome, .ctrl = kKeyCtrlHome}},
    {.key = PcKey::Up, .codes = {.plain = kKeyUp, .shift = kKeyUp}},
    {.key = PcKey::PgUp, .codes = {.plain = kKeyPgUp, .shift = kKeyPgUp, .ctrl = kKeyCtrlPgUp}},
    {.key = PcKey::Left, .codes = {.plain = kKeyLeft, .shift = kKeyLeft, .ctrl = kKeyCtrlLeft}},
    {.key = PcKey::Right, .codes = {.plain = kKeyRight, .shift = kKeyRight, .ctrl = kKeyCtrlRight}},
    {.key = PcKey::End, .codes = {.plain = kKeyEnd, .shift = kKeyEnd, .ctrl = kKeyCtrlEnd}},
    {.key = PcKey::Down, .codes = {.plain = kKeyDown, .shift = kKeyDown}},
    {.key = PcKey::PgDn, .codes = {.plain = kKeyPgDn, .shift = kKeyPgDn, .ctrl = kKeyCtrlPgDn}},
    {.key = PcKey::Ins, .codes = {.plain = kKeyIns, .shift = kKeyIns}},
    {.key = PcKey::Del, .codes = {.plain = kKeyDel, .shift = kKeyDel}},
};

// Ctrl and Alt with the punctuation and digit keys that have a code of
// their own.
struct PunctuationCodes {
  char ch;
  uint16_t ctrl = 0, alt = 0;
};
constexpr PunctuationCodes kPunctuationCodes[] = {
    {.ch = '2', .ctrl = kKeyCtrl2},
    {.ch = '6', .ctrl = kKeyCtrl6},
    {.ch = '-', .ctrl = kKeyCtrlMinus, .alt = kKeyAltMinus},
    {.ch = '=', .alt = kKeyAltEquals},
    {.ch = '[', .ctrl = kKeyCtrlBracket},
    {.ch = ']', .ctrl = kKeyCtrlCloseBracket},
    {.ch = '\\', .ctrl = kKeyCtrlBackslash},
};

ColumnCodes codes_of(const platform::PcKeyRow& r) {
  if (r.key == PcKey::Char) {
    const char up = char(r.shift_ch);
    if (up >= 'A' && up <= 'Z') return {r.ch, r.shift_ch, ctrl_key(up), alt_key(up)};
    ColumnCodes c{.plain = r.ch, .shift = r.shift_ch};
    if (r.ch >= '0' && r.ch <= '9') c.alt = alt_key(char(r.ch));
    for (const auto& p : kPunctuationCodes) {
      if (p.ch != char(r.ch)) continue;
      if (p.ctrl) c.ctrl = p.ctrl;
      if (p.alt) c.alt = p.alt;
    }
    return c;
  }
  if (r.key == PcKey::F)
    return {f_key(r.number), shift_f_key(r.number), ctrl_f_key(r.number), alt_f_key(r.number)};
  for (const auto& s : kSpecialCodes)
    if (s.key == r.key && s.number == r.number) return s.codes;
  return {};
}

std::vector<KeyTranslation> build_table() {
  std::vector<KeyTranslation> t;
  auto add = [&](uint16_t bios, uint16_t code) {
    if (bios == 0) return;
    for (const auto& e : t)
      if (e.bios == bios) return;  // first row wins
    t.push_back({bios, code});
  };
  for (const auto& r : platform::pc_keyboard()) {
    const ColumnCodes c = codes_of(r);
    add(r.plain, c.plain);
    add(r.shift, c.shift);
    add(r.ctrl, c.ctrl);
    add(r.alt, c.alt);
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

// Everything the keyboard remembers between calls. In the two slot arrays a `low` or `from` of 0
// marks a free slot, which is why filling them with default values empties them.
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

// Tests that the wanted modifier is held and no other of Shift, Ctrl and Alt; other bits of the
// shift state are ignored. For Shift, one of the bits in kShiftEither is enough, so the left, the
// right or both may be down.
bool exactly(uint8_t shift, uint8_t want) {
  const uint8_t held =
      shift & (platform::kShiftEither | platform::kShiftCtrl | platform::kShiftAlt);
  if (want == platform::kShiftEither) return held != 0 && (held & ~platform::kShiftEither) == 0;
  return held == want;
}

// The poll used while no set_break_poll() is in place; reset_keyboard()
// keeps it.
std::function<void()>& default_break_poll() {
  static std::function<void()> poll;
  return poll;
}

// What the key wait polls at every round besides Ctrl-Break; reset_keyboard()
// keeps it.
std::function<void()>& key_wait_poll() {
  static std::function<void()> poll;
  return poll;
}

// What runs when the key wait has read a key; reset_keyboard() keeps it.
std::function<void()>& key_read_hook() {
  static std::function<void()> hook;
  return hook;
}

// What runs when a key wait begins; reset_keyboard() keeps it.
std::function<void()>& key_wait_hook() {
  static std::function<void()> hook;
  return hook;
}

void run_break_poll() {
  if (kb().break_poll)
    kb().break_poll();
  else if (default_break_poll())
    default_break_poll()();
}

// How long one round of the wait may last: until the blanker is due, at most
// a second so that nothing waits on a clock that jumped.
int wait_slice(uint64_t now) {
  int64_t blank = ms_until_blank(now);
  // A negative time means no deadline to wait for, so it gets the full second; 400 ms left gives a
  // slice of 400.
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
  // Keypad Enter arrives with scan 0xE0, so the scan code 0x1C in the switch below would not catch
  // it.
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
    // Ctrl-Enter and Ctrl-Backspace need no case here, because their BIOS values differ from the
    // plain keys and are in the table.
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

// Reduces a key to what the standard BIOS keyboard service would deliver: some values are
// rewritten to their older equivalents, others are dropped with nullopt. Keypad Enter 0xE00D
// becomes 0x1C0D.
std::optional<BiosKey> standard_service_key(BiosKey key) {
  const uint8_t scan = key.scan();
  const uint8_t ch = key.ch();
  if (scan == 0xE0) {
    // keypad Enter and keypad slash
    if (ch == 0x0D || ch == 0x0A) return BiosKey{uint16_t(0x1C00 | ch), key.shift};
    if (ch == '/') return BiosKey{uint16_t(0x3500 | ch), key.shift};
    return std::nullopt;
  }
  // Grey Home 0x47E0 becomes 0x4700. `ch` keeps its old value 0xE0, so the test for a zero
  // character below does not apply to these keys.
  if (ch == 0xE0 && scan != 0) key.value = uint16_t(scan << 8);  // grey key: its keypad twin
  // Values that only the enhanced services deliver: F11, F12, Ctrl and Alt
  // with the grey keys and the keypad, Alt with Esc, Backspace, Enter and
  // punctuation, keypad 5.
  if (scan >= 0x85) return std::nullopt;
  // A zero character tells the Alt form from the plain key: Alt-Enter (0x1C00) is dropped while
  // Enter (0x1C0D) goes through.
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
  if (key_wait_hook()) key_wait_hook()();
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
    if (key_wait_poll()) key_wait_poll()();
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
    if (key_read_hook()) key_read_hook()();  // the user is here again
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
    // The same filter as in wait_key, so that a key which the wait would skip is not reported as
    // waiting.
    if (!settings().enhanced_keyboard) seen = standard_service_key(*k);
    const uint16_t code = seen ? translate_key(*seen) : 0;
    // The key stays queued for a later wait_key to read.
    if (code != 0 && k->value != 0) return code;
    // Taken out of the queue, since otherwise it would stay at the front and hide the keys behind
    // it from later peeks.
    p.read_key(0);  // an ignored key or the Ctrl-Break mark
    return 0;
  }
}

// --- alert ranges ---------------------------------------------------------------

void alert_key(std::optional<int> a, std::optional<int> b) {
  auto& slots = kb().alerts;
  // Without arguments all ranges are cleared.
  if (!a && !b) {
    slots.fill(AlertRange{});
    return;
  }
  // One argument alone makes a range of a single code, and reversed bounds are swapped: 2060 and
  // 2049 give F1 to F12. When all slots are taken the new range is dropped without a sign to the
  // caller.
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
  // Both ends belong to the range; free slots are skipped by their `low` of 0.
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

// Looks for the key's existing slot before taking a free one, so redefining the same key again
// replaces its target and uses no further slot. Returns false when the key is new and all slots
// are taken.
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

// An empty hook switches the feature off, because wait_key tests the hook before calling it.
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
  // Without arguments this is 150 Hz for 16 hundredths of a second, or 160 ms.
  const int hz = frequency.value_or(150);
  const int hundredths = duration.value_or(16);
  auto& p = platform::platform();
  // A negative frequency makes no sound but sets the beep switch: a duration of 0 turns beeps off,
  // and another value or none turns them on.
  if (hz < 0) {
    settings().beep_enabled = hundredths != 0;
    return;
  }
  const int ms = hundredths > 0 ? hundredths * 10 : 0;
  // Below 100 Hz the call is a silent pause. It comes before the beep switch is tested, so pauses
  // keep their length with beeps turned off.
  if (hz < 100) {
    p.pause(ms);
    return;
  }
  if (!settings().beep_enabled) return;
  p.tone(hz, ms);
}

// Queues each code by its name. A code without a name throws, and the keys before it in the list
// have been queued by then.
void push_key_codes(platform::HeadlessPlatform& hp, std::initializer_list<uint16_t> codes) {
  for (uint16_t c : codes) {
    const std::string name = key_name(c);
    if (name.empty()) throw std::invalid_argument("no key has code " + std::to_string(c));
    hp.push_key(name);
  }
}

void set_key_read_hook(std::function<void()> hook) {
  key_read_hook() = std::move(hook);
}

void set_key_wait_hook(std::function<void()> hook) {
  key_wait_hook() = std::move(hook);
}

void set_key_wait_poll(std::function<void()> poll) {
  key_wait_poll() = std::move(poll);
}

void set_default_break_poll(std::function<void()> poll) {
  default_break_poll() = std::move(poll);
}

// Clears the hooks and the break poll along with the key data, then restarts the idle time so that
// the blanker counts from now.
void reset_keyboard() {
  KeyboardState& s = kb();
  s = KeyboardState{};
  reset_idle(platform::platform().now_ms());
}

}  // namespace zv
