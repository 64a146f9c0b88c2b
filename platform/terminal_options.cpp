/*
 * Turns environment variables into the settings the terminal backend starts with, and a cursor
 * report into a verdict on the terminal. The environment is reached through the lookup passed in,
 * and no state is kept between calls. An unusable charset, palette or delay counts as unset.
 */
#include "platform/terminal_options.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace zv::platform {

namespace {

// An unset variable and an empty one both come back as an empty view.
std::string_view value(const EnvLookup& env, const char* name) {
  const char* v = env(name);
  return v ? std::string_view(v) : std::string_view();
}

}  // namespace

TerminalOptions terminal_options(const EnvLookup& env) {
  TerminalOptions o;
  const std::string_view term = value(env, "TERM");
  o.linux_console = term == "linux" || term.starts_with("linux-");
  o.dumb = term == "dumb";

  const std::string_view charset = value(env, "ZV_CHARSET");
  if (charset == "utf8")
    o.charset = Charset::kUtf8;
  else if (charset == "dec")
    o.charset = Charset::kDec;
  else if (charset == "ascii")
    o.charset = Charset::kAscii;

  const std::string_view palette = value(env, "ZV_PALETTE");
  const std::string_view colorterm = value(env, "COLORTERM");
  if (palette == "vga")
    o.palette = Palette::kVga;
  else if (palette != "terminal" && (colorterm == "truecolor" || colorterm == "24bit"))
    o.palette = Palette::kVga;
  // The console's own palette is the PC's, and it takes 24-bit colours
  // only as the nearest of its 16.
  if (o.linux_console) o.palette = Palette::kTerminal;

  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string_view locale = value(env, name);
    if (locale.empty()) continue;
    // Without a dot, find gives npos, which substr would reject by throwing; the clamp yields an
    // empty codeset instead.
    const std::string_view codeset = locale.substr(std::min(locale.find('.'), locale.size()));
    o.locale_utf8 = codeset.starts_with(".UTF-8") || codeset.starts_with(".utf8") ||
                    codeset.starts_with(".utf-8") || codeset.starts_with(".UTF8");
    // The first non-empty variable decides, even against UTF-8: LC_ALL=C hides LANG=en_US.UTF-8.
    break;
  }

  const std::string_view delay = value(env, "ESCDELAY");
  // Five digits at most keep stoi within int; 20000 gets through here but then fails the 10000
  // limit, leaving the default.
  if (!delay.empty() && delay.size() <= 5 &&
      delay.find_first_not_of("0123456789") == std::string_view::npos) {
    const int ms = std::stoi(std::string(delay));
    if (ms <= 10000) o.esc_delay_ms = ms;
  }
  return o;
}

ProbeAnswer read_probe_answer(int row, int col) {
  return ProbeAnswer{.positions = row == kProbeRow,
                     .charset = col == 2 ? Charset::kUtf8 : Charset::kDec};
}

}  // namespace zv::platform
