/*
 * Keeps the TBXVID choice and the cursor shape captured by video_setup for later callers, and
 * turns cursor kinds and colour-map indexes into what the platform expects.
 */
#include "engine/screen/video.h"

#include <cstdlib>

#include "engine/core/settings.h"
#include "engine/screen/colour_map.h"

namespace zv {

namespace {
bool g_retrace = true;
platform::CursorShape g_start_shape{6, 7};
}  // namespace

bool tbxvid_retrace_off(const char* value) {
  return value && (value[0] == 'Y' || value[0] == 'y');
}

void video_setup() {
  g_retrace = true;
  if (tbxvid_retrace_off(std::getenv("TBXVID"))) g_retrace = false;
  // This has to run before the shape is first changed, or the changed shape would be kept as the
  // start shape.
  g_start_shape = platform::platform().cursor_shape();
}

bool retrace_wait_on() {
  // The setting is read at each call, whereas TBXVID counts only at set-up.
  return g_retrace && !settings().retrace_wait_off;
}

platform::CursorShape cursor_shape(VideoCursor kind, bool mono) {
  switch (kind) {
    case VideoCursor::kNormal:
      return mono ? platform::CursorShape{11, 13} : platform::CursorShape{6, 7};
    case VideoCursor::kOvertypeNumeric:
      return mono ? platform::CursorShape{2, 11} : platform::CursorShape{1, 7};
    case VideoCursor::kInsert:
      return mono ? platform::CursorShape{5, 13} : platform::CursorShape{4, 7};
    case VideoCursor::kHidden:
      break;
  }
  return platform::CursorShape{0x2F, 0};
}

void set_border_colour(uint8_t index) {
  if (mono_mapping_on()) return;
  platform::platform().set_border(map_colour_index(index) & 0x0F);
}

platform::CursorShape start_cursor_shape() {
  return g_start_shape;
}

}  // namespace zv
