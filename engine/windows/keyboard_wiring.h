// The start-up wiring of the keyboard to the engine's own windows: the
// boxes (message window, Program Stop prompt, help) read their keys through
// the key wait, and the key wait polls Ctrl-Break with the Program Stop
// prompt.  The keyboard itself knows none of them.
#pragma once

namespace zv {

// The keyboard's state at start, the boxes' key reader and the default
// Ctrl-Break poll.
void install_keyboard();

}  // namespace zv
