// The text area editor: a memo or string of N characters edited as lines of
// the rectangle's width w.  The working copy holds ceil(N / w) lines; the
// rectangle shows as many of them as it has rows and scrolls by lines.
// While editing, the positions past the end of the text show the shade
// character 0xB1.

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/fields/editor.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"

namespace zv {

namespace {

constexpr uint8_t kShade = 0xB1;

struct TextArea {
  std::string text;  // exactly n characters
  int n = 1;         // length of the text
  int w = 1;         // line width
  int rows = 1;      // rows of the rectangle
  int i = 0;         // cursor index, 0..n-1
  int top = 0;       // first line shown
  // The last position has been typed: the cursor stands after the end of
  // the text (shown on the last position), where a character has no room.
  bool past_end = false;
  // Enter asked for a line after the last one, which holds text: the area
  // is full, and characters are refused until another key moves on.
  bool full = false;

  int lines() const { return (n + w - 1) / w; }
  int line() const { return i / w; }
  int col() const { return i % w; }
  int last_line() const { return lines() - 1; }
  void go(int line, int col) { i = std::clamp(line * w + std::clamp(col, 0, w - 1), 0, n - 1); }

  bool line_blank(int ln) const {
    for (int k = ln * w; k < std::min(n, (ln + 1) * w); ++k)
      if (text[size_t(k)] != ' ') return false;
    return true;
  }
  bool end_blank(int count) const {
    for (int k = n - count; k < n; ++k)
      if (k >= 0 && text[size_t(k)] != ' ') return false;
    return true;
  }
  void insert_blank_at(int at, int count) {
    text.insert(size_t(at), size_t(count), ' ');
    text.resize(size_t(n));
  }
  void delete_at(int at) {
    text.erase(size_t(at), 1);
    text.push_back(' ');
  }

  // A word that runs over the end of a line moves whole to the start of the
  // next line: blanks are inserted in front of it while the end of the text
  // has blanks to spare.
  void wrap_words() {
    if (w < 2) return;
    for (int b = w; b < n; b += w) {
      if (text[size_t(b - 1)] == ' ' || text[size_t(b)] == ' ') continue;
      int s = b - 1;
      while (s > b - w && text[size_t(s - 1)] != ' ') --s;
      if (s == b - w) continue;  // the word fills its whole line
      int count = b - s;
      if (!end_blank(count)) continue;
      insert_blank_at(s, count);
      if (i >= s) i = std::min(i + count, n - 1);
    }
  }

