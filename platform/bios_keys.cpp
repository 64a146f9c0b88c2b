/*
 * Turns a key and its modifiers into a BIOS key value by looking the key up in one constant table.
 * bios_key() asks value_of(), which hands character keys to char_value() and picks a column of the
 * table row for the others; a column holding 0 comes back as no value. bios_key() then works out
 * the shift state separately, since a character can imply Shift or Ctrl that the caller did not
 * name. bios_char() builds on it and always yields a key. The only shared state is the constant
 * table, so calls may come in any order.
 */
#include "platform/bios_keys.h"

namespace zv::platform {

namespace {

// A column left out of a row is 0 and so means no value, as with Ctrl on '1'. Each character from
// 0x20 to 0x7E stands in exactly one Char or Space row, so char_row() finds the same row wherever
// it is placed. Order does matter for reading values back: 0x372A is in both the PrtSc and the
// KpStar row, and PrtSc comes first. For letters the Ctrl value keeps the scan code and the low
// five bits of the character: 'q' is 0x71, which gives 0x11 and so 0x1011.
constexpr PcKeyRow kKeyboard[] = {
    // letters
    {.key = PcKey::Char,
     .ch = 'q',
     .shift_ch = 'Q',
     .plain = 0x1071,
     .shift = 0x1051,
     .ctrl = 0x1011,
     .alt = 0x1000},
    {.key = PcKey::Char,
     .ch = 'w',
     .shift_ch = 'W',
     .plain = 0x1177,
     .shift = 0x1157,
     .ctrl = 0x1117,
     .alt = 0x1100},
    {.key = PcKey::Char,
     .ch = 'e',
     .shift_ch = 'E',
     .plain = 0x1265,
     .shift = 0x1245,
     .ctrl = 0x1205,
     .alt = 0x1200},
    {.key = PcKey::Char,
     .ch = 'r',
     .shift_ch = 'R',
     .plain = 0x1372,
     .shift = 0x1352,
     .ctrl = 0x1312,
     .alt = 0x1300},
    {.key = PcKey::Char,
     .ch = 't',
     .shift_ch = 'T',
     .plain = 0x1474,
     .shift = 0x1454,
     .ctrl = 0x1414,
     .alt = 0x1400},
    {.key = PcKey::Char,
     .ch = 'y',
     .shift_ch = 'Y',
     .plain = 0x1579,
     .shift = 0x1559,
     .ctrl = 0x1519,
     .alt = 0x1500},
    {.key = PcKey::Char,
     .ch = 'u',
     .shift_ch = 'U',
     .plain = 0x1675,
     .shift = 0x1655,
     .ctrl = 0x1615,
     .alt = 0x1600},
    {.key = PcKey::Char,
     .ch = 'i',
     .shift_ch = 'I',
     .plain = 0x1769,
     .shift = 0x1749,
     .ctrl = 0x1709,
     .alt = 0x1700},
    {.key = PcKey::Char,
     .ch = 'o',
     .shift_ch = 'O',
     .plain = 0x186F,
     .shift = 0x184F,
     .ctrl = 0x180F,
     .alt = 0x1800},
    {.key = PcKey::Char,
     .ch = 'p',
     .shift_ch = 'P',
     .plain = 0x1970,
     .shift = 0x1950,
     .ctrl = 0x1910,
     .alt = 0x1900},
    {.key = PcKey::Char,
     .ch = 'a',
     .shift_ch = 'A',
     .plain = 0x1E61,
     .shift = 0x1E41,
     .ctrl = 0x1E01,
     .alt = 0x1E00},
    {.key = PcKey::Char,
     .ch = 's',
     .shift_ch = 'S',
     .plain = 0x1F73,
     .shift = 0x1F53,
     .ctrl = 0x1F13,
     .alt = 0x1F00},
    {.key = PcKey::Char,
     .ch = 'd',
     .shift_ch = 'D',
     .plain = 0x2064,
     .shift = 0x2044,
     .ctrl = 0x2004,
     .alt = 0x2000},
    {.key = PcKey::Char,
     .ch = 'f',
     .shift_ch = 'F',
     .plain = 0x2166,
     .shift = 0x2146,
     .ctrl = 0x2106,
     .alt = 0x2100},
    {.key = PcKey::Char,
     .ch = 'g',
     .shift_ch = 'G',
     .plain = 0x2267,
     .shift = 0x2247,
     .ctrl = 0x2207,
     .alt = 0x2200},
    {.key = PcKey::Char,
     .ch = 'h',
     .shift_ch = 'H',
     .plain = 0x2368,
     .shift = 0x2348,
     .ctrl = 0x2308,
     .alt = 0x2300},
    {.key = PcKey::Char,
     .ch = 'j',
     .shift_ch = 'J',
     .plain = 0x246A,
     .shift = 0x244A,
     .ctrl = 0x240A,
     .alt = 0x2400},
    {.key = PcKey::Char,
     .ch = 'k',
     .shift_ch = 'K',
     .plain = 0x256B,
     .shift = 0x254B,
     .ctrl = 0x250B,
     .alt = 0x2500},
    {.key = PcKey::Char,
     .ch = 'l',
     .shift_ch = 'L',
     .plain = 0x266C,
     .shift = 0x264C,
     .ctrl = 0x260C,
     .alt = 0x2600},
    {.key = PcKey::Char,
     .ch = 'z',
     .shift_ch = 'Z',
     .plain = 0x2C7A,
     .shift = 0x2C5A,
     .ctrl = 0x2C1A,
     .alt = 0x2C00},
    {.key = PcKey::Char,
     .ch = 'x',
     .shift_ch = 'X',
     .plain = 0x2D78,
     .shift = 0x2D58,
     .ctrl = 0x2D18,
     .alt = 0x2D00},
    {.key = PcKey::Char,
     .ch = 'c',
     .shift_ch = 'C',
     .plain = 0x2E63,
     .shift = 0x2E43,
     .ctrl = 0x2E03,
     .alt = 0x2E00},
    {.key = PcKey::Char,
     .ch = 'v',
     .shift_ch = 'V',
     .plain = 0x2F76,
     .shift = 0x2F56,
     .ctrl = 0x2F16,
     .alt = 0x2F00},
    {.key = PcKey::Char,
     .ch = 'b',
     .shift_ch = 'B',
     .plain = 0x3062,
     .shift = 0x3042,
     .ctrl = 0x3002,
     .alt = 0x3000},
    {.key = PcKey::Char,
     .ch = 'n',
     .shift_ch = 'N',
     .plain = 0x316E,
     .shift = 0x314E,
     .ctrl = 0x310E,
     .alt = 0x3100},
    {.key = PcKey::Char,
     .ch = 'm',
     .shift_ch = 'M',
     .plain = 0x326D,
     .shift = 0x324D,
     .ctrl = 0x320D,
     .alt = 0x3200},
    // the digit row and punctuation
    {.key = PcKey::Char,
     .ch = '1',
     .shift_ch = '!',
     .plain = 0x0231,
     .shift = 0x0221,
     .alt = 0x7800},
    {.key = PcKey::Char,
     .ch = '2',
     .shift_ch = '@',
     .plain = 0x0332,
     .shift = 0x0340,
     .ctrl = 0x0300,
     .alt = 0x7900},
    {.key = PcKey::Char,
     .ch = '3',
     .shift_ch = '#',
     .plain = 0x0433,
     .shift = 0x0423,
     .alt = 0x7A00},
    {.key = PcKey::Char,
     .ch = '4',
     .shift_ch = '$',
     .plain = 0x0534,
     .shift = 0x0524,
     .alt = 0x7B00},
    {.key = PcKey::Char,
     .ch = '5',
     .shift_ch = '%',
     .plain = 0x0635,
     .shift = 0x0625,
     .alt = 0x7C00},
    {.key = PcKey::Char,
     .ch = '6',
     .shift_ch = '^',
     .plain = 0x0736,
     .shift = 0x075E,
     .ctrl = 0x071E,
     .alt = 0x7D00},
    {.key = PcKey::Char,
     .ch = '7',
     .shift_ch = '&',
     .plain = 0x0837,
     .shift = 0x0826,
     .alt = 0x7E00},
    {.key = PcKey::Char,
     .ch = '8',
     .shift_ch = '*',
     .plain = 0x0938,
     .shift = 0x092A,
     .alt = 0x7F00},
    {.key = PcKey::Char,
     .ch = '9',
     .shift_ch = '(',
     .plain = 0x0A39,
     .shift = 0x0A28,
     .alt = 0x8000},
    {.key = PcKey::Char,
     .ch = '0',
     .shift_ch = ')',
     .plain = 0x0B30,
     .shift = 0x0B29,
     .alt = 0x8100},
    {.key = PcKey::Char,
     .ch = '-',
     .shift_ch = '_',
     .plain = 0x0C2D,
     .shift = 0x0C5F,
     .ctrl = 0x0C1F,
     .alt = 0x8200},
    {.key = PcKey::Char,
     .ch = '=',
     .shift_ch = '+',
     .plain = 0x0D3D,
     .shift = 0x0D2B,
     .alt = 0x8300},
    {.key = PcKey::Char,
     .ch = '[',
     .shift_ch = '{',
     .plain = 0x1A5B,
     .shift = 0x1A7B,
     .ctrl = 0x1A1B,
     .alt = 0x1A00},
    {.key = PcKey::Char,
     .ch = ']',
     .shift_ch = '}',
     .plain = 0x1B5D,
     .shift = 0x1B7D,
     .ctrl = 0x1B1D,
     .alt = 0x1B00},
    {.key = PcKey::Char,
     .ch = ';',
     .shift_ch = ':',
     .plain = 0x273B,
     .shift = 0x273A,
     .alt = 0x2700},
    {.key = PcKey::Char,
     .ch = '\'',
     .shift_ch = '"',
     .plain = 0x2827,
     .shift = 0x2822,
     .alt = 0x2800},
    {.key = PcKey::Char,
     .ch = '`',
     .shift_ch = '~',
     .plain = 0x2960,
     .shift = 0x297E,
     .alt = 0x2900},
    {.key = PcKey::Char,
     .ch = '\\',
     .shift_ch = '|',
     .plain = 0x2B5C,
     .shift = 0x2B7C,
     .ctrl = 0x2B1C,
     .alt = 0x2B00},
    {.key = PcKey::Char,
     .ch = ',',
     .shift_ch = '<',
     .plain = 0x332C,
     .shift = 0x333C,
     .alt = 0x3300},
    {.key = PcKey::Char,
     .ch = '.',
     .shift_ch = '>',
     .plain = 0x342E,
     .shift = 0x343E,
     .alt = 0x3400},
    {.key = PcKey::Char,
     .ch = '/',
     .shift_ch = '?',
     .plain = 0x352F,
     .shift = 0x353F,
     .alt = 0x3500},
    // control keys
    {.key = PcKey::Esc, .plain = 0x011B, .shift = 0x011B, .ctrl = 0x011B, .alt = 0x0100},
    {.key = PcKey::Backspace, .plain = 0x0E08, .shift = 0x0E08, .ctrl = 0x0E7F, .alt = 0x0E00},
    {.key = PcKey::Tab, .plain = 0x0F09, .shift = 0x0F00, .ctrl = 0x9400, .alt = 0xA500},
    {.key = PcKey::Enter, .plain = 0x1C0D, .shift = 0x1C0D, .ctrl = 0x1C0A, .alt = 0x1C00},
    {.key = PcKey::Space,
     .ch = ' ',
     .shift_ch = ' ',
     .plain = 0x3920,
     .shift = 0x3920,
     .ctrl = 0x3920,
     .alt = 0x3920},
    {.key = PcKey::PrtSc, .plain = 0x372A, .shift = 0x372A, .ctrl = 0x7200, .alt = 0x372A},
    // the numeric keypad: Num Lock off in the plain, Ctrl and Alt columns; the Shift
    // column is what the key types with Num Lock on
    {.key = PcKey::KpDigit, .number = 7, .plain = 0x4700, .shift = 0x4737, .ctrl = 0x7700},
    {.key = PcKey::KpDigit, .number = 8, .plain = 0x4800, .shift = 0x4838, .ctrl = 0x8D00},
    {.key = PcKey::KpDigit, .number = 9, .plain = 0x4900, .shift = 0x4939, .ctrl = 0x8400},
    {.key = PcKey::KpMinus, .plain = 0x4A2D, .shift = 0x4A2D, .ctrl = 0x8E00, .alt = 0x4A00},
    {.key = PcKey::KpDigit, .number = 4, .plain = 0x4B00, .shift = 0x4B34, .ctrl = 0x7300},
    {.key = PcKey::KpDigit, .number = 5, .plain = 0x4C00, .shift = 0x4C35, .ctrl = 0x8F00},
    {.key = PcKey::KpDigit, .number = 6, .plain = 0x4D00, .shift = 0x4D36, .ctrl = 0x7400},
    {.key = PcKey::KpPlus, .plain = 0x4E2B, .shift = 0x4E2B, .ctrl = 0x9000, .alt = 0x4E00},
    {.key = PcKey::KpDigit, .number = 1, .plain = 0x4F00, .shift = 0x4F31, .ctrl = 0x7500},
    {.key = PcKey::KpDigit, .number = 2, .plain = 0x5000, .shift = 0x5032, .ctrl = 0x9100},
    {.key = PcKey::KpDigit, .number = 3, .plain = 0x5100, .shift = 0x5133, .ctrl = 0x7600},
    {.key = PcKey::KpDigit, .number = 0, .plain = 0x5200, .shift = 0x5230, .ctrl = 0x9200},
    {.key = PcKey::KpDot, .plain = 0x5300, .shift = 0x532E, .ctrl = 0x9300},
    // the grey keys of the enhanced keyboard
    {.key = PcKey::Home, .plain = 0x47E0, .shift = 0x47E0, .ctrl = 0x77E0, .alt = 0x9700},
    {.key = PcKey::Up, .plain = 0x48E0, .shift = 0x48E0, .ctrl = 0x8DE0, .alt = 0x9800},
    {.key = PcKey::PgUp, .plain = 0x49E0, .shift = 0x49E0, .ctrl = 0x84E0, .alt = 0x9900},
    {.key = PcKey::Left, .plain = 0x4BE0, .shift = 0x4BE0, .ctrl = 0x73E0, .alt = 0x9B00},
    {.key = PcKey::Right, .plain = 0x4DE0, .shift = 0x4DE0, .ctrl = 0x74E0, .alt = 0x9D00},
    {.key = PcKey::End, .plain = 0x4FE0, .shift = 0x4FE0, .ctrl = 0x75E0, .alt = 0x9F00},
    {.key = PcKey::Down, .plain = 0x50E0, .shift = 0x50E0, .ctrl = 0x91E0, .alt = 0xA000},
    {.key = PcKey::PgDn, .plain = 0x51E0, .shift = 0x51E0, .ctrl = 0x76E0, .alt = 0xA100},
    {.key = PcKey::Ins, .plain = 0x52E0, .shift = 0x52E0, .ctrl = 0x92E0, .alt = 0xA200},
    {.key = PcKey::Del, .plain = 0x53E0, .shift = 0x53E0, .ctrl = 0x93E0, .alt = 0xA300},
    {.key = PcKey::KpEnter, .plain = 0xE00D, .shift = 0xE00D, .ctrl = 0xE00A, .alt = 0xA600},
    {.key = PcKey::KpSlash, .plain = 0xE02F, .shift = 0xE02F, .ctrl = 0x9500, .alt = 0xA400},
    {.key = PcKey::KpStar, .plain = 0x372A, .shift = 0x372A, .ctrl = 0x9600, .alt = 0x3700},
    // function keys
    {.key = PcKey::F, .number = 1, .plain = 0x3B00, .shift = 0x5400, .ctrl = 0x5E00, .alt = 0x6800},
    {.key = PcKey::F, .number = 2, .plain = 0x3C00, .shift = 0x5500, .ctrl = 0x5F00, .alt = 0x6900},
    {.key = PcKey::F, .number = 3, .plain = 0x3D00, .shift = 0x5600, .ctrl = 0x6000, .alt = 0x6A00},
    {.key = PcKey::F, .number = 4, .plain = 0x3E00, .shift = 0x5700, .ctrl = 0x6100, .alt = 0x6B00},
    {.key = PcKey::F, .number = 5, .plain = 0x3F00, .shift = 0x5800, .ctrl = 0x6200, .alt = 0x6C00},
    {.key = PcKey::F, .number = 6, .plain = 0x4000, .shift = 0x5900, .ctrl = 0x6300, .alt = 0x6D00},
    {.key = PcKey::F, .number = 7, .plain = 0x4100, .shift = 0x5A00, .ctrl = 0x6400, .alt = 0x6E00},
    {.key = PcKey::F, .number = 8, .plain = 0x4200, .shift = 0x5B00, .ctrl = 0x6500, .alt = 0x6F00},
    {.key = PcKey::F, .number = 9, .plain = 0x4300, .shift = 0x5C00, .ctrl = 0x6600, .alt = 0x7000},
    {.key = PcKey::F,
     .number = 10,
     .plain = 0x4400,
     .shift = 0x5D00,
     .ctrl = 0x6700,
     .alt = 0x7100},
    {.key = PcKey::F,
     .number = 11,
     .plain = 0x8500,
     .shift = 0x8700,
     .ctrl = 0x8900,
     .alt = 0x8B00},
    {.key = PcKey::F,
     .number = 12,
     .plain = 0x8600,
     .shift = 0x8800,
     .ctrl = 0x8A00,
     .alt = 0x8C00},
};

// Covers ASCII letters only. bios_key() uses it to keep capitals out of its punctuation rule,
// because a capital is also the shift_ch of its row.
bool is_letter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The row of a character key (or Space) that types c, alone or with Shift.
const PcKeyRow* char_row(uint8_t c) {
  // 0 is the default of ch and shift_ch in rows that type no character, so it is never looked up.
  if (c == 0) return nullptr;
  for (const auto& r : kKeyboard)
    if ((r.key == PcKey::Char || r.key == PcKey::Space) && (r.ch == c || r.shift_ch == c))
      return &r;
  return nullptr;
}

// The row of any other key; number tells the function keys and keypad
// digits apart.
const PcKeyRow* key_row(PcKey key, int number) {
  // For other keys the number is ignored, so a stray number from the caller cannot hide their row.
  const bool numbered = key == PcKey::F || key == PcKey::KpDigit;
  for (const auto& r : kKeyboard)
    if (r.key == key && (!numbered || r.number == number)) return &r;
  // Reached for a function key or keypad digit whose number is out of range, and for Kp5, which
  // has no row of its own.
  return nullptr;
}

// Turns the table's 0 into an empty result, so that a combination without a value is not taken for
// a key whose value is 0.
std::optional<uint16_t> present(uint16_t value) {
  if (value == 0) return std::nullopt;
  return value;
}

// Finds the value of a character key from the character itself, not from a physical key. The
// modifiers come by value because a control character switches Ctrl on for the rest of the lookup
// without touching the caller's copy.
std::optional<uint16_t> char_value(uint8_t ch, KeyMods m) {
  // Control characters stand for Ctrl with their letter.
  if (ch >= 1 && ch <= 0x1F) {
    // Adding 0x40 gives the character that Ctrl was held with: 0x03 becomes 'C' and yields 0x2E03,
    // and 0x1F becomes '_' and yields 0x0C1F. By this path 0x0D is Ctrl-M, 0x320D, and not the
    // Enter key's 0x1C0D.
    ch = uint8_t(ch + 0x40);
    m.ctrl = true;
  } else if (ch == 0x7F) {
    return std::nullopt;
  }
  // These characters have no row, so the value is the bare character with scan code 0, whatever
  // modifiers are held: 0x82 gives 0x0082. Character 0 also returns here, as a present value of 0
  // and not as an empty result.
  if (ch >= 0x80 || ch == 0) return uint16_t(ch);
  const PcKeyRow* r = char_row(ch);
  // Ctrl with Alt is refused only after the control characters have been rewritten, so 0x03 with
  // Alt held gives nothing as well.
  if (!r || (m.ctrl && m.alt)) return std::nullopt;
  if (m.alt) return present(r->alt);
  // Either character of a key leads to the same Ctrl value: '2' and '@' both give 0x0300, while
  // '1' and '!' give none.
  if (m.ctrl) return present(r->ctrl);
  // The character names the column; Shift only matters to a small letter.
  const bool shifted = ch == r->shift_ch || (m.shift && ch >= 'a' && ch <= 'z');
  // 'Q' gives 0x1051 even when Shift is not named, and 'q' with Shift gives the same. '1' with
  // Shift stays 0x0231, because a caller that means the upper character passes '!'.
  return present(shifted ? r->shift : r->plain);
}

// Picks the rule for each kind of key. Character keys leave before the test for Ctrl with Alt
// because char_value() has its own, placed after the cases that do not depend on it.
std::optional<uint16_t> value_of(PcKey key, KeyMods m, uint8_t ch, int n) {
  if (key == PcKey::Char) return char_value(ch, m);
  if (m.ctrl && m.alt) return std::nullopt;
  switch (key) {
    case PcKey::KpDigit:
    case PcKey::KpDot: {  // Num Lock on: what the key types
      const PcKeyRow* r = key_row(key, n);
      // The test for a missing row catches a digit number outside 0 to 9. Ctrl and Alt are refused
      // here because those columns describe the keypad with Num Lock off.
      if (!r || m.alt || m.ctrl) return std::nullopt;
      // The Shift column is used whether or not Shift is held: digit 7 gives 0x4737 and the point
      // gives 0x532E.
      return present(r->shift);
    }
    case PcKey::Kp5: {  // Num Lock off
      // Kp5 borrows the row of digit 5, whose plain and Ctrl columns hold the values with Num Lock
      // off, 0x4C00 and 0x8F00. The pointer is used unchecked, so that row must stay in the table.
      const PcKeyRow* r = key_row(PcKey::KpDigit, 5);
      return present(m.ctrl ? r->ctrl : r->plain);
    }
    default: {
      const PcKeyRow* r = key_row(key, n);
      if (!r) return std::nullopt;
      // Alt and Ctrl cannot both be set by now. Shift counts only when neither is held, so F1
      // gives 0x5400 with Shift but 0x5E00 with Ctrl and Shift together.
      return present(m.alt ? r->alt : m.ctrl ? r->ctrl : m.shift ? r->shift : r->plain);
    }
  }
}

}  // namespace

// The span refers to the table itself, which lives as long as the program, so callers may keep it.
// It shows the rows in table order, on which reading a value back depends.
std::span<const PcKeyRow> pc_keyboard() {
  return kKeyboard;
}

// Combines two separate results: the value from the table and the shift state that goes with it.
// When there is no value, the shift state is not worked out at all.
std::optional<BiosKey> bios_key(PcKey key, KeyMods mods, uint8_t ch, int number) {
  auto val = value_of(key, mods, ch, number);
  if (!val) return std::nullopt;
  // Starts from the modifiers the caller named; the steps below only add to them and never take
  // one away.
  KeyMods held = mods;
  if (key == PcKey::Char) {
    // char_value() set Ctrl only in its own copy, so it has to be added again here for the
    // reported state.
    if (ch >= 1 && ch <= 0x1F) held.ctrl = true;
    // Punctuation on a key's upper half needs Shift; so does a capital
    // typed without Ctrl or Alt.
    const PcKeyRow* r = ch < 0x80 ? char_row(ch) : nullptr;
    // '!' adds Shift and '1' does not, and this holds with Ctrl or Alt too. Comparing ch with
    // shift_ch of the row leaves Space out, since Space types the same character either way.
    if (r && !is_letter(ch) && ch == r->shift_ch && r->ch != r->shift_ch) held.shift = true;
    // With Ctrl or Alt a capital merely names the key, so Ctrl with 'C' reports Ctrl alone. The
    // test reads the caller's modifiers, not the copy being built up.
    if (ch >= 'A' && ch <= 'Z' && !mods.ctrl && !mods.alt) held.shift = true;
  }
  return BiosKey{*val, held.shift_state()};
}

// For '!' this gives 0x0221 with the left Shift bit set, and for 'a' 0x1E61 with no bits set.
BiosKey bios_char(uint8_t ch) {
  if (auto k = bios_key(PcKey::Char, {}, ch)) return *k;
  // 0x7F is the one character that gets here, as char_value() gives it no value; it becomes 0x007F
  // with an empty shift state.
  return BiosKey{uint16_t(ch), 0};
}

}  // namespace zv::platform
