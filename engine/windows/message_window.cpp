/*
 * Writes console-like text into a box that is on the screen only during a call. Each write draws
 * the box, paints the kept message area into it, adds the text on the bottom row, keeps the
 * changed area and puts the screen back, so the next write goes on where this one stopped. Writing
 * marks the text as pending; acknowledging shows the same area again, waits for a key and clears
 * the mark.
 */
#include "engine/windows/message_window.h"

#include <vector>

#include "engine/core/dump_file.h"
#include "engine/core/settings.h"
#include "engine/screen/key_bar.h"
#include "engine/screen/window.h"
#include "engine/windows/help_window.h"
#include "engine/windows/message_box.h"
#include "engine/windows/stop_prompt.h"

namespace zv {
namespace {

constexpr int kAreaRows = kMessageAreaBottom - kMessageAreaTop + 1;  // 8
constexpr int kAreaCols = kMessageAreaRight - kMessageAreaLeft + 1;  // 59
constexpr int kPauseLines = 8;

struct MessageWindowState {
  std::vector<platform::Cell> area;  // kept cells of the message area
  int line_count = 0;
  int write_col = kMessageAreaLeft;
  bool pending = false;
  bool acknowledging = false;
  std::string help_topic;
};

MessageWindowState& state() {
  static MessageWindowState s;
  return s;
}

void ensure_area() {
  auto& s = state();
  // An empty area means first use or a reset. Kept cells carry their own attribute, so a later
  // change of the error colour does not recolour them.
  if (s.area.empty()) s.area.assign(size_t(kAreaRows * kAreaCols), {uint8_t(' '), error_colour()});
}

SavedCells show_window() {
  ensure_area();
  SavedCells under =
      open_engine_box(kMessageTop, kMessageLeft, kMessageRows, kMessageCols, "Program Halt");
  // The area is stored row by row, the order in which save_cells fills and restore_cells reads it.
  SavedCells area{kMessageAreaTop, kMessageAreaLeft, kAreaRows, kAreaCols, state().area};
  restore_cells(area);
  return under;
}

void keep_area() {
  state().area = save_cells(kMessageAreaTop, kMessageAreaLeft, kAreaRows, kAreaCols).cells;
}

void show_prompt() {
  put_text(kMessagePromptRow, kMessagePromptCol, kMessagePrompt, error_colour());
}

void remove_prompt() {
  put_text(kMessagePromptRow, kMessagePromptCol, std::string(kMessagePrompt.size(), ' '),
           error_colour());
}

// Moves the message area up one row and blanks its bottom row.
void scroll_area_up() {
  auto& p = platform::platform();
  for (int r = kMessageAreaTop; r < kMessageAreaBottom; ++r)
    for (int c = kMessageAreaLeft; c <= kMessageAreaRight; ++c) p.cell(r, c) = p.cell(r + 1, c);
  for (int c = kMessageAreaLeft; c <= kMessageAreaRight; ++c)
    p.cell(kMessageAreaBottom, c) = {uint8_t(' '), error_colour()};
}

void wait_for_key() {
  static constexpr KeyBarItem kKeys[] = {{"Any key", "Go on"}};
  BoxKeyBar bar(kKeys);
  platform::platform().flush();
  read_box_key();
}

}  // namespace

void message_window_write(std::string_view text) {
  auto& s = state();
  SavedCells under = show_window();
  const uint8_t a = error_colour();

  std::string line;
  auto end_line = [&] {
    if (!line.empty()) put_text(kMessageAreaBottom, s.write_col, line, a);
    line.clear();
    // The pause comes before the scroll, while the eighth line is still on row 17 and the first on
    // row 10, so all eight can be read. Wrapped rows count as lines, and the count carries over
    // from one write to the next.
    if (++s.line_count >= kPauseLines) {
      show_prompt();
      if (settings().message_pause) {
        wait_for_key();
        s.pending = false;
      }
      remove_prompt();
      s.line_count = 0;
    }
    scroll_area_up();
    s.write_col = kMessageAreaLeft;
  };

  for (char ch : text) {
    if (ch == '\r') continue;
    // A full row ends only when another character comes: 59 characters fill columns 12 to 70, and
    // a line feed after them ends that one row without adding a blank one. This also holds when
    // the line feed comes in the next write, with write_col at 71.
    if (ch != '\n' && s.write_col + int(line.size()) <= kMessageAreaRight) {
      line += ch;
      continue;
    }
    end_line();
    if (ch != '\n') line += ch;
  }
  if (!line.empty()) {
    put_text(kMessageAreaBottom, s.write_col, line, a);
    s.write_col += int(line.size());
  }

  s.pending = true;
  // The area must be read back before the cells under the box return, or the screen beneath would
  // be kept as message text.
  keep_area();
  restore_cells(under);
  append_to_dump(text);
}

void message_window_acknowledge() {
  auto& s = state();
  if (!s.pending || s.acknowledging) return;
  s.acknowledging = true;
  bool poll_was_on = break_poll_enabled();
  // Undoes the settings below however the function is left, an exception included.
  struct Done {
    bool poll;
    ~Done() {
      state().acknowledging = false;
      set_break_poll_enabled(poll);
      set_help_topic_override(std::nullopt);
    }
  } done{poll_was_on};
  // With the poll off, poll_ctrl_break leaves a break pending for a later poll instead of opening
  // the stop prompt over this box.
  set_break_poll_enabled(false);
  set_help_topic_override(s.help_topic);
  // Help opens next to the cursor area, here the top row of the box.
  set_cursor_area(kMessageTop, kMessageLeft, 1, kMessageCols);
  SavedCells under = show_window();
  show_prompt();
  wait_for_key();
  s.pending = false;
  remove_prompt();
  restore_cells(under);
}

void set_message_help_topic(std::string topic) {
  state().help_topic = std::move(topic);
}

bool message_window_pending() {
  return state().pending;
}
int message_window_line_count() {
  return state().line_count;
}
int message_window_write_col() {
  return state().write_col;
}

void reset_message_window() {
  state() = MessageWindowState{};
}

}  // namespace zv
