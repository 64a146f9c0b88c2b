// The terminal backend: the platform on a Linux terminal (standard input
// and output).
//
// Start: saves the terminal modes, switches to raw mode and the alternate
// screen, asks for keypad mode, xterm's modifyOtherKeys level 2 and Alt as
// an Esc prefix, and queries the kitty keyboard protocol (pushed only when
// the terminal answers the query before its device attributes answer).
// Restore (restore(), atexit, and the crash signals) undoes all of it in
// reverse order and puts the saved modes back.
//
// Signals: SIGINT notes a Ctrl-Break (in raw mode Ctrl-C arrives as a key
// and does the same).  SIGTERM and SIGHUP request termination: the engine's
// key wait sees terminate_requested() and ends the program through its
// normal exit path, which closes every file; a second one while the first
// is still pending restores the terminal and ends the process at once.
// SIGWINCH redraws.  A terminal smaller than 80 x 25 shows a one-line
// message and the program waits in flush() until it is large enough; a
// larger one shows the screen at its top left.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace zv::platform {

std::unique_ptr<Platform> make_terminal_platform();

// The message shown while the terminal is too small.
std::string too_small_message(int cols, int rows);

}  // namespace zv::platform
