/*
 * Supplies the hooks through which a lock wait draws its box, asks whether the user has given up
 * and removes the box. They share one optional block of saved screen cells, filled just while a
 * box is up, so a repeated hide does nothing.
 */
#include "engine/windows/wait_window.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/data/file_locks.h"
#include "engine/windows/message_box.h"
#include "platform/platform.h"

namespace zv {

namespace {

constexpr int kTop = 10;
constexpr int kRows = 5;
constexpr std::string_view kGiveUp = "Ctrl-Break gives up";

std::optional<SavedCells>& shown() {
  static std::optional<SavedCells> cells;
  return cells;
}

void show(const std::string& text) {
  const std::string line = text.substr(0, platform::kCols - 6);
  const int cols = int(std::max(line.size(), kGiveUp.size())) + 4;
  const int left = (platform::kCols - cols) / 2 + 1;
  // The old box goes first; otherwise the new one would save the old box's cells as its
  // background.
  if (shown()) restore_cells(*shown());
  shown() = open_engine_box(kTop, left, kRows, cols, {});
  put_text(kTop + 1, centred_col(left, cols, int(line.size())), line, error_colour());
  put_text(kTop + 3, centred_col(left, cols, int(kGiveUp.size())), kGiveUp, error_colour());
  platform::platform().flush();
}

bool gave_up() {
  // Reading ahead notes a Ctrl-Break typed on the terminal; other keys stay
  // in the buffer for when the statement is done.
  platform::platform().peek_key();
  if (!platform::break_pending()) return false;
  // Using up the break here keeps a later poll from finding it still pending.
  platform::clear_break();
  return true;
}

void hide() {
  if (!shown()) return;
  restore_cells(*shown());
  shown().reset();
  platform::platform().flush();
}

}  // namespace

void install_lock_wait_window() {
  set_lock_wait_hooks({.show = show, .gave_up = gave_up, .hide = hide});
}

}  // namespace zv
