/*
 * Builds window frames row by row: frame_row_at() sorts a row number into a kind, and frame_row()
 * draws that kind in a line style.
 */
#include "engine/screen/frame.h"

namespace zv {

FrameRow frame_row_at(int row, int height, int join_row) {
  // The edges win over the join, and a frame one row high is all top.
  if (row <= 1) return FrameRow::kTop;
  if (row >= height) return FrameRow::kBottom;
  if (row == join_row) return FrameRow::kJoin;
  return FrameRow::kSide;
}

std::string frame_row(FrameLine line, FrameRow row, size_t width, char inside) {
  const FrameStyle& s = frame_style(line);
  struct Ends {
    char left, fill, right;
  };
  Ends e{};
  switch (row) {
    case FrameRow::kTop:
      e = {s.top_left, s.across, s.top_right};
      break;
    case FrameRow::kSide:
      e = {s.down, inside, s.down};
      break;
    case FrameRow::kJoin:
      e = {s.join_left, s.join_across, s.join_right};
      break;
    case FrameRow::kBottom:
      e = {s.bottom_left, s.across, s.bottom_right};
      break;
  }
  // Width 0 gives an empty string, on which front() and back() would be undefined.
  if (width < 2) return std::string(width, e.left);
  std::string out(width, e.fill);
  out.front() = e.left;
  out.back() = e.right;
  return out;
}

}  // namespace zv
