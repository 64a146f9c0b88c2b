// The browse lists and their help window.
//
// Eight lists share one pattern: a window with a frame, the column headings,
// an optional locator on row 4 and a table of one record per row (a point
// field over a repeat group of screen variables).  The list reads its file
// in key order and keeps the file position one record past the last row
// shown; the page fill, the scrolling keys and the SKIP arithmetic of the
// record actions rely on that.  Ins, Enter and Del call the file's update
// form with ACTION 1, 2 or 3 (a form left without completing the request
// gets ACTION back as it was); a list called with ACTION 4 picks a record:
// Enter returns it in the record buffer with ACTION 0.  Such a look-up stays
// one whatever forms or help it opens; a record added in it is picked when
// the list is left without a choice.  Otherwise a look-up returns ACTION 4.
// An add starts from a cleared file, memo included, and leaves the new
// record in the buffer.
//
// What differs per list is its row of the member table (browse_members.h):
// file, key, form, window, headings, table rows and columns, locator.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/browse_members.h"
#include "app/files.h"
#include "app/globals.h"
#include "app/procedures.h"
#include "app/screen_procedure.h"
#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/core/engine.h"
#include "engine/core/error_state.h"
#include "engine/core/picture.h"
#include "engine/core/value.h"
#include "engine/data/file_control_block.h"
#include "engine/data/record_operands.h"
#include "engine/fields/accept.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "engine/screen/screen_statements.h"

