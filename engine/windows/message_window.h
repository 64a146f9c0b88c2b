// The engine's message window, titled "Program Halt": a box of 12 rows by
// 63 columns at row 8, column 10, in the error colour, whose message area
// (rows 10 to 17, columns 12 to 70) scrolls like a console.  Run-time error
// reports are written here; every text written is also appended to the
// dump file.
//
// The window is only on the screen while a text is written into it or
// while the user is asked to acknowledge it; in between its message area is
// kept, together with the line count since the last pause, the write column
// (where the next text continues on the bottom row) and the pending mark
// (text written that the user has not acknowledged yet).
#pragma once

#include <string>
#include <string_view>

namespace zv {

inline constexpr int kMessageTop = 8;
inline constexpr int kMessageLeft = 10;
inline constexpr int kMessageRows = 12;
inline constexpr int kMessageCols = 63;
inline constexpr int kMessageAreaTop = 10;
inline constexpr int kMessageAreaBottom = 17;
inline constexpr int kMessageAreaLeft = 12;
inline constexpr int kMessageAreaRight = 70;
inline constexpr int kMessagePromptRow = 18;
inline constexpr int kMessagePromptCol = 29;
inline constexpr std::string_view kMessagePrompt = "Press any key to continue";

// Writes `text` into the window (carriage returns ignored, line feeds end
// lines, long lines wrap) and appends it unchanged to the dump file.  After
// every 8 lines the window shows "Press any key to continue" and, when the
// setting message_pause is on, waits for a key.
void message_window_write(std::string_view text);

// When text is pending: shows the window again with "Press any key to
// continue" and waits for a key.  `help_topic` is the help topic while it
// waits (the code string of the error being reported).  Does nothing while
// an acknowledgment is already under way.
void message_window_acknowledge();
void set_message_help_topic(std::string topic);

bool message_window_pending();

// State of the window for tests: line count, write column.
int message_window_line_count();
int message_window_write_col();

// Start-of-run state: a blank area in the error colour, nothing pending.
void reset_message_window();

}  // namespace zv
