#include "app/forms_pattern.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/globals.h"
#include "app/procedures.h"
#include "app/screen_procedure.h"
#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/core/compare.h"
#include "engine/core/condition.h"
#include "engine/core/engine.h"
#include "engine/core/error_state.h"
#include "engine/core/picture.h"
#include "engine/core/run_error.h"
#include "engine/core/value.h"
#include "engine/data/file_locks.h"
#include "engine/data/record_operands.h"
#include "engine/data/record_statements.h"
#include "engine/fields/accept.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "engine/screen/screen_element.h"
#include "engine/screen/screen_statements.h"
#include "engine/windows/stop_prompt.h"

namespace zv::app {

namespace {

std::string text_of(Operand o) {
  ValueDescriptor v;
  fetch_operand(o, v, Access::kRead);
  return value_as_text(v);
}

// Equals the declared length of MESSAGE, 30, so the centred text fits its cell.
constexpr uint8_t kMessageWidth = 30;
constexpr uint8_t kShadowColour = 0x60;
constexpr uint8_t kMemoRows = 5;
constexpr uint8_t kMemoCols = 40;
constexpr uint8_t kEditColour = 0x70;

// Data fields show bright white on the window's background.
uint8_t field_colour(const FormDef& form) {
  // The high four bits hold the background: 0x17 keeps 0x10 and becomes 0x1F.
  return uint8_t((form.colour & 0xF0) | 0x0F);
}

class FormRun {
 public:
  FormRun(const FormDef& form, const FormOperands& ops, const FormHooks& hooks)
      : form_(form), ops_(ops), hooks_(hooks), file_(file_operand(form.file)) {}

  void run() {
    if (form_.echo) echo_follows_ = text_of(file_operand(form_.echo->follows));
    open_procedure_screen(ops_.screen);
    if (hooks_.start) hooks_.start();
    display_fields();
    if (action_is(kActionAdd)) {
      assign_constant(0, ops_.saved_position);
    } else {
      push_long(POINTER(file_));
      assign(kLongTop, ops_.saved_position);
      as_read_ = record_image(file_control_block(file_));
    }
    // A delete asks only for the confirmation.
    ScreenLoop loop{.kind = ScreenKind::kForm,
                    .keys = action_is(kActionDelete) ? ScreenKeys::kDeleteForm : ScreenKeys::kForm,
                    .before_accept =
                        [this] {
                          show_top_of_pass();
                          return true;
                        },
                    .after_accept =
                        [this] {
                          set_request_message();
                          return FieldAction::kGoOn;
                        },
                    .action = [this](int f) { return field_action(f); }};
    run_screen_loop(loop);
    RETURN();
  }

 private:
  int data_fields() const { return int(form_.fields.size()); }
  // With one data field, as in UPD_TYPES, that field is 2, the save field 3 and the confirmation
  // 4.
  int save_field() const { return data_fields() + 2; }
  int confirm_field() const { return data_fields() + 3; }

  // The message line, centred, and the display field fed from a looked-up
  // record.
  void show_top_of_pass() {
    const Operand message = global_var("MESSAGE");
    // The centred text comes back on the string stack and goes into MESSAGE itself before the cell
    // is filled.
    center_text(message, ops_.message_width);
    assign(kStringTop, message);
    assign(message, ops_.message_cell);
    show_echo();
  }

  // The display field shows the record's own value.
  void show_echo() {
    if (!form_.echo) return;
    assign(file_operand(form_.echo->target), ops_.echo_cell);
  }

  void set_request_message() {
    const Operand message = global_var("MESSAGE");
    // Changes MESSAGE alone; the cell follows at the next top of a pass. With another ACTION the
    // old text stays.
    if (action_is(kActionAdd))
      assign(ops_.added, message);
    else if (action_is(kActionChange))
      assign(ops_.changed, message);
    else if (action_is(kActionDelete))
      assign(ops_.deleting, message);
  }

  FieldAction field_action(int f) {
    if (f == 1) {
      if (last_key() == kKeyEsc) return FieldAction::kReturn;
      if (action_is(kActionDelete)) select_field_number(confirm_field());
      return FieldAction::kGoOn;
    }
    if (f == save_field()) return save();
    if (f == confirm_field()) {
      if (last_key() == kKeyEnter || last_key() == kKeyCtrlEnter)
        select_field_number(save_field());
      else
        beep();
      return FieldAction::kGoOn;
    }
    if (f < 2 || f > data_fields() + 1) return FieldAction::kGoOn;
    const FormField& field = form_.fields[size_t(f - 2)];
    switch (field.check) {
      case FieldCheck::kNone:
        return FieldAction::kGoOn;
      case FieldCheck::kRequired:
        return required(f, field);
      case FieldCheck::kUnique:
        if (required(f, field) == FieldAction::kStopPass) return FieldAction::kStopPass;
        return unique(f);
      case FieldCheck::kLookup:
        return look_up(f, field);
    }
    return FieldAction::kGoOn;
  }