namespace zv::app {

namespace {

using namespace browse;

constexpr uint8_t kBar = 0x70;
constexpr uint8_t kShadow = 0x60;

// The operands of one list's own entries (valid while that list runs).
struct BrowseDecl {
  Operand screen = kOmitted, table = kOmitted, locator = kOmitted, locator_entry = kOmitted;
  std::vector<Operand> cells;  // one per column
  int table_field = 0;         // field number of the table
  // Local variables.
  Operand row_index = kOmitted, table_row = kOmitted, table_col = kOmitted, rows_shown = kOmitted,
          saved_action = kOmitted, saved_position = kOmitted, started = kOmitted,
          locator_length = kOmitted;
  // Working operands of the statements that take counts and areas.
  Operand skip_count = kOmitted, blank_row = kOmitted, blank_rows = kOmitted, cursor_row = kOmitted,
          cursor_col = kOmitted;
  Operand rows = kOmitted, bar_width = kOmitted, one = kOmitted;
  Operand field_before = kOmitted;  // the table's backward field: the locator
};

std::array<BrowseDecl, 8>& decls() {
  static std::array<BrowseDecl, 8> d;
  return d;
}

void declare_browse(DeclBuilder& b, size_t index) {
  const BrowseMember& m = members()[index];
  BrowseDecl& d = decls()[index];
  d = BrowseDecl{};
  d.row_index = b.byte_var("ROW_INDEX");
  d.table_row = b.byte_var("TABLE_ROW");
  d.table_col = b.byte_var("TABLE_COL");
  d.rows_shown = b.long_var("ROWS_SHOWN");
  d.saved_action = b.long_var("SAVED_ACTION");
  d.saved_position = b.long_var("SAVED_POSITION");
  d.started = b.long_var("STARTED");
  d.locator_length = b.long_var("LOCATOR_LENGTH");
  d.skip_count = b.long_var("SKIP_COUNT");
  d.blank_row = b.long_var("BLANK_ROW");
  d.blank_rows = b.long_var("BLANK_ROWS");
  d.cursor_row = b.long_var("CURSOR_ROW");
  d.cursor_col = b.long_var("CURSOR_COL");
  d.rows = b.long_const(m.rows, "TABLE_ROWS");
  d.bar_width = b.long_const(m.width - 5, "TABLE_WIDTH");
  d.one = b.long_const(1);
  // A backward field of -16385 is the field before the table.
  if (m.locator_field) d.field_before = b.short_const(-16385);
  std::vector<Operand> pictures;
  for (const Column& c : m.columns) {
    const char* text = picture_text(c.show);
    pictures.push_back(text ? b.picture(compile_picture(text)) : kOmitted);
  }

  const uint8_t fw = uint8_t(m.width - 1), fh = uint8_t(m.height - 1);
  const uint8_t table_row = m.locator_field ? 5 : 4;
  ScreenBuilder s(
      b, {.height = m.height, .width = m.width, .colour = m.colour, .flags = kScrSnapshot});
  add_shadow(s, m.height, m.width, kShadow);
  add_frame(s, {.colour = m.frame_colour, .width = fw, .height = fh});
  for (const Column& c : m.columns) {
    const uint8_t w = c.show == Show::kText ? c.width : uint8_t(format_width(c.show));
    s.paint(table_row, c.col, m.rows, w, m.area_colour);
  }
  for (const Heading& h : m.headings) s.text(h.row, h.col, h.text, h.colour ? h.colour : m.colour);
  s.text(fh, uint8_t((fw - 13) / 2 + 1), "[ F1 - Help ]", m.frame_colour);

  s.entry_field({.row = 1, .col = 2});  // field 1: invisible
  if (m.locator_field) {
    d.locator = s.string_var(4, 3, m.locator_limit, m.colour);
    d.locator_entry = s.entry_field({.row = 4, .col = 3});  // field 2
  }
  s.begin_repeat(table_row, 3, m.rows, 1, 1, 0, d.row_index);
  for (size_t i = 0; i < m.columns.size(); ++i) {
    const Column& c = m.columns[i];
    d.cells.push_back(c.show == Show::kText
                          ? s.string_var(table_row, c.col, c.width, m.area_colour)
                          : s.picture_display(table_row, c.col, pictures[i], m.area_colour));
  }
  d.table_field = s.next_field_number();
  d.table = s.point_field({.row = table_row, .col = 3, .highlight = kBar, .back = d.field_before},
                          1, uint8_t(m.width - 5));
  s.end_repeat();
  d.screen = s.finish();
}

// --- values of the list's own variables ----------------------------------
int32_t value_of(Operand o) {
  ValueDescriptor v;
  fetch_operand(o, v, Access::kRead);
  return value_as_long(v);
}
std::string text_of(Operand o) {
  ValueDescriptor v;
  fetch_operand(o, v, Access::kRead);
  return value_as_text(v);
}
void store(Operand o, int32_t v) {
  push_long(v);
  assign(kLongTop, o);
}
void store_text(Operand o, std::string_view t) {
  push_string(t);
  assign(kStringTop, o);
}
std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// One run of a browse list.
class Browse {
 public:
  explicit Browse(size_t index)
      : m_(members()[index]),
        d_(decls()[index]),
        file_(file_operand(m_.file)),
        record_(file_operand(std::string(m_.file) + ":RECORD")),
        key_(file_operand(m_.key)),
        action_(global_var("ACTION")) {
    for (const Column& c : m_.columns) fields_.push_back(file_operand(c.field));
    if (m_.locator_field) locator_field_ = file_operand(m_.locator_field);
  }

  void run() {
    if (!start()) return;
    ScreenLoop loop{.kind = kind(),
                    .keys = keys(),
                    .home_field = d_.table_field,
                    .alerts = {kKeyF1, kKeyIdleRefresh}};
    // Only the list's own key wait looks for other clerks' changes: not a
    // form or list it calls.
    struct IdleOff {
      ~IdleOff() { set_idle_check({}); }
    } idle_off;
    loop.before_accept = [this, &loop] {
      // A table without rows is passed over by ACCEPT, which would hand the
      // last key to the table again and again: once the last record has
      // been deleted, the list asks for a new first record or ends.
      if (!offer_first_record()) return false;
      loop.kind = kind();
      loop.keys = keys();
      set_idle_check([this]() -> uint16_t {
        return file_control_block(file_).changes.value() != filled_under_ ? kKeyIdleRefresh : 0;
      });
      return true;
    };
    loop.after_accept = [this] {
      set_idle_check({});
      if (last_key() == kKeyIdleRefresh) {
        // Another clerk changed the file while the list waited: the page is
        // filled again, the bar on the record it was on.
        if (current_field() == d_.table_field) {
          get_highlighted();
          refill_around_current();
        } else {
          fill_page();
        }
        return FieldAction::kStopPass;
      }
      if (last_key() != kKeyF1) return FieldAction::kGoOn;
      show_help();
      return FieldAction::kStopPass;
    };
    loop.action = [this](int f) { return field_action(f); };
    run_screen_loop(loop);
    if (lookup_) end_lookup();
  }

