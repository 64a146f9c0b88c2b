// The Program Stop prompt: a box of 7 rows by 50 columns at row 10, column
// 16, titled "Program Stop", that shows a message (row 13) and "Press Esc to
// quit program, Enter to continue" (row 15), both centred within 46 columns
// from column 18.
//
//   Esc, Ctrl-Esc, Ctrl-Q   put the screen back and end the program with
//                           exit status 0 (the exit routines run);
//   Enter, Ctrl-Enter       put the screen back and go on;
//   any other key           the error beep.
//
// While the prompt is shown a Ctrl-Break ends the program at once with exit
// status 0.  With the setting stop_prompt_off nothing is shown and the
// program goes on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zv {

inline constexpr int kStopTop = 10;
inline constexpr int kStopLeft = 16;
inline constexpr int kStopRows = 7;
inline constexpr int kStopCols = 50;
inline constexpr int kStopTextCol = 18;
inline constexpr int kStopTextWidth = 46;
inline constexpr std::string_view kStopPrompt = "Press Esc to quit program, Enter to continue";

// The message as the box shows it: its first 46 characters (NUL read as a
// blank), without leading blanks and without trailing blanks, backspaces,
// tabs, line feeds and carriage returns.
std::string stop_message_text(std::string_view message);

// Shows the prompt with `message`; returns when the user goes on.
void program_stop(std::string_view message);

// The statement form: without an operand the message is "NO REASON GIVEN";
// with one, the operand's text between apostrophes (when it is shorter than
// 252 characters; a longer text is shown as it is).
void program_stop_statement(std::optional<std::string_view> operand);

// True while the prompt is on the screen (the Ctrl-Break poll then ends the
// program instead of asking again).
bool program_stop_active();

// The Ctrl-Break poll of the key wait and the file waits: when a break is
// pending, clears it, switches the display back on and asks through
// program_stop("Ctrl-Break").  While the prompt is shown a break ends the
// program with status 0.
void poll_ctrl_break();

// Switches the poll off (while the message window waits) and on again.
void set_break_poll_enabled(bool on);
bool break_poll_enabled();

}  // namespace zv
