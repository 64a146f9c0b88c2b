/*
 * Turns a key name into a BIOS key value in two stages: bios_key_by_name() peels the modifier
 * prefixes off the front, then base_key() matches what is left against the named keys, the
 * numbered keys and finally single characters. The BIOS values themselves come from bios_key(),
 * apart from characters outside 0x20-0x7E, which are built here.
 */
#include "platform/key_names.h"

#include <string>

#include "platform/bios_keys.h"
#include "platform/cp437.h"

namespace zv::platform {

namespace {

struct Named {
  std::string_view name;
  PcKey key;
  int number;
};

constexpr Named kNamed[] = {
    {"Esc", PcKey::Esc, 0},
    {"Enter", PcKey::Enter, 0},
    {"Backspace", PcKey::Backspace, 0},
    {"Tab", PcKey::Tab, 0},
    {"Space", PcKey::Space, 0},
    {"Up", PcKey::Up, 0},
    {"Down", PcKey::Down, 0},
    {"Left", PcKey::Left, 0},
    {"Right", PcKey::Right, 0},
    {"Home", PcKey::Home, 0},
    {"End", PcKey::End, 0},
    {"PgUp", PcKey::PgUp, 0},
    {"PgDn", PcKey::PgDn, 0},
    {"Ins", PcKey::Ins, 0},
    {"Del", PcKey::Del, 0},
    {"KP-Enter", PcKey::KpEnter, 0},
    {"KP-Plus", PcKey::KpPlus, 0},
    {"KP-Minus", PcKey::KpMinus, 0},
    {"KP-Star", PcKey::KpStar, 0},
    {"KP-Slash", PcKey::KpSlash, 0},
    {"KP-Dot", PcKey::KpDot, 0},
    {"KP-Center", PcKey::Kp5, 0},
    {"PrtSc", PcKey::PrtSc, 0},
};

std::optional<BiosKey> base_key(std::string_view base, KeyMods m) {
  for (const auto& n : kNamed)
    if (n.name == base) return bios_key(n.key, m, 0, n.number);
  if (base == "Minus") return bios_key(PcKey::Char, m, '-');
  // The length test lets a lone "F" fall through to the letter. "F12" runs through 1 and 12; a
  // non-digit after the F ends the search.
  if (base.size() >= 2 && base[0] == 'F') {
    int f = 0;
    for (char c : base.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      f = f * 10 + (c - '0');
    }
    return bios_key(PcKey::F, m, 0, f);
  }
  if (base.size() == 4 && base.substr(0, 3) == "KP-" && base[3] >= '0' && base[3] <= '9')
    return bios_key(PcKey::KpDigit, m, 0, base[3] - '0');
  Utf8Step s = decode_utf8(base);
  // The one decoded character must fill the whole base, so "AB" and misspelt key names end here.
  if (s.length == 0 || s.length != base.size() || s.cp == 0xFFFD) return std::nullopt;
  if (s.cp < 0x20 || s.cp == 0x7F) return std::nullopt;
  auto c = unicode_to_cp437(s.cp);
  if (!c) return std::nullopt;
  // No US key types these, so a modifier makes the name unknown. "é" gives character 0x82 with
  // scan code 0.
  if (*c < 0x20 || *c >= 0x7F) {
    if (m.shift || m.ctrl || m.alt) return std::nullopt;
    return BiosKey{*c, 0};
  }
  return bios_key(PcKey::Char, m, *c);
}

}  // namespace

std::optional<BiosKey> bios_key_by_name(std::string_view name) {
  KeyMods m;
  for (;;) {
    auto strip = [&](std::string_view p) {
      // Strictly longer, so that a base always remains. Prefixes may come in any order, and a
      // repeated one changes nothing.
      if (name.size() > p.size() && name.substr(0, p.size()) == p) {
        name.remove_prefix(p.size());
        return true;
      }
      return false;
    };
    if (strip("Shift-"))
      m.shift = true;
    else if (strip("Ctrl-"))
      m.ctrl = true;
    else if (strip("Alt-"))
      m.alt = true;
    else
      break;
  }
  return base_key(name, m);
}

}  // namespace zv::platform
