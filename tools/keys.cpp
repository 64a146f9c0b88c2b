// tbxutil keys: shows, for every key pressed, the engine key code and its
// name ("280 Ctrl-Enter") with the BIOS value behind it.  Ctrl-C or two Esc
// in a row end it, and the lines of every key pressed are then written to
// standard output, on the terminal's own screen.  Keys are translated as with the enhanced keyboard
// services, so every key the terminal can send shows.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "platform/platform.h"
#include "tools/command.h"

namespace zv::tools {

namespace {

constexpr uint8_t kTitleAttr = 0x1F;
constexpr uint8_t kTextAttr = 0x07;
constexpr int kFirstLine = 3;

void put(platform::Platform& p, int row, const std::string& text, uint8_t attr) {
  for (int c = 1; c <= platform::kCols; ++c) {
    const size_t i = size_t(c - 1);
    p.cell(row, c) = platform::Cell{uint8_t(i < text.size() ? text[i] : ' '), attr};
  }
}

// "280 Ctrl-Enter   (BIOS 1C0A, shift 04)": for the screen with a character
// key as its code page 437 byte, for the log left on the terminal as UTF-8.
std::string describe(platform::BiosKey k, bool utf8) {
  const uint16_t code = translate_key(k);
  char bios[40];
  std::snprintf(bios, sizeof bios, "(BIOS %04X, shift %02X)", k.value, k.shift);
  if (code == 0) return std::string("0 ignored ") + bios;
  const std::string name = key_name(code);
  std::string line =
      std::to_string(code) + " " + (code < 256 && !utf8 ? std::string(1, char(code)) : name);
  // Padded to 24 columns: a UTF-8 character's continuation bytes take none.
  size_t columns = 0;
  for (char c : line) columns += utf8 && (uint8_t(c) & 0xC0) == 0x80 ? 0 : 1;
  if (columns < 24) line.append(24 - columns, ' ');
  return line + bios;
}

constexpr const char* kHelp =
    "Shows, for every key pressed, the code the program sees and its name\n"
    "(\"280 Ctrl-Enter\") with the terminal's key behind it.  Ctrl-C, or Esc\n"
    "twice, ends it, and leaves the lines of every key pressed on the terminal.\n"
    "Needs a terminal.\n"
    "Exit status: 0, or 2 for bad usage or without a terminal.\n";

int keys_command(const std::vector<std::string>& args) {
  if (!args.empty()) return usage_error("keys", "takes no arguments");
  const std::string refusal = platform::backend_refusal();
  if (!refusal.empty()) {
    std::fprintf(stderr, "tbxutil keys: %s\n", refusal.c_str());
    return kExitUsage;
  }
  platform::Platform& p = platform::select_platform();
  for (int r = 1; r <= platform::kRows; ++r) put(p, r, "", kTextAttr);
  put(p, 1, " tbxutil keys: press keys to see their codes; Ctrl-C or Esc Esc ends", kTitleAttr);
  p.set_cursor_shape(platform::CursorShape{0x2F, 0});
  std::vector<std::string> lines;  // on the screen
  std::vector<std::string> log;    // every key, left on the terminal at the end
  bool last_esc = false;
  for (;;) {
    p.flush();
    std::optional<platform::BiosKey> k = p.read_key(-1);
    if (platform::break_pending() || platform::terminate_requested()) break;
    if (!k) continue;
    const uint16_t code = translate_key(*k);
    lines.push_back(describe(*k, false));
    log.push_back(describe(*k, true));
    const int room = platform::kRows - kFirstLine + 1;
    if (int(lines.size()) > room) lines.erase(lines.begin());
    for (int i = 0; i < room; ++i)
      put(p, kFirstLine + i, i < int(lines.size()) ? lines[size_t(i)] : "", kTextAttr);
    if (code == kKeyEsc && last_esc) break;
    last_esc = code == kKeyEsc;
  }
  p.flush();
  p.restore();
  platform::clear_break();
  // The codes stay on the terminal once its screen is back, to be copied.
  for (const std::string& line : log) std::printf("%s\n", line.c_str());
  return kExitOk;
}

const ToolCommand kKeys("keys", "keys", "show the engine code and name of every key pressed", kHelp,
                        keys_command);

}  // namespace

}  // namespace zv::tools
