// What the terminal backend makes of its environment and of the terminal's
// answer at start.
//
//   variable     values           meaning
//   ZV_CHARSET   utf8, dec, ascii how characters are written (see
//                                 terminal_renderer.h); unset or anything
//                                 else: as the terminal's answer to the
//                                 UTF-8 probe says
//   ZV_PALETTE   vga, terminal    the PC's 16 colours as 24-bit colour, or
//                                 the terminal's own 16 colours; unset or
//                                 anything else: vga where COLORTERM is
//                                 truecolor or 24bit
//   TERM         linux            the Linux text console: its keys, bold
//                                 for bright colours, its own palette (which
//                                 is the PC's), none of xterm's key modes
//                dumb             refused: it cannot position the cursor
//   ESCDELAY     milliseconds     how long a lone Esc waits for the rest
//                                 of a key (0-10000; default 100)
//   LC_ALL, LC_CTYPE, LANG        the first one set names the character set
//                                 taken when the terminal does not answer
//                                 the UTF-8 probe
#pragma once

#include <functional>
#include <optional>

#include "platform/terminal_decoder.h"
#include "platform/terminal_renderer.h"

namespace zv::platform {

struct TerminalOptions {
  std::optional<Charset> charset;  // none: ask the terminal
  Palette palette = Palette::kTerminal;
  bool linux_console = false;
  bool dumb = false;
  int esc_delay_ms = TerminalDecoder::kEscTimeoutMs;
  bool locale_utf8 = false;  // the locale's character set is UTF-8
};

// Looks up an environment variable; nullptr when it is not set.
using EnvLookup = std::function<const char*(const char*)>;
TerminalOptions terminal_options(const EnvLookup& env);

// The UTF-8 probe: the cursor goes to row 2, column 1, "é" is written as
// UTF-8 (two bytes, neither of them a C1 control) and the terminal is asked
// where the cursor is.  A terminal that decodes UTF-8 answers column 2, one
// that takes each byte as a character column 3.  (Row 2: a report for row
// 1 reads the same as F3 with modifiers.)
inline constexpr int kProbeRow = 2;
inline constexpr char kUtf8Probe[] = "\x1b[2;1H\xc3\xa9\x1b[6n";

struct ProbeAnswer {
  bool positions = true;  // the cursor went where it was sent
  Charset charset = Charset::kDec;
};
// What an answer (the reported row and column) says.  For a terminal that
// does not answer, the locale is the only guess left: UTF-8 where it says
// so, else the DEC set.
ProbeAnswer read_probe_answer(int row, int col);

}  // namespace zv::platform
