// The terminal backend: the platform on a Linux terminal (standard input
// and output).
//
// Start: TERM=dumb is refused with one line on stderr (exit status 2).
// Otherwise the terminal modes are saved, raw mode and the alternate screen
// are set, keypad mode, xterm's modifyOtherKeys level 2 and Alt as an Esc
// prefix asked for (the Linux console gets keypad mode only), and the kitty
// keyboard protocol queried (pushed only when the terminal answers the
// query before its device attributes answer).  Unless ZV_CHARSET says, the
// UTF-8 probe (terminal_options.h) tells how characters are written; the
// wait for its answer ends at the device attributes answer or after
// kProbeTimeoutMs (without an answer the locale decides), and an answer
// that comes later still counts.  A terminal
// whose answer shows that it did not move the cursor is refused.  A
// terminal smaller than 80 x 25 is asked to become 80 x 26 (xterm's window
// operation CSI 8;rows;cols t) and is given its old size back at the end.
// Restore (restore(), atexit, the crash signals and a suspend) undoes all of
// it in reverse order and puts the saved modes back.
//
// Signals: SIGINT notes a Ctrl-Break (in raw mode Ctrl-C arrives as a key
// and does the same).  SIGTERM and SIGHUP request termination: the engine's
// key wait sees terminate_requested() and ends the program through its
// normal exit path, which closes every file; a second one while the first
// is still pending restores the terminal and ends the process at once.
// SIGTSTP (and Ctrl-Z, which arrives as a key in raw mode) suspends: the
// terminal is restored, the process stops, and when it goes on the terminal
// is taken again and the screen repainted; after any other stop, SIGCONT
// sets the modes again and repaints.  SIGWINCH redraws.  While the
// terminal is smaller than 80 x 25 it shows what size it is, what size is
// needed and how to get there, and the program waits in flush() until it is
// large enough.  Keys typed meanwhile are dropped; Esc or Ctrl-C then ends
// the program as a terminate request does.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace zv::platform {

std::unique_ptr<Platform> make_terminal_platform();

// The message shown while the terminal is too small.
std::string too_small_message(int cols, int rows);

}  // namespace zv::platform
