// The string editor: entry fields shown through a string picture.
//
// The text buffer has the picture's length L; the field shows w cells of it
// (w: the shorter of the picture and the variable), scrolled so that the
// cursor position p (0-based) is visible.  Numeric variables take only the
// characters of a number.

#include <algorithm>
#include <cctype>

#include "engine/fields/editor.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"

namespace zv {

namespace {

bool number_char(uint16_t k) {
  return (k >= '0' && k <= '9') || k == '.' || k == '-' || k == 'e' || k == 'E';
}

}  // namespace

// Each pass of the outer loop loads the variable's text, runs the key loop until a result is set,
// then stores or discards the edit. A second pass happens only when a required field was left
// blank.
FieldMove string_editor(FieldVisit& v) {
  EditorField f = editor_field(v);
  FieldInsertMode forced(f.el.flags);
  const uint16_t flags = f.el.flags;
  const bool numeric = f.var && f.var->numeric();
  const bool upper = (flags & kEntryUpper) != 0;
  const bool auto_advance = (flags & kEntryAutoAdvance) != 0;
  // With a picture of 30 and a field of 10, L is 30 and w is 10. The lower bound of 1 on both
  // keeps text[L - 1] a valid index.
  const int L = std::max(1, f.picture ? int(f.picture->width) : f.width);
  const int w = std::clamp(f.width, 1, L);

  for (;;) {
    std::string text =
        format_for_field(f.picture, variable_value_text(f.screen.module, f.el.var_operand));
    // The buffer is L characters long from here on: an edit that inserts also cuts, and one that
    // erases also appends a blank.
    text.resize(size_t(L), ' ');
    if (upper)
      for (char& c : text) c = char(std::toupper(uint8_t(c)));
    // Taken after upper-casing, so undoing brings back the upper-cased text rather than the stored
    // one.
    const std::string undo = text;
    bool changed = false;
    // p runs from 0 to L, where L means past the last position and has no character under it;
    // first is the text index shown in the leftmost cell.
    int p = 0, first = 0;
    std::optional<FieldMove> result;

    auto last_visible = [&] { return first + w - 1; };
    // Shared by typing, Right and Ctrl-backslash, so with auto-advance all three complete the
    // field on reaching L. Without it p rests at L, and a further step beeps.
    auto move_right = [&] {
      if (p >= L) {
        error_beep();
        return;
      }
      ++p;
      if (auto_advance && p == L) result = FieldMove::kForward;
    };

    while (!result) {
      // Scrolls just far enough to show p. With L 30 and w 10, p 12 gives first 3. At p 30 first
      // would be 21 but is held to 20, so the cursor is drawn on the last visible cell.
      if (p < first) first = p;
      if (p > first + w - 1) first = p - w + 1;
      first = std::clamp(first, 0, std::max(0, L - w));
      write_text(f.row, f.col, std::string_view(text).substr(size_t(first), size_t(w)),
                 f.highlight);
      CursorKind shape = insert_mode() ? CursorKind::kInsert
                         : numeric     ? CursorKind::kOvertypeNumeric
                                       : CursorKind::kNormal;
      show_cursor(f.row, f.col + std::min(p - first, w - 1), shape);

      uint16_t k = field_key();
      // Codes 1 to 255 are taken as text and never reach the switch below.
      if (k >= 1 && k <= 255) {
        char c = char(k);
        if (upper) c = char(std::toupper(uint8_t(c)));
        if (numeric && !number_char(uint8_t(c))) {
          error_beep();
          continue;
        }
        if (p >= L) {
          error_beep();
          continue;
        }
        if (insert_mode()) {
          // An insert pushes the last character out, so it is refused unless that character is
          // blank. With L 5, "abcd " takes an x at 1 and becomes "axbcd", while "abcde" beeps.
          if (text[size_t(L - 1)] != ' ') {
            error_beep();
            continue;
          }
          text.insert(size_t(p), 1, c);
          text.resize(size_t(L));
        } else {
          text[size_t(p)] = c;
        }
        changed = true;
        move_right();
        continue;
      }
      switch (k) {
        // After a change, Esc restores the text and stays in the field; pressed again with nothing
        // changed, it leaves. Up does both at once.
        case kKeyEsc:
          text = undo;
          if (!changed) {
            result = FieldMove::kBack;
          } else {
            changed = false;
            p = 0;
          }
          break;
        case kKeyEnter:
        case kKeyDown:
          result = FieldMove::kForward;
          break;
        case kKeyUp:
          changed = false;
          text = undo;
          result = FieldMove::kBack;
          break;
        case kKeyBackspace:
          if (p == 0) break;
          // Insert mode closes the gap; overtype only blanks the character, leaving the rest in
          // place. Del closes the gap in both modes.
          if (insert_mode()) {
            text.erase(size_t(p - 1), 1);
            text.push_back(' ');
          } else {
            text[size_t(p - 1)] = ' ';
          }
          --p;
          changed = true;
          break;
        case kKeyDel:
          if (p >= L) {
            error_beep();
            break;
          }
          text.erase(size_t(p), 1);
          text.push_back(' ');
          changed = true;
          break;
        case kKeyPrtSc:  // the asterisk key: open a blank at p
          if (p >= L || text[size_t(L - 1)] != ' ') {
            error_beep();
            break;
          }
          text.insert(size_t(p), 1, ' ');
          text.resize(size_t(L));
          changed = true;
          break;
        case kKeyTab:
          if (p >= L) {
            error_beep();
            break;
          }
          // Tab stops lie every 8 positions: 3 goes to 8, and 8 goes to 16. With L 10 that 16 is
          // past the end, so it completes the field or stops at 10.
          p = (p / 8 + 1) * 8;
          if (p >= L) {
            if (auto_advance)
              result = FieldMove::kForward;
            else
              p = L;
          }
          break;
        case kKeyShiftTab:
          if (p == 0) {
            error_beep();
            break;
          }
          // Subtracting 1 first makes a cursor already on a stop go to the one before: 16 goes to
          // 8, 11 also to 8.
          p = ((p - 1) / 8) * 8;
          break;
        case kKeyLeft:
          if (p == 0)
            error_beep();
          else
            --p;
          break;
        case kKeyRight:
          move_right();
          break;
        case kKeyHome:
          // The first press goes to the left edge of the visible part, the next to the start of
          // the text.
          p = p == first ? 0 : first;
          break;
        case kKeyEnd: {
          // end is the position after the last non-blank. With 20 characters in a 10-cell field
          // not yet scrolled, the first press stops at 9, the last visible cell, and the second
          // goes to 20 and scrolls.
          size_t nb = text.find_last_not_of(' ');
          int end = nb == std::string::npos ? 0 : int(nb) + 1;
          if (end < last_visible())
            p = end;
          else if (p != last_visible())
            p = last_visible();
          else
            p = end;
          break;
        }
        case kKeyIns:
          set_insert_mode(!insert_mode());
          break;
        case kKeyCtrlHome:
          text.assign(size_t(L), ' ');
          p = 0;
          changed = true;
          break;
        case kKeyCtrlEnd:
          if (p < L) std::fill(text.begin() + p, text.end(), ' ');
          changed = true;
          break;
        case kKeyCtrlBackslash:
          if (upper || p >= L) {
            error_beep();
            break;
          }
          text[size_t(p)] = toggle_case(text[size_t(p)]);
          changed = true;
          move_right();
          break;
        default:
          if (editor_prompt_keys() && (k == kKeyCtrlEsc || k == ctrl_key('Q'))) {
            text = undo;
            result = FieldMove::kBack;
          } else if (editor_prompt_keys() &&
                     (k == kKeyCtrlEnter || k == ctrl_key('F') || k == ctrl_key('P') ||
                      k == ctrl_key('S') || k == ctrl_key('U') || k == ctrl_key('X'))) {
            result = FieldMove::kForward;
          } else {
            error_beep();
          }
          break;
      }
    }

    hide_cursor();
    // Shows the text from its start again, however far it was scrolled. On the way back text
    // already equals undo, so the edit disappears from the screen too.
    write_text(f.row, f.col, std::string_view(text).substr(0, size_t(w)), f.colour);
    if (*result == FieldMove::kBack) return FieldMove::kBack;

    // Set before the alert test, so an alerted exit keeps the edited text as the field's own value
    // but skips the required check and leaves the variable unwritten.
    set_field_own_value(f.field, f.copy, text);
    if (alerted_flag()) return FieldMove::kForward;
    if ((flags & kEntryRequired) && blank(text)) {
      flash_field(f.row, f.col, 1, w, f.highlight);
      continue;
    }
    if (!field_text_unchanged(f.screen, f.field, text)) {
      // Only changed text is justified: "  ab" becomes "ab  ". The resize restores length L after
      // the leading blanks are cut.
      if (flags & kEntryLeftJustify) {
        size_t nb = text.find_first_not_of(' ');
        text = nb == std::string::npos ? std::string() : text.substr(nb);
        text.resize(size_t(L), ' ');
      }
      store_field_text(f.screen.module, f.el.var_operand, f.picture, text);
    }
    display_field(f.screen, f.field, f.copy);
    return FieldMove::kForward;
  }
}

}  // namespace zv
