/*
 * Gives the field editors their key input, the flash of a field and a scoped insert mode.
 * field_key hands out the key that flash_field held back before it waits for a new one, and turns
 * an alerted key into Enter with the alerted flag set. At most one key is pending, and accept()
 * drops it when it starts.
 */
#include "engine/fields/editor.h"

#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"

namespace zv {

namespace {

std::optional<uint16_t> g_pending;
bool g_prompt_keys = false;

}  // namespace

EditorField editor_field(FieldVisit& v) {
  const ScreenElement& e = v.element();
  EditorField f{v.screen, v.field, e, 0, 1, 1, 1, 0, 0, 0, std::nullopt, std::nullopt};
  f.number = v.number;
  f.copy = v.copy;
  CellPos p = element_pos(v.screen, v.field.element, v.copy);
  f.row = p.row;
  f.col = p.col;
  f.width = element_width(v.screen, v.field.element);
  f.colour = e.runtime_colour;
  f.highlight = e.runtime_highlight;
  f.picture = operand_picture(v.screen.module, e.picture_operand);
  f.var = variable_info(v.screen.module, e.var_operand);
  return f;
}

uint16_t field_key() {
  uint16_t code;
  if (g_pending) {
    code = *g_pending;
    g_pending.reset();
  } else {
    code = wait_key();
  }
  if (key_alerted(code)) {
    set_alerted_flag(true);
    return kKeyEnter;
  }
  return code;
}

void error_beep() {
  beep();
}

void flash_field(int row, int col, int rows, int width, uint8_t highlight) {
  for (int r = 0; r < rows; ++r) fill_chars(row + r, col, width, 0xDB, uint8_t(highlight | 0x80));
  error_beep();
  // The key that ends the flash is not taken: it is the first key of the
  // renewed entry.
  g_pending = wait_key();
}

void clear_pending_field_key() {
  g_pending.reset();
}

void set_editor_prompt_keys(bool on) {
  g_prompt_keys = on;
}
bool editor_prompt_keys() {
  return g_prompt_keys;
}

FieldInsertMode::FieldInsertMode(uint16_t flags) {
  saved_ = insert_mode();
  // If both bits are set, insert wins.
  if (flags & kEntryInsert) {
    forced_ = true;
    set_insert_mode(true);
  } else if (flags & kEntryOvertype) {
    forced_ = true;
    set_insert_mode(false);
  }
}

FieldInsertMode::~FieldInsertMode() {
  // Restores the mode only when the constructor forced one; otherwise a change made while the
  // object lived stays in effect afterwards.
  if (forced_) set_insert_mode(saved_);
}

}  // namespace zv
