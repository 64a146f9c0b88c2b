// The video layer: set-up of the display, the cursor shapes, the border.
//
// The display is the platform's 80 x 25 cell screen (platform/platform.h).
// It is a colour display: the monochrome mapping (colour_map.h) stays off
// unless set_mono_mapping() switches it on.  Writes to the cells are
// immediate; there is no video retrace to wait for, but the retrace-wait
// choice is still worked out as the PC does it: on at set-up, off when the
// environment variable TBXVID begins with "Y" or "y", and off when the
// setting retrace_wait_off is on.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace zv {

// Video set-up: the retrace-wait choice from TBXVID, the cursor shape read
// for restoring at the end.
void video_setup();

// Whether TBXVID asks for the retrace wait to be off ("Y" or "y" first).
bool tbxvid_retrace_off(const char* value);
bool retrace_wait_on();

enum class VideoCursor { kNormal, kOvertypeNumeric, kInsert, kHidden };

// Scan lines of the cursor shapes, colour / monochrome adapter:
//   normal underline 6-7 / 11-13, overtype in a numeric field 1-7 / 2-11,
//   insert mode 4-7 / 5-13, hidden start line 0x2F.
platform::CursorShape cursor_shape(VideoCursor kind, bool mono = false);

// Sets the border (overscan) colour: the colour-map entry `index`, low 4
// bits.  Never while the monochrome mapping is on.
void set_border_colour(uint8_t index);

// The cursor shape found at set-up, given back by the exit routines.
platform::CursorShape start_cursor_shape();

}  // namespace zv
