/*
 * Translates attribute bytes through a replaceable 32-entry table and, as a separate step, to
 * monochrome attributes; map_colour does not consult the monochrome switch.
 */
#include "engine/screen/colour_map.h"

namespace zv {

namespace {
std::array<uint8_t, kColourMapSize> identity() {
  std::array<uint8_t, kColourMapSize> m{};
  for (int i = 0; i < kColourMapSize; ++i) m[i] = uint8_t(i);
  return m;
}
bool g_mono = false;
}  // namespace

std::array<uint8_t, kColourMapSize>& colour_map() {
  static std::array<uint8_t, kColourMapSize> m = identity();
  return m;
}

void reset_colour_map() {
  colour_map() = identity();
}

uint8_t map_colour(uint8_t attr) {
  const auto& m = colour_map();
  const int blink = (attr >> 7) & 1;
  // For 0x9E the foreground index is 14 + 16 = 30 and the background index 1; the identity map
  // gives 0x9E back.
  const uint8_t fg = m[(attr & 0x0F) + 16 * blink];
  const uint8_t bg = m[(attr >> 4) & 0x07];
  return uint8_t((fg & 0x0F) | ((bg & 0x07) << 4) | ((fg & 0x10) ? 0x80 : 0));
}

uint8_t map_colour_index(uint8_t index) {
  return colour_map()[index & 0x1F];
}

uint8_t mono_colour(uint8_t a) {
  uint8_t b = a & 0x77;
  if (b != 0x01) {
    const int fg = b & 0x07;
    const int bg = (b >> 4) & 0x07;
    // For 0x1F, b starts as 0x17; intensity on background 1 makes it 0x07, and restoring bit 3
    // gives 0x0F.
    if (a & 0x08)
      b = bg == 7 ? 0x70 : 0x07;
    else if (fg == bg)
      b = 0x00;
    else if (bg != 7 && fg != 0)
      b = 0x07;
    else
      b = 0x70;
  }
  return uint8_t(b | (a & 0x88));
}

bool mono_mapping_on() {
  return g_mono;
}
void set_mono_mapping(bool on) {
  g_mono = on;
}

}  // namespace zv
