// Upward hooks: services of the higher layers (screens, pictures, data files)
// that the core calls.  The layer that provides a service sets its hook at
// start-up; an unset hook falls back to the behaviour described with it.
// Layers may add hooks here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/bytes.h"
#include "engine/core/engine.h"
#include "engine/core/operand.h"

namespace zv {

struct ValueDescriptor;

// Position and colour of a screen field in the innermost open screen.
struct ScreenPlace {
  uint8_t row = 0;     // 1-based
  uint8_t column = 0;  // 1-based
  uint8_t attribute = 0;
};

// The memo and record entries of a file entry (code 37).
struct FileParts {
  FarAddress memo = kNoAddress;    // memo entry (41), or none
  FarAddress record = kNoAddress;  // record entry (29), or none
};

struct Hooks {
  // Where a screen element (codes 10, 11, 12, 56, 55) stands when it belongs
  // to the innermost open screen; nullopt otherwise.  Unset: nullopt.
  std::function<std::optional<ScreenPlace>(const EntryRef& element)> screen_place;
  // Text of the cells of a type-14 or type-16 descriptor (d.length cells at
  // d.row, d.column).  Only called when d.on_screen.  Unset: blanks.
  std::function<std::string(const ValueDescriptor& d)> read_screen_field;
  // Writes `text` (already cut or padded to d.length) into the cells of a
  // type-14 or type-16 descriptor in d.attribute.  Only called when
  // d.on_screen.  Unset: nothing.
  std::function<void(const ValueDescriptor& d, std::string_view text)> write_screen_field;
  // Stores `text` into a text area field (screen code 0x37), spread over its
  // rows, each row the field's width.  Unset: nothing.
  std::function<void(const ValueDescriptor& d, std::string_view text)> write_text_area;

  // Value text to display text through a picture entry (code 19 bytes).
  // Unset: the text cut or blank-padded to the picture's width.
  std::function<std::string(ByteView picture, std::string_view value_text)> format_picture;
  // Display text back to a number text.  Unset: the text itself.
  std::function<std::string(ByteView picture, std::string_view display_text)> deformat_picture;

  // RETURN closes, innermost first, every open screen whose declaration
  // table is `decl_table`.  Unset: nothing.
  std::function<void(FarAddress decl_table)> close_procedure_screens;

  // The memo and record entries of a file entry, for clear_record.
  // Unset: none.
  std::function<FileParts(const EntryRef& file)> file_parts;
};

Hooks& hooks();

}  // namespace zv