  void draw(int row, int col, uint8_t colour, bool editing) {
    if (line() < top) top = line();
    if (line() >= top + rows) top = line() - rows + 1;
    for (int r = 0; r < rows; ++r) {
      std::string cells(size_t(w), ' ');
      int ln = top + r;
      for (int c = 0; c < w; ++c) {
        int k = ln * w + c;
        if (k < n)
          cells[size_t(c)] = text[size_t(k)];
        else if (editing && ln < lines())
          cells[size_t(c)] = char(kShade);
      }
      write_text(row + r, col, cells, colour);
    }
  }
};

}  // namespace

FieldMove text_area_editor(FieldVisit& v) {
  EditorField f = editor_field(v);
  FieldInsertMode forced(f.el.flags);
  const uint16_t flags = f.el.flags;
  const bool upper = (flags & kEntryUpper) != 0;
  const bool wrap = (flags & kEntryLeftJustify) != 0;
  const bool auto_advance = (flags & kEntryAutoAdvance) != 0;

  for (;;) {
    TextArea t;
    t.w = std::max<int>(f.el.cols, 1);
    t.rows = std::max<int>(f.el.rows, 1);
    t.n = f.var && f.var->length > 0 ? int(f.var->length) : t.w * t.rows;
    t.text = variable_text(f.screen.module, f.el.var_operand);
    t.text.resize(size_t(t.n), ' ');
    std::optional<FieldMove> result;

    auto type_char = [&](char c) {
      if (t.past_end || t.full) {
        error_beep();
        return;
      }
      if (upper) c = char(std::toupper(uint8_t(c)));
      if (insert_mode()) {
        if (!t.end_blank(1)) {
          error_beep();
          return;
        }
        t.insert_blank_at(t.i, 1);
      }
      t.text[size_t(t.i)] = c;
      if (t.i + 1 < t.n)
        ++t.i;
      else if (auto_advance)
        result = FieldMove::kForward;
      else
        t.past_end = true;
      if (wrap) t.wrap_words();
    };

    uint16_t previous = 0;  // the key before this one
    while (!result) {
      t.draw(f.row, f.col, f.highlight, true);
      show_cursor(f.row + t.line() - t.top, f.col + t.col(),
                  insert_mode() ? CursorKind::kInsert : CursorKind::kNormal);
      const uint16_t k = field_key();
      const uint16_t before = std::exchange(previous, k);
      // An alerted key arrives as Enter, which in a text area only moves to
      // the next line: it ends the field wherever the cursor is.
      if (alerted_flag()) {
        result = FieldMove::kForward;
        break;
      }
      if (k >= 1 && k <= 255) {
        type_char(char(k));
        continue;
      }
      // After the end of the text: Backspace takes the last character,
      // Left goes back onto it, Right has nowhere to go; any other key acts
      // from the last position.
      if (std::exchange(t.past_end, false)) {
        if (k == kKeyBackspace) {
          t.delete_at(t.i);
          if (wrap) t.wrap_words();
          continue;
        }
        if (k == kKeyLeft) continue;
        if (k == kKeyRight) {
          t.past_end = true;
          error_beep();
          continue;
        }
      }
      // Characters typed into a full area are refused; any other key ends
      // that, a second Enter leaves.
      const bool was_full = std::exchange(t.full, false);
      bool changed = false;
      switch (k) {
        case kKeyEnter:
          // On the last line Enter goes to its start, and a second press
          // there leaves.  A last line that holds text is not gone back
          // over: typing there would overwrite it.  Enter beeps, the area
          // is full, and Enter again at once leaves.
          if (t.line() < t.last_line()) {
            t.go(t.line() + 1, 0);
          } else if (t.col() == 0 || (was_full && before == kKeyEnter)) {
            result = FieldMove::kForward;
          } else if (t.line_blank(t.line())) {
            t.go(t.line(), 0);
          } else {
            error_beep();
            t.full = true;
          }
          break;
        case kKeyDown:
          if (t.line() < t.last_line()) {
            t.go(t.line() + 1, t.col());
          } else if (t.col() == 0) {
            result = FieldMove::kForward;
          } else {
            error_beep();
            t.go(t.line(), 0);
          }
          break;
        case kKeyUp:
          if (t.line() == 0)
            error_beep();
          else
            t.go(t.line() - 1, t.col());
          break;
        case kKeyLeft:
          if (t.i == 0)
            error_beep();
          else
            --t.i;
          break;
        case kKeyRight:
          if (t.i + 1 < t.n)
            ++t.i;
          else if (auto_advance)
            result = FieldMove::kForward;
          else
            error_beep();
          break;
        case kKeyBackspace:
          if (t.i == 0) {
            error_beep();
            break;
          }
          --t.i;
          t.delete_at(t.i);
          changed = true;
          break;
        case kKeyDel:
          t.delete_at(t.i);
          changed = true;
          break;
        case kKeyPrtSc:
          if (!t.end_blank(1)) {
            error_beep();
            break;
          }
          t.insert_blank_at(t.i, 1);
          changed = true;
          break;
        case kKeyTab:
          t.go(t.line(), std::min((t.col() / 10 + 1) * 10, t.w - 1));
          break;
        case kKeyShiftTab:
          if (t.col() == 0)
            error_beep();
          else
            t.go(t.line(), ((t.col() - 1) / 10) * 10);
          break;
        case kKeyHome: {
          std::string_view ln = std::string_view(t.text).substr(
              size_t(t.line() * t.w), size_t(std::min(t.w, t.n - t.line() * t.w)));
          size_t nb = ln.find_first_not_of(' ');
          int c = nb == std::string_view::npos || int(nb) == t.col() ? 0 : int(nb);
          t.go(t.line(), c);
          break;
        }
        case kKeyEnd: {
          std::string_view ln = std::string_view(t.text).substr(
              size_t(t.line() * t.w), size_t(std::min(t.w, t.n - t.line() * t.w)));
          size_t nb = ln.find_last_not_of(' ');
          t.go(t.line(), nb == std::string_view::npos ? 0 : std::min(int(nb) + 1, t.w - 1));
          break;
        }
        case kKeyPgUp:
          if (t.line() == 0) {
            error_beep();
            break;
          }
          t.top = std::max(0, t.top - t.rows);
          t.go(std::max(0, t.line() - t.rows), t.col());
          break;
        case kKeyPgDn:
          if (t.line() == t.last_line()) {
            error_beep();
            break;
          }
          t.top = std::min(t.top + t.rows, std::max(0, t.lines() - t.rows));
          t.go(std::min(t.last_line(), t.line() + t.rows), t.col());
          break;
        case kKeyCtrlPgUp:
          t.go(0, t.col());
          break;
        case kKeyCtrlPgDn:
          t.go(t.last_line(), t.col());
          break;
        case kKeyCtrlLeft: {
          int j = t.i;
          while (j > 0 && t.text[size_t(j - 1)] == ' ') --j;
          while (j > 0 && t.text[size_t(j - 1)] != ' ') --j;
          if (j == t.i) error_beep();
          t.i = j;
          break;
        }
        case kKeyCtrlRight: {
          int j = t.i;
          while (j < t.n && t.text[size_t(j)] != ' ') ++j;
          while (j < t.n && t.text[size_t(j)] == ' ') ++j;
          if (j >= t.n) {
            error_beep();
            break;
          }
          t.i = j;
          break;
        }
        case kKeyCtrlHome:
          t.go(t.line(), 0);
          break;
        case kKeyCtrlEnd: {
          int end = std::min((t.line() + 1) * t.w, t.n);
          for (int j = t.i; j < end; ++j) t.text[size_t(j)] = ' ';
          changed = true;
          break;
        }
        case kKeyShiftKpPlus:
          if (t.line() == 0)
            error_beep();
          else
            type_char(t.text[size_t(t.i - t.w)]);
          break;
        case kKeyCtrlBackslash:
          t.text[size_t(t.i)] = toggle_case(t.text[size_t(t.i)]);
          changed = true;
          break;
        case kKeyIns:
          set_insert_mode(!insert_mode());
          break;
        case kKeyEsc:
          result = FieldMove::kBack;
          break;
        default:
          error_beep();
          break;
      }
      if (changed && wrap) t.wrap_words();
    }

    hide_cursor();
    if (*result == FieldMove::kBack) {
      display_field(f.screen, f.field, f.copy);
      return FieldMove::kBack;
    }
    set_field_own_value(f.field, f.copy, t.text);
    if (alerted_flag()) {
      t.top = 0;
      t.i = 0;
      t.draw(f.row, f.col, f.colour, false);
      return FieldMove::kForward;
    }
    if ((flags & kEntryRequired) && blank(t.text)) {
      flash_field(f.row, f.col, t.rows, t.w, f.highlight);
      continue;
    }
    if (!field_text_unchanged(f.screen, f.field, t.text))
      store_variable_text(f.screen.module, f.el.var_operand, t.text);
    display_field(f.screen, f.field, f.copy);
    return FieldMove::kForward;
  }
}

}  // namespace zv
