// Values that move between screen fields and the variables they name.
//
// Operands stored inside screen elements are relative to the element's own
// declaration table: every function here takes that table's module pair and
// evaluates the operand in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/operand.h"
#include "engine/core/picture.h"
#include "engine/core/value.h"

namespace zv {

// What a field needs to know of its variable.
struct VariableInfo {
  ValueType type = ValueType::kStringVar;
  uint16_t length = 0;  // bytes; characters for strings
  bool numeric() const { return is_number_type(type); }
};
std::optional<VariableInfo> variable_info(const ModulePair& m, Operand var);

// The value text of a variable: the decimal text of a number, the text of
// a string, and for a picture-string variable the value its formatted text
// reads back as.  Memo-length strings are returned whole.
std::string variable_value_text(const ModulePair& m, Operand var);
// The variable's plain text (strings: the stored characters).
std::string variable_text(const ModulePair& m, Operand var);

// Stores a plain text into a variable by the conversion rules (numbers read
// the text; strings are cut or blank-padded; strings longer than 255
// characters, such as memos, are stored whole).
void store_variable_text(const ModulePair& m, Operand var, std::string_view text);
// Stores the display text of a field shown through `picture` (none: a plain
// text): numbers receive the value the text reads back as, strings the text
// itself, picture-string variables the value formatted through their own
// picture.
void store_field_text(const ModulePair& m, Operand var, const std::optional<Picture>& picture,
                      std::string_view display_text);
// Clears a variable: blanks for strings, zero for numbers.
void clear_variable(const ModulePair& m, Operand var);

// Numbers held in operands (row and column operands, repeat indexes,
// backward-field references).
int32_t read_number(const ModulePair& m, Operand op);
void write_number(const ModulePair& m, Operand op, int32_t value);

// The picture an element names; nullopt for none or a damaged entry.
std::optional<Picture> operand_picture(const ModulePair& m, Operand picture);
// The display text of a value text under a picture (none: the text itself).
std::string format_for_field(const std::optional<Picture>& picture, std::string_view value_text);

}  // namespace zv
