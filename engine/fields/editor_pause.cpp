// The pause field: shows its prompt, waits for one key, and puts the cells
// back.  Esc and Up go back; any other key completes the field.

#include "engine/fields/editor.h"
#include "engine/screen/key_codes.h"

namespace zv {

FieldMove pause_field(FieldVisit& v) {
  EditorField f = editor_field(v);
  std::string prompt = variable_text(f.screen.module, f.el.var_operand);
  std::vector<Cell> saved = read_cells(f.row, f.col, int(prompt.size()));
  write_text(f.row, f.col, prompt, f.colour);
  uint16_t k = field_key();
  write_cells(f.row, f.col, saved);
  return k == kKeyEsc || k == kKeyUp ? FieldMove::kBack : FieldMove::kForward;
}

}  // namespace zv
