/*
 * Works out the 16-bit keyboard value, scan code in the high byte and character in the low byte,
 * that a PC BIOS would give for a key press, together with the shift state that goes with it.
 * bios_key asks value_of for the value, which sends characters to char_value and handles named
 * keys itself. An empty result means that the combination yields no key. For characters, bios_key
 * then adds the modifiers that the character implies, so the reported state agrees with the value.
 * Nothing is stored between calls.
 */
#include "platform/bios_keys.h"

namespace zv::platform {

namespace {

// Scan code of each printable ASCII key on a US keyboard, and whether the
// character needs Shift.
struct CharKey {
  // 0 means that no key produces the character.
  uint8_t scan;
  bool shifted;
};

CharKey char_key(uint8_t c) {
  // Both cases of a letter share one key, so letters are reported as unshifted here and bios_key
  // decides about Shift from the case.
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 32);
  switch (c) {
    case 'Q':
      return {0x10, false};
    case 'W':
      return {0x11, false};
    case 'E':
      return {0x12, false};
    case 'R':
      return {0x13, false};
    case 'T':
      return {0x14, false};
    case 'Y':
      return {0x15, false};
    case 'U':
      return {0x16, false};
    case 'I':
      return {0x17, false};
    case 'O':
      return {0x18, false};
    case 'P':
      return {0x19, false};
    case 'A':
      return {0x1E, false};
    case 'S':
      return {0x1F, false};
    case 'D':
      return {0x20, false};
    case 'F':
      return {0x21, false};
    case 'G':
      return {0x22, false};
    case 'H':
      return {0x23, false};
    case 'J':
      return {0x24, false};
    case 'K':
      return {0x25, false};
    case 'L':
      return {0x26, false};
    case 'Z':
      return {0x2C, false};
    case 'X':
      return {0x2D, false};
    case 'C':
      return {0x2E, false};
    case 'V':
      return {0x2F, false};
    case 'B':
      return {0x30, false};
    case 'N':
      return {0x31, false};
    case 'M':
      return {0x32, false};
    case '1':
      return {0x02, false};
    case '!':
      return {0x02, true};
    case '2':
      return {0x03, false};
    case '@':
      return {0x03, true};
    case '3':
      return {0x04, false};
    case '#':
      return {0x04, true};
    case '4':
      return {0x05, false};
    case '$':
      return {0x05, true};
    case '5':
      return {0x06, false};
    case '%':
      return {0x06, true};
    case '6':
      return {0x07, false};
    case '^':
      return {0x07, true};
    case '7':
      return {0x08, false};
    case '&':
      return {0x08, true};
    case '8':
      return {0x09, false};
    case '*':
      return {0x09, true};
    case '9':
      return {0x0A, false};
    case '(':
      return {0x0A, true};
    case '0':
      return {0x0B, false};
    case ')':
      return {0x0B, true};
    case '-':
      return {0x0C, false};
    case '_':
      return {0x0C, true};
    case '=':
      return {0x0D, false};
    case '+':
      return {0x0D, true};
    case '[':
      return {0x1A, false};
    case '{':
      return {0x1A, true};
    case ']':
      return {0x1B, false};
    case '}':
      return {0x1B, true};
    case ';':
      return {0x27, false};
    case ':':
      return {0x27, true};
    case '\'':
      return {0x28, false};
    case '"':
      return {0x28, true};
    case '`':
      return {0x29, false};
    case '~':
      return {0x29, true};
    case '\\':
      return {0x2B, false};
    case '|':
      return {0x2B, true};
    case ',':
      return {0x33, false};
    case '<':
      return {0x33, true};
    case '.':
      return {0x34, false};
    case '>':
      return {0x34, true};
    case '/':
      return {0x35, false};
    case '?':
      return {0x35, true};
    case ' ':
      return {0x39, false};
    default:
      return {0, false};
  }
}

// For example, scan 0x1E with 'a' gives 0x1E61.
constexpr uint16_t v(uint8_t scan, uint8_t ch) {
  return uint16_t(scan << 8 | ch);
}

// Alt with a digit-row key: Alt-1..Alt-9, Alt-0, Alt-minus, Alt-=.
std::optional<uint16_t> alt_digit_row(uint8_t scan) {
  // The digit row has consecutive scan codes, so an offset is enough: Alt-1 (0x02) gives 0x7800
  // and Alt-= (0x0D) gives 0x8300.
  if (scan >= 0x02 && scan <= 0x0D) return v(uint8_t(0x78 + scan - 0x02), 0);
  return std::nullopt;
}

// Grey cursor keys: scan code alone, with Ctrl, with Alt.
struct GreyKey {
  uint8_t scan, ctrl_scan, alt_scan;
};
std::optional<GreyKey> grey(PcKey k) {
  switch (k) {
    case PcKey::Home:
      return GreyKey{0x47, 0x77, 0x97};
    case PcKey::Up:
      return GreyKey{0x48, 0x8D, 0x98};
    case PcKey::PgUp:
      return GreyKey{0x49, 0x84, 0x99};
    case PcKey::Left:
      return GreyKey{0x4B, 0x73, 0x9B};
    case PcKey::Right:
      return GreyKey{0x4D, 0x74, 0x9D};
    case PcKey::End:
      return GreyKey{0x4F, 0x75, 0x9F};
    case PcKey::Down:
      return GreyKey{0x50, 0x91, 0xA0};
    case PcKey::PgDn:
      return GreyKey{0x51, 0x76, 0xA1};
    case PcKey::Ins:
      return GreyKey{0x52, 0x92, 0xA2};
    case PcKey::Del:
      return GreyKey{0x53, 0x93, 0xA3};
    default:
      return std::nullopt;
  }
}

std::optional<uint16_t> char_value(uint8_t ch, KeyMods m) {
  // Control characters stand for Ctrl with their letter.
  if (ch >= 1 && ch <= 0x1F) {
    // Character 0x01 becomes 'A' with Ctrl, and the Ctrl branch below turns it back into 0x1E01.
    // In the same way 0x08 counts as Ctrl-H (0x2308), not as the Backspace key. m is a copy, so
    // bios_key has to work out the implied Ctrl again for the shift state.
    ch = uint8_t(ch + 0x40);
    m.ctrl = true;
  } else if (ch == 0x7F) {
    return std::nullopt;
  }
  // Characters outside ASCII, and 0, have no key in the table. They pass with scan code 0 whatever
  // the modifiers, so this test must come before the lookup, which would reject them.
  if (ch >= 0x80 || ch == 0) return v(0, ch);
  const CharKey k = char_key(ch);
  if (k.scan == 0) return std::nullopt;
  if (m.ctrl && m.alt) return std::nullopt;
  if (m.alt) {
    if (ch >= 'A' && ch <= 'Z') return v(k.scan, 0);
    if (ch >= 'a' && ch <= 'z') return v(k.scan, 0);
    // The digit row must be tried before the general case, which would return the plain scan code
    // instead of the 0x78 to 0x83 range.
    if (auto d = alt_digit_row(k.scan)) return d;
    if (k.scan == 0x39) return v(0x39, ' ');
    return v(k.scan, 0);  // Alt with punctuation
  }
  if (m.ctrl) {
    uint8_t up = (ch >= 'a' && ch <= 'z') ? uint8_t(ch - 32) : ch;
    // Ctrl with a letter gives its place in the alphabet: 'c' is 0x43 - 0x40 = 3, so the value is
    // 0x2E03.
    if (up >= 'A' && up <= 'Z') return v(k.scan, uint8_t(up - 0x40));
    // Choosing by scan code makes both characters of a key act alike: Ctrl with '2' or '@' gives
    // 0x0300. Keys not listed give no value.
    switch (k.scan) {
      case 0x1A:
        return v(0x1A, 0x1B);  // Ctrl-[
      case 0x1B:
        return v(0x1B, 0x1D);  // Ctrl-]
      case 0x2B:
        return v(0x2B, 0x1C);  // Ctrl-backslash
      case 0x03:
        return v(0x03, 0x00);  // Ctrl-2
      case 0x07:
        return v(0x07, 0x1E);  // Ctrl-6
      case 0x0C:
        return v(0x0C, 0x1F);  // Ctrl-minus
      case 0x39:
        return v(0x39, ' ');  // Ctrl-Space
      default:
        return std::nullopt;
    }
  }
  // Shift changes only lower-case letters. Other characters are taken as already shifted, so '1'
  // with Shift stays '1', and 'A' needs no Shift to remain upper case.
  if (m.shift && ch >= 'a' && ch <= 'z') ch = uint8_t(ch - 32);
  return v(k.scan, ch);
}

std::optional<uint16_t> value_of(PcKey key, KeyMods m, uint8_t ch, int n) {
  // Characters go first because char_value makes its own Ctrl-Alt test, after letting characters
  // outside ASCII through.
  if (key == PcKey::Char) return char_value(ch, m);
  if (m.ctrl && m.alt) return std::nullopt;
  switch (key) {
    case PcKey::Esc:
      // Here and in the cases below, Alt is tested before Ctrl and Ctrl before Shift, so the first
      // one held decides the value.
      return m.alt ? v(0x01, 0) : v(0x01, 0x1B);
    case PcKey::Backspace:
      return m.alt ? v(0x0E, 0) : m.ctrl ? v(0x0E, 0x7F) : v(0x0E, 0x08);
    case PcKey::Tab:
      return m.alt ? v(0xA5, 0) : m.ctrl ? v(0x94, 0) : m.shift ? v(0x0F, 0) : v(0x0F, 0x09);
    case PcKey::Enter:
      return m.alt ? v(0x1C, 0) : m.ctrl ? v(0x1C, 0x0A) : v(0x1C, 0x0D);
    case PcKey::Space:
      return v(0x39, ' ');
    case PcKey::F: {
      if (n < 1 || n > 12) return std::nullopt;
      if (n <= 10) {
        // The first ten function keys run on from a base for each modifier: Shift-F3 is 0x54 + 2,
        // giving 0x5600.
        const uint8_t base = m.alt ? 0x68 : m.ctrl ? 0x5E : m.shift ? 0x54 : 0x3B;
        return v(uint8_t(base + n - 1), 0);
      }
      // F11 and F12 have bases of their own, counted from 11: Alt-F12 is 0x8B + 1, giving 0x8C00.
      const uint8_t base = m.alt ? 0x8B : m.ctrl ? 0x89 : m.shift ? 0x87 : 0x85;
      return v(uint8_t(base + n - 11), 0);
    }
    case PcKey::KpEnter:
      return m.alt ? v(0xA6, 0) : m.ctrl ? v(0xE0, 0x0A) : v(0xE0, 0x0D);
    case PcKey::KpPlus:
      return m.alt ? v(0x4E, 0) : m.ctrl ? v(0x90, 0) : v(0x4E, '+');
    case PcKey::KpMinus:
      return m.alt ? v(0x4A, 0) : m.ctrl ? v(0x8E, 0) : v(0x4A, '-');
    case PcKey::KpStar:
      return m.alt ? v(0x37, 0) : m.ctrl ? v(0x96, 0) : v(0x37, '*');
    case PcKey::KpSlash:
      return m.alt ? v(0xA4, 0) : m.ctrl ? v(0x95, 0) : v(0xE0, '/');
    case PcKey::PrtSc:
      // Alt and Shift make no difference here; without Ctrl the value equals that of the keypad
      // star.
      return m.ctrl ? v(0x72, 0) : v(0x37, '*');
    case PcKey::Kp5:
      return m.ctrl ? v(0x8F, 0) : v(0x4C, 0);
    case PcKey::KpDot:
      if (m.alt || m.ctrl) return std::nullopt;
      return v(0x53, '.');
    case PcKey::KpDigit: {
      // Indexed by the digit, not by position on the keypad: digit 7 picks 0x47, giving 0x4737.
      static constexpr uint8_t kScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                            0x4C, 0x4D, 0x47, 0x48, 0x49};
      if (n < 0 || n > 9 || m.alt || m.ctrl) return std::nullopt;
      return v(kScan[n], uint8_t('0' + n));
    }
    default:
      break;
  }
  // The low byte 0xE0 tells a grey key from the keypad key with the same scan code: Left gives
  // 0x4BE0 and keypad 4 gives 0x4B34. With Alt the low byte is 0, so Alt-Left gives 0x9B00.
  if (auto g = grey(key)) {
    if (m.alt) return v(g->alt_scan, 0);
    if (m.ctrl) return v(g->ctrl_scan, 0xE0);
    return v(g->scan, 0xE0);
  }
  return std::nullopt;
}

}  // namespace

std::optional<BiosKey> bios_key(PcKey key, KeyMods mods, uint8_t ch, int number) {
  auto val = value_of(key, mods, ch, number);
  if (!val) return std::nullopt;
  // Only the reported state is extended; the value has already been worked out from the modifiers
  // as passed in.
  KeyMods held = mods;
  if (key == PcKey::Char) {
    if (ch >= 1 && ch <= 0x1F) held.ctrl = true;
    // '!' comes from the shifted 1 key, so Shift is reported even when the caller did not set it.
    if (ch < 0x80 && char_key(ch).shifted) held.shift = true;
    // A capital implies Shift only when typed plainly, since with Ctrl or Alt both cases of a
    // letter give the same value.
    if (ch >= 'A' && ch <= 'Z' && !mods.ctrl && !mods.alt) held.shift = true;
  }
  return BiosKey{*val, held.shift_state()};
}

BiosKey bios_char(uint8_t ch) {
  if (auto k = bios_key(PcKey::Char, {}, ch)) return *k;
  // Reached for 0x7F, which char_value refuses: the result is 0x007F with an empty shift state, so
  // the caller gets a key for any byte.
  return BiosKey{uint16_t(ch), 0};
}

}  // namespace zv::platform
