/*
 * Checks how environment variables turn into terminal options: character set, palette, console
 * flag, Esc delay and locale guess. Every case passes its own map through options_with, so the
 * real environment of the test run plays no part.
 */
#include "platform/terminal_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zv::platform {
namespace {

// Stands in for getenv and, like it, returns null for a variable that is not set. The returned
// pointers belong to env and last only as long as the map.
TerminalOptions options_with(const std::map<std::string, std::string>& env) {
  return terminal_options([&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(TerminalOptions, FromTheEnvironment) {
  // An empty charset means that no setting decided it, which also holds for an unknown name. For
  // the palette, the Linux console outranks ZV_PALETTE, and ZV_PALETTE outranks COLORTERM. An
  // unusable ESCDELAY falls back to 100: 99999 is not capped, while 0 is accepted as given.
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::optional<Charset> charset;
    Palette palette;
    bool console;
    int esc_delay;
  } cases[] = {
      {"nothing set", {{"TERM", "xterm"}}, std::nullopt, Palette::kTerminal, false, 100},
      {"charset utf8", {{"ZV_CHARSET", "utf8"}}, Charset::kUtf8, Palette::kTerminal, false, 100},
      {"charset dec", {{"ZV_CHARSET", "dec"}}, Charset::kDec, Palette::kTerminal, false, 100},
      {"charset ascii", {{"ZV_CHARSET", "ascii"}}, Charset::kAscii, Palette::kTerminal, false, 100},
      {"unknown charset: ask",
       {{"ZV_CHARSET", "latin1"}},
       std::nullopt,
       Palette::kTerminal,
       false,
       100},
      {"palette vga", {{"ZV_PALETTE", "vga"}}, std::nullopt, Palette::kVga, false, 100},
      {"truecolor terminal", {{"COLORTERM", "truecolor"}}, std::nullopt, Palette::kVga, false, 100},
      {"24bit terminal", {{"COLORTERM", "24bit"}}, std::nullopt, Palette::kVga, false, 100},
      {"terminal palette kept",
       {{"COLORTERM", "truecolor"}, {"ZV_PALETTE", "terminal"}},
       std::nullopt,
       Palette::kTerminal,
       false,
       100},
      {"console keeps its palette",
       {{"TERM", "linux"}, {"ZV_PALETTE", "vga"}},
       std::nullopt,
       Palette::kTerminal,
       true,
       100},
      {"ESCDELAY", {{"ESCDELAY", "250"}}, std::nullopt, Palette::kTerminal, false, 250},
      {"ESCDELAY 0", {{"ESCDELAY", "0"}}, std::nullopt, Palette::kTerminal, false, 0},
      {"ESCDELAY not a number",
       {{"ESCDELAY", "fast"}},
       std::nullopt,
       Palette::kTerminal,
       false,
       100},
      {"ESCDELAY negative", {{"ESCDELAY", "-5"}}, std::nullopt, Palette::kTerminal, false, 100},
      {"ESCDELAY too long", {{"ESCDELAY", "99999"}}, std::nullopt, Palette::kTerminal, false, 100},
  };
  for (const auto& c : cases) {
    const TerminalOptions o = options_with(c.env);
    EXPECT_EQ(o.charset, c.charset) << c.what;
    EXPECT_EQ(o.palette, c.palette) << c.what;
    EXPECT_EQ(o.linux_console, c.console) << c.what;
    EXPECT_EQ(o.esc_delay_ms, c.esc_delay) << c.what;
  }
  EXPECT_TRUE(options_with({{"TERM", "dumb"}}).dumb);

  // The locale, only a guess for a terminal that does not answer the probe.
  struct Locale {
    // LC_ALL outranks LANG, so LANG=C.UTF-8 with LC_ALL=C is not UTF-8; LC_CTYPE outranks LANG as
    // well.
    std::map<std::string, std::string> env;
    bool utf8;
  } locales[] = {
      {{}, false},
      {{{"LANG", "C.UTF-8"}}, true},
      {{{"LANG", "en_US.utf8"}}, true},
      {{{"LANG", "de_DE.ISO-8859-1"}}, false},
      {{{"LANG", "C.UTF-8"}, {"LC_ALL", "C"}}, false},
      {{{"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}}, true},
  };
  for (const auto& l : locales) EXPECT_EQ(options_with(l.env).locale_utf8, l.utf8) << l.env.size();
  // TERM need not be exactly "linux"; this longer name counts as the console too.
  EXPECT_TRUE(options_with({{"TERM", "linux-16color"}}).linux_console);
}

}  // namespace
}  // namespace zv::platform