 private:
  // A list called with ACTION 4 picks a record for as long as it runs: the
  // forms and the help window it calls change nothing of that.
  ScreenKind kind() const { return lookup_ ? ScreenKind::kLookup : ScreenKind::kBrowse; }
  // Their keys; typing finds a record in a list with a locator.
  ScreenKeys keys() const {
    if (kind() == ScreenKind::kLookup)
      return m_.locator_field ? ScreenKeys::kLookupFind : ScreenKeys::kLookup;
    return m_.locator_field ? ScreenKeys::kBrowseFind : ScreenKeys::kBrowse;
  }

  // F1: the help window; the page is then filled again around the
  // highlighted record.
  void show_help() {
    const bool on_table = current_field() == d_.table_field;
    if (on_table) get_highlighted();
    const int32_t before = value_of(action_);
    call("SHOWHELP");
    store(action_, before);
    refill_around_current();
    if (on_table) select_field_number(d_.table_field);
  }

  // Start-up; false when the list ends at once (an empty file left empty).
  bool start() {
    lookup_ = value_of(action_) == kActionLookup;
    store(d_.saved_action, value_of(action_));
    open_procedure_screen(d_.screen);
    store(d_.row_index, 1);
    store(d_.table_row, field_row(d_.table));
    store(d_.table_col, field_col(d_.table));
    if (value_of(action_) == kActionLookup) {
      // Open on the record the caller has put into the buffer; a value past
      // the last record opens on the last record, as the locator does.
      SET(key_, key_);
      if (file_eof(file_))
        PREVIOUS(file_);
      else
        NEXT(file_);
      const int32_t found = POINTER(file_);
      store(d_.saved_position, found);
      skip(-1);
      fill_page();
      store(d_.saved_position, found);
      GET(file_, d_.saved_position);
    } else {
      SET(key_);
      fill_page();
    }
    store(d_.started, 1);
    store(d_.rows_shown, std::min<int32_t>(record_count(key_), m_.rows));
    store(action_, value_of(d_.saved_action));
    store(d_.saved_position, 0);
    return offer_first_record();
  }

  // An empty file: the form is called to add the first record; false when
  // the file is still empty afterwards.
  bool offer_first_record() {
    if (record_count(key_) != 0) return true;
    clear_record(file_);
    call_form(kActionAdd);
    if (record_count(key_) == 0) return false;
    show_added_record();
    return true;
  }

  // Calls the update form for `request` (ACTION 1, 2 or 3); true when the
  // form has carried it out.  A form left without completing its request
  // gets ACTION back as it was before the call, so that the request reaches
  // no other screen (a delete given up would make the next report prompt
  // or reset do nothing) and a look-up stays a look-up.
  // In a look-up ACTION is 4 again after any form; the record a completed
  // add wrote is noted, for the look-up to pick it.
  bool call_form(int request) {
    const int32_t before = value_of(action_);
    store(action_, request);
    call(m_.form);
    const bool done = value_of(action_) == kActionDone;
    if (!done || lookup_) store(action_, before);
    if (done && lookup_ && request == kActionAdd) added_ = POINTER(file_);
    return done;
  }

  // The end of a look-up: a record picked with Enter is in the buffer with
  // ACTION 0.  A list left without a choice (Esc, Ctrl-Esc) after the user
  // added a record hands that record back, picked, as long as it is still
  // there; otherwise ACTION stays 4 and the caller keeps what was typed.
  void end_lookup() {
    if (picked_ || added_ == 0) return;
    store(d_.saved_position, added_);
    clear_record(file_);
    GET(file_, d_.saved_position);
    store(d_.saved_position, 0);
    if (error_code() != 0) return;
    store(action_, kActionDone);
  }