  // A blank or zero value is refused.
  FieldAction required(int f, const FormField& field) {
    truth(file_operand(field.variable));
    if (if_true()) return FieldAction::kGoOn;
    beep();
    select_field_number(f);
    return FieldAction::kStopPass;
  }

  // A check that gave up waiting for another program's lock (its wait ran
  // out, or Ctrl-Break) read nothing and so found nothing: the form says so
  // and keeps the field selected rather than take the value as checked.
  bool locked_out(int f) {
    if (error_code() != kFileAlreadyLocked) return false;
    program_stop(error_text());
    select_field_number(f);
    return true;
  }

  // No other record may hold the entered key value.  Either way the buffer
  // ends up holding the record being edited (none for an add) with the
  // screen's values taken into it again.
  FieldAction unique(int f) {
    GET(file_, file_operand(form_.key));
    if (locked_out(f)) return FieldAction::kStopPass;
    bool other = false;
    if (error_code() == 0) {
      push_long(POINTER(file_));
      compare(kLongTop, ops_.saved_position);
      is_not_equal();
      other = if_true();
    }
    if (other) {
      clear_record(file_);
      GET(file_, ops_.saved_position);
      update_fields();
      assign(ops_.duplicate, global_var("MESSAGE"));
      select_field_number(f);
      beep();
      return FieldAction::kStopPass;
    }
    GET(file_, ops_.saved_position);
    update_fields();
    return FieldAction::kGoOn;
  }

  // The value must name a record of another file; when none matches, the
  // other file's browse list picks one.  A list left without a choice
  // leaves the field as the user typed it, selected, and ends the pass: a
  // Ctrl-Enter pass saves nothing until the field names a record.
  FieldAction look_up(int f, const FormField& field) {
    const Operand var = file_operand(field.variable);
    const Operand key_field = file_operand(field.lookup.key_field);
    const Operand action = global_var("ACTION");
    assign(var, key_field);
    GET(file_operand(field.lookup.file), file_operand(field.lookup.key));
    if (locked_out(f)) return FieldAction::kStopPass;
    if (error_code() == 0) {
      follow_pick(field, false);
      return FieldAction::kGoOn;
    }
    assign(action, ops_.saved_action);
    assign_constant(kActionLookup, action);
    call(field.lookup.list);
    const bool picked = action_is(kActionDone);
    assign(ops_.saved_action, action);
    if (!picked) {
      select_field_number(f);
      return FieldAction::kStopPass;
    }
    assign(key_field, var);
    display_field_range(f, f);
    follow_pick(field, true);
    return FieldAction::kGoOn;
  }

  // The display field follows the record the user names in the look-up
  // field it depends on: picked in the list, or typed as another name than
  // the one it last followed.  The name the record was opened with finds
  // the first record of that name, which may not be the record's own (two
  // contacts of one name), so it changes nothing.
  void follow_pick(const FormField& field, bool picked) {
    if (!form_.echo || form_.echo->follows != field.variable) return;
    const std::string name = text_of(file_operand(field.variable));
    if (!picked && name == echo_follows_) return;
    echo_follows_ = name;
    assign(file_operand(form_.echo->source), file_operand(form_.echo->target));
    show_echo();
  }

  FieldAction save() {
    const bool request =
        action_is(kActionAdd) || action_is(kActionChange) || action_is(kActionDelete);
    // The save is one action: the locks of every file it changes are held
    // from the compare below to its last write.
    std::optional<ActionLocks> locks;
    if (request) {
      std::vector<FileControlBlock*> files{&file_control_block(file_)};
      for (std::string_view other : hooks_.also_changes)
        files.push_back(&file_control_block(file_operand(other)));
      try {
        locks.emplace(files);
      } catch (const RunError& e) {
        if (e.code != kFileAlreadyLocked) throw;
        set_error(kFileAlreadyLocked);
        program_stop(error_text());
        return FieldAction::kStopPass;
      }
    }
    if (request && !action_is(kActionAdd) && as_read_.number != 0) {
      const RecordOnDisk on_disk = record_on_disk(file_control_block(file_), as_read_);
      if (on_disk != RecordOnDisk::kSame) return changed_meanwhile(on_disk);
    }
    if (hooks_.save) {
      hooks_.save();
    } else if (action_is(kActionAdd)) {
      ADD(file_);
    } else if (action_is(kActionChange)) {
      PUT(file_);
    } else if (action_is(kActionDelete)) {
      DELETE(file_);
    }
    if (request) {
      const std::string text = error_text();
      if (text.find_first_not_of(' ') != std::string::npos) program_stop(text);
    }
    assign_constant(kActionDone, global_var("ACTION"));
    return FieldAction::kReturn;
  }

