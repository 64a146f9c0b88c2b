#include "engine/screen/blanker.h"

#include "engine/core/settings.h"
#include "platform/platform.h"

namespace zv {

namespace {
uint64_t g_idle_since = 0;
bool g_blanked = false;
platform::CursorShape g_saved_shape{};
uint8_t g_saved_border = 0;
}  // namespace

uint64_t ticks_in_ms(uint64_t ms) {
  return ms * kTicksPerMinute / 60000;
}
uint64_t ms_for_ticks(uint64_t ticks) {
  return (ticks * 60000 + kTicksPerMinute - 1) / kTicksPerMinute;
}

void reset_idle(uint64_t now_ms) {
  g_idle_since = now_ms;
}

int64_t ms_until_blank(uint64_t now_ms) {
  const uint16_t limit = settings().screen_blank_time;
  if (limit == 0 || display_blanked()) return -1;
  const uint64_t due = g_idle_since + ms_for_ticks(limit);
  return now_ms >= due ? 0 : int64_t(due - now_ms);
}

bool blank_if_idle(uint64_t now_ms) {
  if (ms_until_blank(now_ms) != 0) return false;
  blank_display();
  return true;
}

void blank_display() {
  auto& p = platform::platform();
  if (g_blanked && !p.display_enabled()) return;
  g_saved_shape = p.cursor_shape();
  g_saved_border = p.border();
  p.set_display_enabled(false);
  p.set_cursor_shape(platform::CursorShape{0x2F, 0});
  p.set_border(0);
  p.flush();
  g_blanked = true;
}

bool unblank_display() {
  if (!g_blanked) return false;
  g_blanked = false;
  auto& p = platform::platform();
  p.set_display_enabled(true);
  p.set_cursor_shape(g_saved_shape);
  p.set_border(g_saved_border);
  p.flush();
  return true;
}

// Blanked by the blanker and not switched on by anyone else (the Ctrl-Break
// poll switches the display on itself).
bool display_blanked() {
  if (g_blanked && platform::platform().display_enabled()) {
    // Someone else switched the display on: give back cursor and border.
    unblank_display();
  }
  return g_blanked;
}

}  // namespace zv