  // The action of field f.
  FieldAction field_action(int f) {
    const uint16_t key = last_key();
    if (f == 1) {
      if (key == kKeyEsc || value_of(d_.started) == 0) return FieldAction::kReturn;
      store(d_.started, 1);
      return FieldAction::kGoOn;
    }
    if (f == d_.table_field) {
      if (!table_action(key)) return FieldAction::kReturn;
      // The table is the last field: ACCEPT would go on at field 1 and pass
      // the locator field, which starts the typed text anew.  The cursor
      // stays on the table instead, so the typed characters add up.
      select_field_number(d_.table_field);
      return FieldAction::kGoOn;
    }
    // The locator field.
    if (key == kKeyEsc || key == kKeyUp || value_of(d_.started) == 0) {
      store_text(d_.locator, "");
      select_field_number(1);
      set_cursor();
    } else {
      store(d_.locator_length, 0);
      store(d_.cursor_row, field_row(d_.locator));
      store(d_.cursor_col, field_col(d_.locator));
      set_cursor(d_.cursor_row, d_.cursor_col);
    }
    return FieldAction::kGoOn;
  }

  bool table_action(uint16_t key) {
    if (m_.locator_field && !locate(key)) return true;
    switch (key) {
      case kKeyIns:
        // A new record starts from a cleared file: its memo as well as its
        // record, so that no notes of the record last read come with it.
        clear_record(file_);
        if (call_form(kActionAdd)) show_added_record();
        break;
      case kKeyEnter:
      case kKeyCtrlEnter:
        get_highlighted();
        if (lookup_ && key == kKeyEnter) {
          store(action_, kActionDone);
          picked_ = true;
          return false;
        }
        if (call_form(kActionChange))
          refill_around_current();
        else
          skip(value_of(d_.rows_shown) - value_of(d_.row_index));
        break;
      case kKeyDel:
        get_highlighted();
        if (call_form(kActionDelete)) {
          skip(-value_of(d_.row_index));
          fill_page();
        } else {
          skip(value_of(d_.rows_shown) - value_of(d_.row_index));
        }
        break;
      case kKeyDown:
        if (!file_eof(file_)) {
          scroll_area(d_.table_row, d_.table_col, d_.rows, d_.bar_width, d_.one);
          NEXT(file_);
          show_row(m_.rows);
        }
        break;
      case kKeyPgDn:
        if (file_eof(file_))
          store(d_.row_index, value_of(d_.rows_shown));
        else
          fill_page();
        break;
      case kKeyCtrlPgDn:
        store(d_.row_index, value_of(d_.rows_shown));
        if (!file_eof(file_)) {
          SET(key_);
          skip(-m_.rows);
          fill_page();
        }
        break;
      case kKeyUp:
        skip(-(m_.rows - 1));
        if (!file_bof(file_)) {
          PREVIOUS(file_);
          if (error_code() == 0) {
            store(d_.skip_count, -1);
            scroll_area(d_.table_row, d_.table_col, d_.rows, d_.bar_width, d_.skip_count);
            show_row(1);
          } else if (error_code() == 33) {
            NEXT(file_);
          }
        }
        skip(m_.rows - 1);
        break;
      case kKeyPgUp:
        skip(-(m_.rows - 1));
        if (file_bof(file_)) {
          store(d_.row_index, 1);
          skip(m_.rows - 1);
        } else {
          skip(-(m_.rows + 1));
          fill_page();
        }
        break;
      case kKeyCtrlPgUp:
        SET(key_);
        store(d_.row_index, 1);
        fill_page();
        break;
      default:
        break;
    }
    return true;
  }

