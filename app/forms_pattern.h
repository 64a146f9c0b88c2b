// The pattern of the update forms.  A form edits one record of one file as
// ACTION asks: 1 add (the buffer was cleared by the caller), 2 change, 3
// delete (the buffer holds the record).  Its fields, in field order:
//
//   1        an invisible first field (Esc there leaves the form)
//   2..n+1   the data fields of the form's table (a memo area is one field)
//   n+2      the invisible save field: ADD, PUT or DELETE by ACTION
//   n+3      a pause field with an empty prompt: the delete confirmation
//
// Each data field has one check: none, required (blank or zero is refused),
// unique (required, and no other record may hold the key value) or look-up
// (the value must name a record of another file; when none matches, that
// file's browse list is called as a look-up).  ACTION becomes 0 once the
// record has been saved or deleted and is left alone when the user gives up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/decl_builder.h"

namespace zv::app {

enum class FieldCheck : uint8_t { kNone, kRequired, kUnique, kLookup };

// A constant text of the form, drawn in the form's highlight colour.
struct FormLabel {
  uint8_t row, col;
  std::string_view text;
};

// The record of another file a look-up field must name: the value is moved
// to `key_field` and the file is read by `key`; `list` is the browse list
// called when no record matches.
struct FormLookup {
  std::string_view file, key, key_field, list;
};

struct FormField {
  std::string_view variable;  // a field of the form's file
  uint8_t row, col;
  std::string_view picture;  // empty: the memo, a text area of 5 lines of 40
  FieldCheck check = FieldCheck::kNone;
  FormLookup lookup = {};
};

// A display field showing `target`, a field of the form's record that
// follows a look-up field (`follows`): once the user names another record
// there, `target` takes that record's `source`.
struct FormEcho {
  uint8_t row, col;
  std::string_view picture;
  std::string_view source, target, follows;
};

struct FormDef {
  std::string_view name;  // the procedure
  uint8_t height, width, colour, highlight;
  bool shadow;
  std::string_view file;  // prefix of the form's file ("COM")
  std::string_view key;   // its unique key, checked by the kUnique field (or empty)
  std::span<const FormLabel> labels;
  uint8_t message_row, message_col;
  std::optional<FormEcho> echo;
  std::span<const FormField> fields;
  uint8_t save_row, save_col;
};

// The operands a form uses, declared in its own table by declare_form.
struct FormOperands {
  Operand screen = kOmitted;
  Operand message_cell = kOmitted;
  Operand echo_cell = kOmitted;
  Operand saved_position = kOmitted;  // LONG: POINTER of the changed record, 0 for an add
  Operand saved_action = kOmitted;    // SHORT: ACTION during a look-up
  Operand added = kOmitted, changed = kOmitted, deleting = kOmitted, duplicate = kOmitted;
  Operand message_width = kOmitted;
  Operand no = kOmitted;  // "N"
  // The save found the record changed or deleted by another clerk.
  Operand changed_by_other = kOmitted, not_found = kOmitted;
};

void declare_form(DeclBuilder& local, const FormDef& form, FormOperands& out);

// Steps a form adds to the pattern: `start` runs after the screen is
// opened and before its fields are shown; `save` replaces the plain ADD,
// PUT or DELETE of the save field (the error check, ACTION 0 and RETURN
// follow it).  `also_changes` names the other files `save` changes (their
// prefixes): the save holds the locks of all of them with the form's file's
// for its whole length, so that another clerk's save in between cannot be
// lost.  Before a change or delete, the save compares the record as the
// form read it with the copy on the disk: when another clerk changed it
// meanwhile, nothing is written, the form shows the new values and says
// "CHANGED BY ANOTHER USER"; when it was deleted, "RECORD NOT FOUND".
struct FormHooks {
  std::function<void()> start;
  std::function<void()> save;
  std::vector<std::string_view> also_changes = {};
};

// Runs the form to its end, RETURN included.
void run_form(const FormDef& form, const FormOperands& ops, const FormHooks& hooks = {});

}  // namespace zv::app
