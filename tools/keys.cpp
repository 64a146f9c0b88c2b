// tbxutil keys: shows, for every key pressed, the engine key code and its
// name ("280 Ctrl-Enter") with the BIOS value behind it.  Ctrl-C or two Esc
// in a row end it.  Keys are translated as with the enhanced keyboard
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

std::string describe(platform::BiosKey k) {
  const uint16_t code = translate_key(k);
  char bios[40];
  std::snprintf(bios, sizeof bios, "(BIOS %04X, shift %02X)", k.value, k.shift);
  if (code == 0) return std::string("0 ignored ") + bios;
  std::string name = key_name(code);
  // Names of characters are UTF-8; the screen shows code page 437.
  std::string shown = code < 256 ? std::string(1, char(code)) : name;
  std::string line = std::to_string(code) + " " + shown;
  line.resize(24, ' ');
  return line + bios;
}

constexpr const char* kHelp =
    "Shows, for every key pressed, the code the program sees and its name\n"
    "(\"280 Ctrl-Enter\") with the terminal's key behind it.  Ctrl-C, or Esc\n"
    "twice, ends it.  Needs a terminal.\n"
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
  std::vector<std::string> lines;
  bool last_esc = false;
  for (;;) {
    p.flush();
    std::optional<platform::BiosKey> k = p.read_key(-1);
    if (platform::break_pending() || platform::terminate_requested()) break;
    if (!k) continue;
    const uint16_t code = translate_key(*k);
    lines.push_back(describe(*k));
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
  return kExitOk;
}

const ToolCommand kKeys("keys", "keys", "show the engine code and name of every key pressed", kHelp,
                        keys_command);

}  // namespace

}  // namespace zv::tools