  // The locator's part of the table action; false when the typed key is to
  // be searched together with the keys already waiting.
  bool locate(uint16_t key) {
    std::string typed = text_of(d_.locator);
    int32_t length = value_of(d_.locator_length);
    if (key > 31 && key < 255) {
      if (length < m_.locator_limit) {
        typed = typed.substr(0, size_t(length)) + char(key);
        ++length;
      }
    } else if (key == kKeyBackspace) {
      if (length > 0) {
        --length;
        typed = typed.substr(0, size_t(length));
      }
    } else {
      length = 0;
      typed.clear();
    }
    store(d_.locator_length, length);
    store_text(d_.locator, typed);
    store(d_.cursor_row, field_row(d_.locator));
    store(d_.cursor_col, field_col(d_.locator) + length);
    set_cursor(d_.cursor_row, d_.cursor_col);

    // The search value stands alone in the buffer: the other parts of the
    // key are those of an empty record, not of the record last read.
    if (length > 0) clear_record(record_);
    const std::string text = without_trailing_blanks(text_of(d_.locator));
    if (m_.locator_date) {
      static const std::optional<Picture> date = parse_picture_text("@D1");
      store_text(locator_field_, deformat_picture(text, *date));
    } else {
      store_text(locator_field_, text);
    }

    // A typed character or Backspace with more of them waiting is searched
    // together with them.  Any other key has cleared the text and goes on to
    // its own action: Ins followed at once by the new record's name is an
    // add, not a lost key.
    auto locator_key = [](uint16_t k) { return (k >= 32 && k <= 254) || k == kKeyBackspace; };
    if (locator_key(key) && locator_key(key_waiting())) return false;
    if (length > 0) {
      SET(key_, key_);
      if (file_eof(file_))
        PREVIOUS(file_);
      else
        NEXT(file_);
      store(d_.saved_position, POINTER(file_));
      skip(-1);
      fill_page();
    }
    return true;
  }

  // Fills the page from the file position: the next record read goes into
  // the highlighted row where the page allows it.
  void fill_page() {
    skip(m_.rows - 1);
    if (file_eof(file_)) {
      SET(key_);
      skip(-m_.rows);
    } else {
      skip(-(m_.rows - 1));
    }
    int32_t highlight = value_of(d_.row_index);
    const int32_t saved = value_of(d_.saved_position);
    int32_t shown = 0;
    for (int32_t k = 1; k <= m_.rows; ++k) {
      if (file_eof(file_)) break;
      NEXT(file_);
      if (error_code() != 0) break;
      show_row(k);
      shown = k;
      if (POINTER(file_) == saved) highlight = k;
    }
    store(d_.row_index, highlight);
    // The saved position serves this fill only: a later page (Ctrl-PgUp,
    // PgUp) must not pull the bar back to a record found long ago.
    store(d_.saved_position, 0);
    // The occupied rows are counted at every fill: the record actions find
    // the highlighted record by them, also after adds and deletes have
    // changed the size of the page.
    store(d_.rows_shown, shown);
    filled_under_ = file_control_block(file_).changes.value();
    clear_record(record_);
    const int32_t count = record_count(key_);
    if (count < m_.rows) {
      store(d_.blank_row, value_of(d_.table_row) + count);
      store(d_.blank_rows, m_.rows - count);
      blank_area(d_.blank_row, d_.table_col, d_.blank_rows, d_.bar_width);
    }
  }

  void show_row(int32_t k) {
    store(d_.row_index, k);
    for (size_t i = 0; i < fields_.size(); ++i) assign(fields_[i], d_.cells[i]);
  }

  // The record of the highlighted row into the buffer; the position stays
  // on that record.
  void get_highlighted() {
    skip(-(value_of(d_.rows_shown) - value_of(d_.row_index) + 1));
    NEXT(file_);
  }

  // Refills the page around the record in the buffer (just added, changed or
  // shown under the help window), highlighting it.
  void refill_around_current() {
    store(d_.saved_position, POINTER(file_));
    GET(file_, d_.saved_position);
    SET(key_, key_);
    skip(-1);
    fill_page();
  }

  // Refills the page around the record just added and reads it back into the
  // buffer, which the fill leaves cleared: a look-up left with Esc then hands
  // the new record to the form that called it.
  void show_added_record() {
    const int32_t added = POINTER(file_);
    refill_around_current();
    store(d_.saved_position, added);
    GET(file_, d_.saved_position);
    store(d_.saved_position, 0);
  }

  void skip(int32_t count) {
    store(d_.skip_count, count);
    SKIP(file_, d_.skip_count);
  }