  // Another clerk changed the record since the form read it: nothing is
  // written; the form shows the record as it is now and the clerk saves
  // again or leaves.  A record deleted meanwhile can only be left.
  FieldAction changed_meanwhile(RecordOnDisk on_disk) {
    const Operand message = global_var("MESSAGE");
    if (on_disk == RecordOnDisk::kChanged) {
      GET(file_, ops_.saved_position);
      as_read_ = record_image(file_control_block(file_));
      if (hooks_.start) hooks_.start();
      display_fields();
      assign(ops_.changed_by_other, message);
    } else {
      assign(ops_.not_found, message);
    }
    beep();
    select_field_number(action_is(kActionDelete) ? confirm_field() : 2);
    return FieldAction::kStopPass;
  }

  const FormDef& form_;
  const FormOperands& ops_;
  const FormHooks& hooks_;
  Operand file_;
  // The name in the look-up field the display field was last taken from:
  // at first the record's own.
  std::string echo_follows_;
  RecordImage as_read_;  // the record being changed, as the form read it
};

}  // namespace

void declare_form(DeclBuilder& local, const FormDef& form, FormOperands& out) {
  // Pictures, variables and constants come before the screen's entries.
  std::map<std::string_view, Operand> pictures;
  auto picture = [&](std::string_view text) {
    auto it = pictures.find(text);
    if (it != pictures.end()) return it->second;
    const Operand p = local.picture(compile_picture(text));
    pictures.emplace(text, p);
    return p;
  };
  bool looks_up = false;
  for (const FormField& field : form.fields) {
    if (!field.picture.empty()) picture(field.picture);
    looks_up = looks_up || field.check == FieldCheck::kLookup;
  }
  if (form.echo) picture(form.echo->picture);
  out.saved_position = local.long_var("SAVED_POSITION");
  if (looks_up) out.saved_action = local.short_var("SAVED_ACTION");
  out.added = local.string_const("Record will be Added");
  out.changed = local.string_const("Record will be Changed");
  out.deleting = local.string_const("Press Enter to Delete");
  out.duplicate = local.string_const("CREATES DUPLICATE KEY");
  out.changed_by_other = local.string_const("CHANGED BY ANOTHER USER");
  out.not_found = local.string_const("RECORD NOT FOUND");
  out.message_width = local.long_const(kMessageWidth);
  out.no = local.string_const("N");
  // Help topics: the form's is its procedure's name, a data field's the
  // name of the field of the file it edits.
  const Operand help = local.string_const(form.name);
  std::vector<Operand> field_help;
  for (const FormField& field : form.fields)
    field_help.push_back(local.string_const(field.variable));

  ScreenBuilder s(local, {.height = form.height,
                          .width = form.width,
                          .colour = form.colour,
                          .flags = uint16_t(form.shadow ? kScrSnapshot : 0),
                          .help = help});
  if (form.shadow) add_shadow(s, form.height, form.width, kShadowColour);
  for (const FormLabel& label : form.labels)
    s.text(label.row, label.col, label.text, form.highlight);
  out.message_cell =
      s.string_var(form.message_row, form.message_col, kMessageWidth, form.highlight);
  if (form.echo)
    out.echo_cell = s.picture_display(form.echo->row, form.echo->col, picture(form.echo->picture),
                                      field_colour(form));

  const FormField& first = form.fields.front();
  s.entry_field({.row = first.row, .col = first.col, .colour = form.colour});
  for (size_t i = 0; i < form.fields.size(); ++i) {
    const FormField& field = form.fields[i];
    const FieldDescription field_def = {
        .row = field.row,
        .col = field.col,
        .colour = field_colour(form),
        .highlight = kEditColour,
        .picture = field.picture.empty() ? kOmitted : picture(field.picture),
        .variable = file_operand(field.variable),
        .help = field_help[i]};
    if (field.picture.empty())
      s.text_area(field_def, kMemoRows, kMemoCols);
    else
      s.entry_field(field_def);
  }
  s.entry_field({.row = form.save_row, .col = form.save_col, .colour = form.colour});
  s.pause_field({.row = form.save_row, .col = form.save_col, .colour = form.colour});
  out.screen = s.finish();
}

void run_form(const FormDef& form, const FormOperands& ops, const FormHooks& hooks) {
  FormRun(form, ops, hooks).run();
}

}  // namespace zv::app
