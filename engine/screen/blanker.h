// The screen blanker.  When the setting screen_blank_time (timer ticks,
// 1092 a minute; 0: never) is not 0 and that much time passes while the
// engine waits for a key, the display is switched off: nothing shows, the
// cursor is hidden and the border set to 0.  The next key switches it on
// again, with the cursor shape and border it had, and is discarded by the
// key wait.  The idle time counts only while the key wait waits; the key
// wait resets it whenever a key arrives.
#pragma once

#include <cstdint>

namespace zv {

inline constexpr uint32_t kTicksPerMinute = 1092;

// Timer ticks in a span of milliseconds (18.2 ticks a second).
uint64_t ticks_in_ms(uint64_t ms);
// Milliseconds until `ticks` ticks have passed (rounded up).
uint64_t ms_for_ticks(uint64_t ticks);

// Starts the idle time again at now_ms.
void reset_idle(uint64_t now_ms);
// Milliseconds left until the display is blanked; -1 when the blanker is
// off or the display is already blank.
int64_t ms_until_blank(uint64_t now_ms);
// Blanks the display when its time has come; true when it did.
bool blank_if_idle(uint64_t now_ms);

void blank_display();
// Switches the display back on; true when it was blanked.
bool unblank_display();
bool display_blanked();

}  // namespace zv