  const BrowseMember& m_;
  BrowseDecl& d_;
  Operand file_, record_, key_, action_;
  Operand locator_field_ = kOmitted;
  std::vector<Operand> fields_;
  bool lookup_ = false;        // called with ACTION 4
  bool picked_ = false;        // a look-up ended by Enter on a row
  int32_t added_ = 0;          // POINTER of the record a look-up added last, 0: none
  uint64_t filled_under_ = 0;  // the file's change counter at the last page fill
};

void run_browse(size_t index) {
  Browse(index).run();
  RETURN();
}

// --- the help window -------------------------------------------------------
struct HelpDecl {
  Operand screen = kOmitted;
};
HelpDecl& help_decl() {
  static HelpDecl d;
  return d;
}

}  // namespace

void declare_SHOWCOMPANY(DeclBuilder& local) {
  declare_browse(local, kShowCompany);
}
void SHOWCOMPANY() {
  run_browse(kShowCompany);
}

void declare_SHOWCONTACTS(DeclBuilder& local) {
  declare_browse(local, kShowContacts);
}
void SHOWCONTACTS() {
  run_browse(kShowContacts);
}

void declare_SHOWITEMS(DeclBuilder& local) {
  declare_browse(local, kShowItems);
}
void SHOWITEMS() {
  run_browse(kShowItems);
}

void declare_SHOWLOG(DeclBuilder& local) {
  declare_browse(local, kShowLog);
}
void SHOWLOG() {
  run_browse(kShowLog);
}

void declare_SHOW_TYPES(DeclBuilder& local) {
  declare_browse(local, kShowTypes);
}
void SHOW_TYPES() {
  run_browse(kShowTypes);
}

void declare_COMPANYSALES(DeclBuilder& local) {
  declare_browse(local, kCompanySales);
}
void COMPANYSALES() {
  run_browse(kCompanySales);
}

void declare_SALESDATE(DeclBuilder& local) {
  declare_browse(local, kSalesDate);
}
void SALESDATE() {
  run_browse(kSalesDate);
}

void declare_SALESITEM(DeclBuilder& local) {
  declare_browse(local, kSalesItem);
}
void SALESITEM() {
  run_browse(kSalesItem);
}

// The lists name no help topics, so that F1 reaches them and opens this
// window; F1 here shows the help file's topic on lists.
void declare_SHOWHELP(DeclBuilder& local) {
  const Operand prompt = local.string_const("! Press Enter to return from Help ", "HELP_PROMPT");
  const Operand help = local.string_const("SHOWHELP");
  constexpr uint8_t kText = 0x07, kMark = 0x0E;
  ScreenBuilder s(local, {.height = 13, .width = 42, .colour = kText, .help = help});
  add_frame(s, {.colour = kMark, .width = 42, .height = 13, .join_row = 0});
  s.text(1, 14, "[", kMark);
  s.text(1, 16, "On-line help", kMark);
  s.text(1, 29, "]", kMark);
  s.text(4, 4, "Use", kText);
  s.text(4, 8, "\x18\x19", kMark);
  s.text(4, 11, "to point to desired record", kText);
  s.text(6, 4, "Press", kText);
  s.text(6, 10, "Ins", kMark);
  s.text(6, 14, "to add a record", kText);
  s.text(8, 4, "Press", kText);
  s.text(8, 10, "Del", kMark);
  s.text(8, 14, "to delete a record", kText);
  s.text(10, 4, "Press", kText);
  s.text(10, 10, "Enter", kMark);
  s.text(10, 16, "to change a record", kText);
  s.entry_field({.row = 12, .col = 6});                                       // field 1
  s.pause_field({.row = 12, .col = 6, .colour = kMark, .variable = prompt});  // field 2
  s.entry_field({.row = 12, .col = 40});                                      // field 3
  help_decl().screen = s.finish();
}

void SHOWHELP() {
  open_procedure_screen(help_decl().screen);
  display_fields();
  ScreenLoop loop{.keys = ScreenKeys::kListHelp, .action = [](int field) {
                    const uint16_t key = last_key();
                    if (field == 1 && key == kKeyEsc) return FieldAction::kReturn;
                    if (field == 2 && key != kKeyEnter && key != kKeyCtrlEnter) {
                      beep();
                      select_field_number(2);
                      return FieldAction::kStopPass;
                    }
                    if (field == 3) {
                      store(global_var("ACTION"), kActionDone);
                      return FieldAction::kReturn;
                    }
                    return FieldAction::kGoOn;
                  }};
  run_screen_loop(loop);
  RETURN();
}

}  // namespace zv::app
