// Window frames: the line styles (characters of code page 437) and the one
// call that builds a row of a frame, used by every window that draws one,
// whether through screen elements or straight into video memory.
//
//   line               corners  across  down  join (left across right)
//   kSingle            ┌┐└┘     ─       │     ├─┤
//   kDouble            ╔╗╚╝     ═       ║     ╠═╣
//   kDoubleSingleJoin  ╔╗╚╝     ═       ║     ╟─╢   (the resets' prompts)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zv {

enum class FrameLine : uint8_t { kSingle, kDouble, kDoubleSingleJoin };

struct FrameStyle {
  FrameLine line;
  char top_left, top_right, bottom_left, bottom_right;
  char across, down;
  char join_left, join_across, join_right;
};

inline constexpr FrameStyle kFrameStyles[] = {
    {.line = FrameLine::kSingle,
     .top_left = '\xDA',
     .top_right = '\xBF',
     .bottom_left = '\xC0',
     .bottom_right = '\xD9',
     .across = '\xC4',
     .down = '\xB3',
     .join_left = '\xC3',
     .join_across = '\xC4',
     .join_right = '\xB4'},
    {.line = FrameLine::kDouble,
     .top_left = '\xC9',
     .top_right = '\xBB',
     .bottom_left = '\xC8',
     .bottom_right = '\xBC',
     .across = '\xCD',
     .down = '\xBA',
     .join_left = '\xCC',
     .join_across = '\xCD',
     .join_right = '\xB9'},
    {.line = FrameLine::kDoubleSingleJoin,
     .top_left = '\xC9',
     .top_right = '\xBB',
     .bottom_left = '\xC8',
     .bottom_right = '\xBC',
     .across = '\xCD',
     .down = '\xBA',
     .join_left = '\xC7',
     .join_across = '\xC4',
     .join_right = '\xB6'},
};

constexpr const FrameStyle& frame_style(FrameLine line) {
  return kFrameStyles[size_t(line)];
}
static_assert(frame_style(FrameLine::kSingle).line == FrameLine::kSingle &&
                  frame_style(FrameLine::kDouble).line == FrameLine::kDouble &&
                  frame_style(FrameLine::kDoubleSingleJoin).line == FrameLine::kDoubleSingleJoin,
              "frame styles out of the order of their lines");

enum class FrameRow { kTop, kSide, kJoin, kBottom };

// Row `row` (1-based) of a frame `height` rows high: the top, the bottom,
// the join line on `join_row` (0: none), a side otherwise.
FrameRow frame_row_at(int row, int height, int join_row = 0);

// One row of a frame `width` cells wide (at least 2).  A side row holds
// `inside` between its two sides: character 0 (the default) is transparent
// in a screen's text element, so what is painted within the window stays.
std::string frame_row(FrameLine line, FrameRow row, size_t width, char inside = '\0');

}  // namespace zv
