// The colour map and the monochrome mapping that every attribute written to
// the screen passes through.
//
// Colour map: 32 entries.  Entries 0-15 translate foregrounds, 16-31
// blinking foregrounds (index = foreground + 16 * blink; bit 4 of the entry
// is the resulting blink bit); entries 0-7 also translate backgrounds.  The
// map is the identity at start and nothing in this system changes it.
//
// Monochrome mapping (on for a monochrome display): b = a without bits 3
// and 7; b = 0x01 (underline) stays; otherwise with intensity b = 0x70 on
// background 7, else 0x07; without, b = 0 when foreground equals
// background, 0x07 when the background is not 7 and the foreground not 0,
// else 0x70; the result is b with a's bits 3 and 7 put back.
#pragma once

#include <array>
#include <cstdint>

namespace zv {

inline constexpr int kColourMapSize = 32;

// The map (identity at start); writable for tests.
std::array<uint8_t, kColourMapSize>& colour_map();
void reset_colour_map();

// An attribute through the colour map.
uint8_t map_colour(uint8_t attr);
// A colour index 0-31 (the border colour of a screen) through the map.
uint8_t map_colour_index(uint8_t index);

// The monochrome mapping of an attribute (the rule above, always applied).
uint8_t mono_colour(uint8_t attr);
// Whether the display is monochrome and attributes get mono_colour().
bool mono_mapping_on();
void set_mono_mapping(bool on);

}  // namespace zv
