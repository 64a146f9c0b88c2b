// The field editors that ACCEPT hands entry, pause and text area fields to,
// and what they share: the key read for a field (alerted keys arrive as
// Enter), the error beep, the flash of a required field, and the insert
// flag forced for one field.
//
// Each editor returns kForward when the user completed the field and kBack
// when the user left it backwards; ACCEPT moves on from there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/picture.h"
#include "engine/fields/accept.h"
#include "engine/screen/field_value.h"

namespace zv {

// An editor's view of its field.
struct EditorField {
  ScreenContext& screen;
  FieldRecord& field;
  const ScreenElement& el;
  int number = 0;
  int copy = 1;
  int row = 1, col = 1;   // absolute position of the copy
  int width = 0;          // visible width
  uint8_t colour = 0;     // run-time colour
  uint8_t highlight = 0;  // run-time highlight colour
  std::optional<Picture> picture;
  std::optional<VariableInfo> var;
};
EditorField editor_field(FieldVisit& v);

// The next key for a field.  A key in an alert range sets the alerted flag
// and arrives as Enter; last_key keeps the real code.
uint16_t field_key();
// Whether a text is all blanks (an empty one is).
inline bool blank(std::string_view t) {
  return t.find_first_not_of(' ') == std::string_view::npos;
}
// A letter in the other case (the editors' Ctrl-backslash); other characters as
// they are.
inline char toggle_case(char c) {
  if (c >= 'a' && c <= 'z') return char(c - 32);
  if (c >= 'A' && c <= 'Z') return char(c + 32);
  return c;
}

// The error beep (150 Hz, 16 hundredths of a second).
void error_beep();
// Fills rows x width cells with blinking blocks in the highlight colour,
// beeps, and waits for a key, which becomes the first key the field reads
// next.
void flash_field(int row, int col, int rows, int width, uint8_t highlight);
// Drops a key kept by flash_field (the start of an ACCEPT).
void clear_pending_field_key();

// While the engine's own prompts run, the string editor also takes the
// keys Ctrl-Esc, Ctrl-Q (back) and Ctrl-Enter, Ctrl-F, Ctrl-P, Ctrl-S,
// Ctrl-U, Ctrl-X (forward); during an application's ACCEPT they beep.
void set_editor_prompt_keys(bool on);
bool editor_prompt_keys();

// Sets the insert flag for one field by its entry flags 0x2000 (overtype)
// and 0x4000 (insert); the previous value is put back on destruction.
class FieldInsertMode {
 public:
  explicit FieldInsertMode(uint16_t flags);
  ~FieldInsertMode();
  FieldInsertMode(const FieldInsertMode&) = delete;
  FieldInsertMode& operator=(const FieldInsertMode&) = delete;
  bool forced() const { return forced_; }

 private:
  bool forced_ = false;
  bool saved_ = false;
};

FieldMove string_editor(FieldVisit& v);
FieldMove picture_editor(FieldVisit& v);
FieldMove pause_field(FieldVisit& v);
FieldMove text_area_editor(FieldVisit& v);

}  // namespace zv
