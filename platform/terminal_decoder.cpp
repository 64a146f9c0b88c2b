/*
 * Turns the bytes a terminal sends into a queue of key presses, break and suspend events and
 * terminal replies. feed() appends to pending_ and runs parse_one() until the buffer is empty or
 * holds an unfinished item; sequences that start with "ESC [" go on to parse_csi(). The lookup
 * functions map codes and modifiers to an optional BiosKey, and key() or event() queues the result
 * in events_ for pop(). An unfinished item stays in pending_ until more bytes arrive or expire(),
 * called once ms_until_expiry() has counted down to 0, forces a decision on it.
 */
#include "platform/terminal_decoder.h"

#include <vector>

#include "platform/bios_keys.h"
#include "platform/cp437.h"

namespace zv::platform {

namespace {

constexpr char kEsc = '\x1b';

// Modifier parameter of the xterm forms: 1 + (1 shift, 2 alt, 4 ctrl,
// 8 meta); meta counts as Alt.
KeyMods mods_of(int param) {
  KeyMods m;
  // 0 and 1 both mean no modifiers. Otherwise the bits are the parameter less one: 5 gives 4,
  // Ctrl; 6 gives 5, Shift and Ctrl.
  if (param < 2) return m;
  const int bits = param - 1;
  m.shift = bits & 1;
  m.alt = (bits & 2) || (bits & 8);
  m.ctrl = bits & 4;
  return m;
}

bool only_ctrl(KeyMods m) {
  return m.ctrl && !m.shift && !m.alt;
}

// Parameters of a CSI sequence; sub-parameters after ':' are dropped.
std::vector<int> params_of(std::string_view p) {
  std::vector<int> out;
  // -1 marks a parameter with no digits, which param() later replaces by the caller's default. The
  // last value is pushed after the loop, so the result has at least one element: "" gives {-1},
  // ";5" gives {-1, 5} and "97:65;5" gives {97, 5}.
  int cur = -1;
  bool sub = false;
  for (char c : p) {
    if (c == ';') {
      out.push_back(cur);
      cur = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      if (cur < 0) cur = 0;
      // Once the value reaches a million further digits are ignored. The largest result is 999999
      // * 10 + 9 = 9999999, so a long run of digits cannot overflow int.
      if (cur < 1000000) cur = cur * 10 + (c - '0');
    }
  }
  out.push_back(cur);
  return out;
}

// Covers both a parameter that is absent from the list and one that was sent empty.
int param(const std::vector<int>& ps, size_t i, int dflt) {
  return i < ps.size() && ps[i] >= 0 ? ps[i] : dflt;
}

}  // namespace

TermEvent TerminalDecoder::pop() {
  // The queue must not be empty: front() and pop_front() on an empty deque are undefined.
  TermEvent e = events_.front();
  events_.pop_front();
  return e;
}

void TerminalDecoder::key(std::optional<BiosKey> k) {
  // An empty optional means that the input has no key to report; it is dropped here, so the
  // callers can pass a lookup result on without testing it.
  if (k)
    events_.push_back(TermEvent{.kind = TermEvent::Kind::Key, .key = *k, .value = 0, .value2 = 0});
}

void TerminalDecoder::event(TermEvent::Kind kind, int value, int value2) {
  events_.push_back(TermEvent{.kind = kind, .key = {}, .value = value, .value2 = value2});
}

namespace {

// A key given by its character code and modifiers (the modifyOtherKeys
// and CSI u forms), or the event that Ctrl-c (Ctrl-Break) and Ctrl-z
// (suspend) stand for.
struct CodeKey {
  // At most one of the two is set; with neither set the code is ignored.
  std::optional<TermEvent::Kind> event;
  std::optional<BiosKey> key;
};

CodeKey key_for_code(int code, KeyMods m) {
  CodeKey r;
  // Kitty's own numbers for keypad keys.
  if (code >= 57399 && code <= 57427) {
    switch (code) {
      case 57409:
        r.key = bios_key(PcKey::KpDot, m);
        break;
      case 57410:
        r.key = bios_key(PcKey::KpSlash, m);
        break;
      case 57411:
        r.key = bios_key(PcKey::KpStar, m);
        break;
      case 57412:
        r.key = bios_key(PcKey::KpMinus, m);
        break;
      case 57413:
        r.key = bios_key(PcKey::KpPlus, m);
        break;
      case 57414:
        r.key = bios_key(PcKey::KpEnter, m);
        break;
      case 57415:
        r.key = bios_key(PcKey::Char, m, '=');
        break;
      case 57417:
        r.key = bios_key(PcKey::Left, m);
        break;
      case 57418:
        r.key = bios_key(PcKey::Right, m);
        break;
      case 57419:
        r.key = bios_key(PcKey::Up, m);
        break;
      case 57420:
        r.key = bios_key(PcKey::Down, m);
        break;
      case 57421:
        r.key = bios_key(PcKey::PgUp, m);
        break;
      case 57422:
        r.key = bios_key(PcKey::PgDn, m);
        break;
      case 57423:
        r.key = bios_key(PcKey::Home, m);
        break;
      case 57424:
        r.key = bios_key(PcKey::End, m);
        break;
      case 57425:
        r.key = bios_key(PcKey::Ins, m);
        break;
      case 57426:
        r.key = bios_key(PcKey::Del, m);
        break;
      case 57427:
        r.key = bios_key(PcKey::Kp5, m);
        break;
      default:
        // 57399 to 57408 are the digits 0 to 9, so 57404 gives 5. 57416 also lands here, fails the
        // test and yields no key.
        if (code <= 57408) r.key = bios_key(PcKey::KpDigit, m, 0, code - 57399);
        break;
    }
    return r;
  }
  switch (code) {
    case 13:
      r.key = bios_key(PcKey::Enter, m);
      return r;
    case 27:
      r.key = bios_key(PcKey::Esc, m);
      return r;
    case 9:
      r.key = bios_key(PcKey::Tab, m);
      return r;
    case 127:
      r.key = bios_key(PcKey::Backspace, m);
      return r;
    case 8:
      // Code 8 counts as Ctrl-Backspace even when the sequence names no Ctrl, as control_key()
      // does for the byte 0x08.
      m.ctrl = true;
      r.key = bios_key(PcKey::Backspace, m);
      return r;
    case 32:
      r.key = bios_key(PcKey::Space, m);
      return r;
    default:
      break;
  }
  // The remaining control codes give nothing. This also takes care of 0, the default parse_csi()
  // passes when the code is missing.
  if (code < 32) return r;
  if (code < 127) {
    uint8_t ch = uint8_t(code);
    if (m.ctrl && !m.alt) {
      // Only the comparisons below use the folded letter; bios_key() gets the code as it was sent.
      // Code 67 ('C') with Ctrl and no Shift is therefore a Break just like code 99 ('c').
      const uint8_t low = (ch >= 'A' && ch <= 'Z') ? uint8_t(ch + 32) : ch;
      if (low == 'c' && !m.shift) {
        r.event = TermEvent::Kind::Break;
        return r;
      }
      if (low == 'z' && !m.shift) {
        r.event = TermEvent::Kind::Suspend;
        return r;
      }
      // Ctrl-j and Ctrl-] are the control characters 0x0A and 0x1D. They give the same keys here
      // as control_key() gives for those bytes, so a key does not change its meaning with the form
      // the terminal reports it in.
      if (only_ctrl(m) && low == 'j') {
        r.key = bios_key(PcKey::Enter, m);
        return r;
      }
      if (only_ctrl(m) && low == ']') {
        r.key = bios_key(PcKey::Esc, m);
        return r;
      }
    }
    r.key = bios_key(PcKey::Char, m, ch);
    return r;
  }
  // From here the code is 128 or more. Such a character counts only without Ctrl and Alt, and only
  // if code page 437 has it.
  if (m.ctrl || m.alt) return r;
  if (auto c = unicode_to_cp437(char32_t(code))) r.key = BiosKey{*c, 0};
  return r;
}

// "CSI n ~" keys.
std::optional<BiosKey> tilde_key(int n, KeyMods m) {
  switch (n) {
    case 1:
    case 7:
      return bios_key(PcKey::Home, m);
    case 2:
      return bios_key(PcKey::Ins, m);
    case 3:
      return bios_key(PcKey::Del, m);
    case 4:
    case 8:
      return bios_key(PcKey::End, m);
    case 5:
      return bios_key(PcKey::PgUp, m);
    case 6:
      return bios_key(PcKey::PgDn, m);
    case 11:
      return bios_key(PcKey::F, m, 0, 1);
    case 12:
      return bios_key(PcKey::F, m, 0, 2);
    case 13:
      return bios_key(PcKey::F, m, 0, 3);
    case 14:
      return bios_key(PcKey::F, m, 0, 4);
    case 15:
      return bios_key(PcKey::F, m, 0, 5);
    case 17:
      return bios_key(PcKey::F, m, 0, 6);
    case 18:
      return bios_key(PcKey::F, m, 0, 7);
    case 19:
      return bios_key(PcKey::F, m, 0, 8);
    case 20:
      return bios_key(PcKey::F, m, 0, 9);
    case 21:
      return bios_key(PcKey::F, m, 0, 10);
    case 23:
      return bios_key(PcKey::F, m, 0, 11);
    case 24:
      return bios_key(PcKey::F, m, 0, 12);
    default:
      break;
  }
  // F13-F20 of the VT220 numbering: Shift-F3 to Shift-F10 on the Linux
  // console and in rxvt.
  constexpr int kShiftedF[] = {25, 26, 28, 29, 31, 32, 33, 34};
  // The position in the table gives the key: 25 at index 0 is Shift-F3, 29 at index 3 is Shift-F6,
  // 34 at index 7 is Shift-F10. Shift is added to whatever modifiers the sequence carried.
  for (int i = 0; i < 8; ++i) {
    if (kShiftedF[i] != n) continue;
    m.shift = true;
    return bios_key(PcKey::F, m, 0, 3 + i);
  }
  return std::nullopt;
}

// The Linux console's application keypad keys that xterm's SS3 forms
// would read as F1-F4 or keypad comma.
std::optional<BiosKey> console_keypad_key(char f, KeyMods m) {
  // Consulted before letter_key(), and only for SS3 when linux_console_ is set. An empty result
  // sends the caller on to letter_key(), so 'P', for example, is still F1.
  switch (f) {
    case 'Q':
      return bios_key(PcKey::KpSlash, m);
    case 'R':
      return bios_key(PcKey::KpStar, m);
    case 'S':
      return bios_key(PcKey::KpMinus, m);
    case 'l':
      return bios_key(PcKey::KpPlus, m);
    default:
      return std::nullopt;
  }
}

// Keys named by the final byte of "CSI 1;mod X" and "SS3 X".
std::optional<BiosKey> letter_key(char f, KeyMods m, bool ss3) {
  switch (f) {
    case 'A':
      return bios_key(PcKey::Up, m);
    case 'B':
      return bios_key(PcKey::Down, m);
    case 'C':
      return bios_key(PcKey::Right, m);
    case 'D':
      return bios_key(PcKey::Left, m);
    case 'H':
      return bios_key(PcKey::Home, m);
    case 'F':
      return bios_key(PcKey::End, m);
    case 'E':
    case 'G':  // the Linux console's keypad 5
      return bios_key(PcKey::Kp5, m);
    case 'P':
      return bios_key(PcKey::F, m, 0, 1);
    case 'Q':
      return bios_key(PcKey::F, m, 0, 2);
    case 'R':
      return bios_key(PcKey::F, m, 0, 3);
    case 'S':
      return bios_key(PcKey::F, m, 0, 4);
    default:
      break;
  }
  // The final bytes below stand for keypad keys, '=' and Tab only after "ESC O"; after "ESC ["
  // they name no key here.
  if (!ss3) return std::nullopt;
  switch (f) {
    case 'M':
      return bios_key(PcKey::KpEnter, m);
    case 'k':
      return bios_key(PcKey::KpPlus, m);
    case 'm':
      return bios_key(PcKey::KpMinus, m);
    case 'j':
      return bios_key(PcKey::KpStar, m);
    case 'o':
      return bios_key(PcKey::KpSlash, m);
    case 'n':
      return bios_key(PcKey::KpDot, m);
    case 'X':
      return bios_key(PcKey::Char, m, '=');
    case 'I':
      return bios_key(PcKey::Tab, m);
    default:
      break;
  }
  // 'p' to 'y' are the digits 0 to 9: 'u' gives 5.
  if (f >= 'p' && f <= 'y') return bios_key(PcKey::KpDigit, m, 0, f - 'p');
  return std::nullopt;
}

// A control character typed alone.
std::optional<BiosKey> control_key(uint8_t b, KeyMods m) {
  // These cases have to come before the range test below, which would otherwise turn Enter (0x0D)
  // into Ctrl-m and Tab (0x09) into Ctrl-i. Ctrl is added to the modifiers passed in, so an Alt
  // from an Esc prefix is kept.
  switch (b) {
    case 0x0D:
      return bios_key(PcKey::Enter, m);
    case 0x0A:
      m.ctrl = true;
      return bios_key(PcKey::Enter, m);
    case 0x09:
      return bios_key(PcKey::Tab, m);
    case 0x7F:
      return bios_key(PcKey::Backspace, m);
    case 0x08:
      m.ctrl = true;
      return bios_key(PcKey::Backspace, m);
    case 0x00:
      m.ctrl = true;
      return bios_key(PcKey::Space, m);
    case 0x1D:
      m.ctrl = true;
      return bios_key(PcKey::Esc, m);
    case 0x1C:
      m.ctrl = true;
      return bios_key(PcKey::Char, m, '\\');
    case 0x1E:
      m.ctrl = true;
      return bios_key(PcKey::Char, m, '6');
    case 0x1F:
      m.ctrl = true;
      return bios_key(PcKey::Char, m, '-');
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) {
    m.ctrl = true;
    // 0x01 is Ctrl-a and 0x13 is Ctrl-s ('a' + 19 - 1). parse_one() takes out 0x03 and 0x1A before
    // it calls this function.
    return bios_key(PcKey::Char, m, uint8_t('a' + b - 1));
  }
  return std::nullopt;
}

}  // namespace

void TerminalDecoder::feed(std::string_view bytes, uint64_t now_ms) {
  // Returning early keeps an empty read from restarting the timeout of an unfinished sequence.
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_ms_ = now_ms;
  while (!pending_.empty() && parse_one(false) == Step::Done) {
  }
}

void TerminalDecoder::expire(uint64_t now_ms) {
  // Time runs from the last byte fed, and the limit itself counts as expired, in step with
  // ms_until_expiry() returning 0. The loop below ends because parse_one(true) removes at least
  // one byte on each path.
  if (pending_.empty() || now_ms < last_byte_ms_ + uint64_t(esc_timeout_ms_)) return;
  while (!pending_.empty()) parse_one(true);
}

int TerminalDecoder::ms_until_expiry(uint64_t now_ms) const {
  // -1 says that nothing is pending and there is no deadline to wait for.
  if (pending_.empty()) return -1;
  const uint64_t due = last_byte_ms_ + uint64_t(esc_timeout_ms_);
  return now_ms >= due ? 0 : int(due - now_ms);
}

// Parses one item at the start of pending_.  With final_pass the input is
// known to be complete: an unfinished sequence is completed (a lone Esc) or
// dropped.
TerminalDecoder::Step TerminalDecoder::parse_one(bool final_pass) {
  // This view points into pending_, so consume() invalidates it. Each path reads what it needs and
  // queues its key first, consumes last and then returns.
  const std::string_view in = pending_;
  auto consume = [&](size_t n) { pending_.erase(0, n); };
  const uint8_t b0 = uint8_t(in[0]);

  if (b0 == 0x03 || b0 == 0x1A) {
    event(b0 == 0x03 ? TermEvent::Kind::Break : TermEvent::Kind::Suspend);
    consume(1);
    return Step::Done;
  }
  if (b0 != uint8_t(kEsc)) {
    if (b0 < 0x20 || b0 == 0x7F) {
      key(control_key(b0, {}));
      consume(1);
      return Step::Done;
    }
    Utf8Step s = decode_utf8(in);
    // A length of 0 is taken as a character whose bytes have not all arrived: wait for more, or
    // drop the rest on the final pass.
    if (s.length == 0) {
      if (!final_pass) return Step::Incomplete;
      consume(in.size());
      return Step::Done;
    }
    if (s.cp < 0x80)
      key(bios_key(PcKey::Char, {}, uint8_t(s.cp)));
    else if (auto c = unicode_to_cp437(s.cp))
      key(BiosKey{*c, 0});
    // The bytes are removed even if the character has no code page 437 equivalent; otherwise the
    // same character would be parsed again and again.
    consume(s.length);
    return Step::Done;
  }

  // Esc: alone, an Alt prefix, CSI or SS3.
  if (in.size() == 1) {
    // A lone Esc may be the key or the first byte of a sequence still under way; only the timeout
    // settles it.
    if (!final_pass) return Step::Incomplete;
    key(bios_key(PcKey::Esc, {}));
    consume(1);
    return Step::Done;
  }
  const uint8_t b1 = uint8_t(in[1]);
  if (b1 == '[') return parse_csi(final_pass);
  if (b1 == 'O') {
    // SS3, possibly with a modifier digit ("ESC O 5 P").
    size_t i = 2;
    while (i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) ++i;
    if (i >= in.size()) {
      // Parameters that run on past kMaxSequence without a final byte are dropped at once, so that
      // pending_ does not keep growing while it waits for one.
      if (i > kMaxSequence) {
        consume(in.size());
        return Step::Done;
      }
      if (!final_pass) return Step::Incomplete;
      if (i == 2) {  // nothing after "ESC O": Alt-Shift-O
        key(bios_key(PcKey::Char, KeyMods{false, false, true}, 'O'));
        consume(2);
      } else {
        consume(in.size());
      }
      return Step::Done;
    }
    const uint8_t fin = uint8_t(in[i]);
    if (fin < 0x40 || fin > 0x7E) {
      // No SS3 key: "ESC O" is Alt-Shift-O, a broken one is dropped; this
      // byte starts the next key (it may be the Esc of a reply).
      if (i == 2) key(bios_key(PcKey::Char, KeyMods{false, false, true}, 'O'));
      consume(i);
      return Step::Done;
    }
    const auto ps = params_of(in.substr(2, i - 2));
    // With one number it is the modifier, with two the second is: "ESC O 5 P" and "ESC O 1;5 P"
    // are both Ctrl-F1. With none the default 1 means no modifiers.
    const int mp = ps.size() > 1 ? param(ps, 1, 1) : param(ps, 0, 1);
    const KeyMods m = mods_of(mp);
    const auto console_key = linux_console_ ? console_keypad_key(in[i], m) : std::nullopt;
    key(console_key ? console_key : letter_key(in[i], m, true));
    consume(i + 1);
    return Step::Done;
  }
  if (b1 == uint8_t(kEsc)) {
    // Two Escs stay two Escs.
    key(bios_key(PcKey::Esc, {}));
    // Only the first Esc goes. The second may open a sequence of its own: "ESC ESC [ A" gives Esc
    // and then Up.
    consume(1);
    return Step::Done;
  }
  // Alt with a key.
  KeyMods alt{false, false, true};
  if (b1 < 0x20 || b1 == 0x7F) {
    if (b1 == 0x03 || b1 == 0x1A) {
      consume(1);  // the Esc is dropped, Ctrl-C still breaks, Ctrl-Z suspends
      return Step::Done;
    }
    key(control_key(b1, alt));
    consume(2);
    return Step::Done;
  }
  Utf8Step s = decode_utf8(in.substr(1));
  if (s.length == 0) {
    if (!final_pass) return Step::Incomplete;
    consume(in.size());
    return Step::Done;
  }
  // Alt with a character outside ASCII gives no key, but its bytes are still consumed, together
  // with the Esc.
  if (s.cp < 0x80) key(bios_key(PcKey::Char, alt, uint8_t(s.cp)));
  consume(1 + s.length);
  return Step::Done;
}

// "ESC [" sequences: keys and the terminal's answers.
TerminalDecoder::Step TerminalDecoder::parse_csi(bool final_pass) {
  const std::string_view in = pending_;
  auto consume = [&](size_t n) { pending_.erase(0, n); };
  // The Linux console's F1-F5: "ESC [ [ A" to "ESC [ [ E".
  if (in.size() >= 3 && in[2] == '[') {
    if (in.size() == 3) {
      if (!final_pass) return Step::Incomplete;
      consume(3);
      return Step::Done;
    }
    const uint8_t fin = uint8_t(in[3]);
    if (fin < 0x40 || fin > 0x7E) {
      consume(3);  // broken: go on with this byte
      return Step::Done;
    }
    // 'A' is F1, so 'C' gives F3. Other final bytes are consumed without a key.
    if (fin >= 'A' && fin <= 'E') key(bios_key(PcKey::F, {}, 0, fin - 'A' + 1));
    consume(4);
    return Step::Done;
  }
  size_t i = 2;
  while (i < in.size() && uint8_t(in[i]) >= 0x20 && uint8_t(in[i]) <= 0x3F) ++i;
  if (i >= in.size()) {
    if (i > kMaxSequence) {
      consume(in.size());
      return Step::Done;
    }
    if (!final_pass) return Step::Incomplete;
    if (i == 2) key(bios_key(PcKey::Char, KeyMods{false, false, true}, '['));  // Alt-[
    consume(in.size());
    return Step::Done;
  }
  // The scan stopped at the first byte outside 0x20 to 0x3F; a complete sequence has its final
  // byte, 0x40 to 0x7E, at this place.
  const uint8_t fin = uint8_t(in[i]);
  if (fin < 0x40 || fin > 0x7E) {
    // Broken sequence: drop what was read of it, go on with this byte.
    // "ESC [" with nothing of a sequence after it is Alt-[.
    if (i == 2) key(bios_key(PcKey::Char, KeyMods{false, false, true}, '['));
    consume(i);
    return Step::Done;
  }
  std::string_view body = in.substr(2, i - 2);
  char priv = 0;
  // A leading '<', '=', '>' or '?' marks a private sequence. It is taken off so that params_of()
  // sees just the numbers.
  if (!body.empty() && body[0] >= '<' && body[0] <= '?') {
    priv = body[0];
    body.remove_prefix(1);
  }
  bool has_intermediate = false;
  for (char c : body)
    if (uint8_t(c) < 0x30) has_intermediate = true;
  const auto ps = params_of(body);
  const size_t len = i + 1;
  const KeyMods m = mods_of(param(ps, 1, 1));

  // Bytes 0x20 to 0x2F before the final byte make it a different sequence, so it is swallowed
  // whole rather than mistaken for the key with the same final byte.
  if (has_intermediate) {
    consume(len);
    return Step::Done;
  }
  if (priv == '?' && fin == 'u') {
    event(TermEvent::Kind::KittyFlags, param(ps, 0, 0));
  } else if (priv == '?' && fin == 'c') {
    event(TermEvent::Kind::DeviceAttributes, param(ps, 0, 0));
  } else if (priv) {
    // other answers: dropped
  } else if (fin == '~' || fin == 'u') {
    // Two forms carry a character code: "ESC [ 27;5;106 ~" is Ctrl-j, with the code third, and
    // "ESC [ 99;5 u" is Ctrl-c, with the code first. Any other '~' sequence is a numbered key, as
    // in "ESC [ 5 ~" for PgUp.
    CodeKey ck;
    if (fin == '~' && param(ps, 0, 0) == 27)
      ck = key_for_code(param(ps, 2, 0), mods_of(param(ps, 1, 1)));
    else if (fin == 'u')
      ck = key_for_code(param(ps, 0, 0), m);
    else
      ck.key = tilde_key(param(ps, 0, 0), m);
    if (ck.event)
      event(*ck.event);
    else
      key(ck.key);
  } else if (fin == 'Z') {
    KeyMods sm = m;
    // The final byte 'Z' itself means Shift-Tab, so Shift is set even when no modifier was sent.
    sm.shift = true;
    key(bios_key(PcKey::Tab, sm));
  } else if (fin == 'R' && ps.size() == 2 && (param(ps, 0, 1) != 1 || expect_cursor_report_)) {
    // "ESC [ 1;5 R" can be Ctrl-F3 or a cursor in row 1, column 5. A first number other than 1 can
    // only be a report; with 1 it is read as one only while expect_cursor_report_ is set, and
    // otherwise falls through to letter_key().
    event(TermEvent::Kind::CursorReport, param(ps, 0, 1), param(ps, 1, 1));
  } else if (ps.size() <= 2 && param(ps, 0, 1) == 1) {
    key(letter_key(char(fin), m, false));
  }
  // Reached by known and unknown sequences alike, so one that matched nothing above is removed
  // whole and its bytes do not turn up as typed characters.
  consume(len);
  return Step::Done;
}

}  // namespace zv::platform
