// The window a statement shows while it waits for another program's lock
// (file_locks.h): a box of the engine's colour in the middle of the screen
// with the text "Waiting for USER (pid N)..." and "Ctrl-Break gives up"
// under it.  The cells under the box come back when the wait ends; the keys
// typed meanwhile stay in the keyboard buffer, and Ctrl-Break ends the wait
// (the statement then returns 32).
#pragma once

namespace zv {

// Makes the lock waits of the data files show this window.
void install_lock_wait_window();

}  // namespace zv
