// The picture editor: entry fields shown through a numeric, date, time or
// pattern picture.  It edits the digit positions of the picture's display
// text in place; literal positions are skipped.
//
// Two modes: right-to-left (the insert flag on and no overtype flag for the
// field), where digits enter at the picture's entry position and the
// integer digits move left as on a calculator; and positional, where a
// digit replaces the one under the cursor and the cursor moves on.

#include <algorithm>
#include <vector>

#include "engine/fields/editor.h"
#include "engine/screen/key_bar.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"

namespace zv {

namespace {

struct PictureEdit {
  const Picture& pic;
  int width = 0;
  std::vector<int> digit_pos;  // display indices of the digit positions
  std::vector<int> group_of;   // per display index: group number, -1 for literals
  std::string digits;          // per display index; '0'..'9' at digit positions
  bool negative = false;
  // A minus typed while every digit is zero: the number to come is
  // negative, and the sign shows before its first digit.
  bool minus_first = false;
  bool numeric = false;
  bool typed = false;  // digits, a literal or the point entered in this visit
  int cursor = 0;      // a digit position, or `width` (past the last position)
  // Exponent pictures: the position of the exponent letter (`width` for
  // other pictures) and the exponent's sign, kept as it was shown.
  int exp_letter = 0;
  char exp_sign = '+';

  explicit PictureEdit(const Picture& p) : pic(p), width(p.width) {
    numeric = p.kind == PictureKind::kNumeric || p.kind == PictureKind::kExponent;
    group_of.assign(size_t(width), -1);
    int group = -1;
    bool in_group = false;
    for (int i = 0; i < width; ++i) {
      bool digit = i < int(p.tokens.size()) && p.tokens[size_t(i)].is_digit();
      if (digit) {
        if (!in_group) ++group;
        in_group = true;
        group_of[size_t(i)] = group;
        digit_pos.push_back(i);
      } else {
        in_group = false;
      }
    }
    digits.assign(size_t(width), '0');
    exp_letter = width;
    if (p.kind == PictureKind::kExponent)
      for (int i = 0; i < width; ++i)
        if (p.tokens[size_t(i)].type() == PictureToken::kExpLetter) {
          exp_letter = i;
          break;
        }
  }

  bool is_digit_pos(int i) const { return i >= 0 && i < width && group_of[size_t(i)] >= 0; }
  int entry() const { return std::min<int>(pic.entry_position, width - 1); }
  int first_digit() const { return digit_pos.empty() ? width : digit_pos.front(); }
  int last_digit() const { return digit_pos.empty() ? width : digit_pos.back(); }
  int next_digit(int from) const {
    for (int i : digit_pos)
      if (i > from) return i;
    return width;
  }
  int prev_digit(int from) const {
    int best = -1;
    for (int i : digit_pos)
      if (i < from) best = i;
    return best;
  }
  // The integer part: digit positions up to the entry position.
  std::vector<int> integer_positions() const {
    std::vector<int> v;
    for (int i : digit_pos)
      if (i <= entry()) v.push_back(i);
    return v;
  }
  // The fraction: digit positions after the entry position (and before an
  // exponent).
  std::vector<int> fraction_positions() const {
    std::vector<int> v;
    for (int i : digit_pos)
      if (i > entry() && i < exp_letter) v.push_back(i);
    return v;
  }
  std::vector<int> exponent_positions() const {
    std::vector<int> v;
    for (int i : digit_pos)
      if (i > exp_letter) v.push_back(i);
    return v;
  }
  bool has_point() const {
    return numeric && pic.decimals() > 0 && pic.point_position < width &&
           pic.tokens[pic.point_position].type() == PictureToken::kPoint;
  }
  bool shows_sign() const { return numeric && (pic.flags & (kNumLeadSign | kNumTrailSign)) != 0; }
  bool sign_shown() const { return negative && (minus_first || !all_zero()); }
  // Where digits typed from the left start: the first digit position, or
  // for a negative number under a sign that floats to its digits the
  // second, as the sign takes the place before the first digit.
  int first_entry() const {
    const bool floats = (pic.flags & kNumFloating) && (pic.flags & kNumLeadSign) && !pic.right_end;
    auto ints = integer_positions();
    return floats && sign_shown() && ints.size() > 1 ? ints[1] : first_digit();
  }
  bool all_zero() const {
    for (int i : digit_pos)
      if (digits[size_t(i)] != '0') return false;
    return true;
  }
  void clear_from(int from) {
    for (int i : digit_pos)
      if (i >= from) digits[size_t(i)] = '0';
  }

  void load(std::string_view shown) {
    for (int i : digit_pos) {
      char c = i < int(shown.size()) ? shown[size_t(i)] : '0';
      digits[size_t(i)] = (c >= '0' && c <= '9') ? c : '0';
    }
    for (int i = exp_letter; i < width && i < int(shown.size()); ++i)
      if (pic.tokens[size_t(i)].type() == PictureToken::kExpSign)
        exp_sign = shown[size_t(i)] == '-' ? '-' : '+';
  }

  // The value text of a numeric picture: sign, integer digits, point and
  // decimals.
  std::string value_text() const {
    std::string t = negative && !all_zero() ? "-" : "";
    for (int i : integer_positions()) t.push_back(digits[size_t(i)]);
    auto frac = fraction_positions();
    if (!frac.empty()) {
      t.push_back('.');
      for (int i : frac) t.push_back(digits[size_t(i)]);
    }
    auto exp = exponent_positions();
    if (exp_letter < width && !exp.empty()) {
      t.push_back('E');
      t.push_back(exp_sign);
      for (int i : exp) t.push_back(digits[size_t(i)]);
    }
    return t;
  }

  std::string display() const {
    if (pic.kind == PictureKind::kNumeric)
      return sign_shown() && all_zero() ? format_minus_zero(pic)
                                        : format_picture(value_text(), pic);
    // All zero digits are day number 0 (a refused date reads back so): shown
    // as the picture shows it, blanks between the separators.  So is a time
    // of all zero digits until one is typed: no time (a refused one), as
    // midnight never shows so.
    if (pic.kind == PictureKind::kDate && all_zero()) return format_picture("0", pic);
    if (pic.kind == PictureKind::kTime && all_zero() && !typed) return format_picture("0", pic);
    std::string out(size_t(width), ' ');
    for (int i = 0; i < width && i < int(pic.tokens.size()); ++i) {
      const PictureTokenEntry& t = pic.tokens[size_t(i)];
      if (!is_digit_pos(i)) {
        out[size_t(i)] = t.ch ? char(t.ch) : ' ';
        if (t.type() == PictureToken::kExpSign) out[size_t(i)] = exp_sign;
        if (t.type() == PictureToken::kSign) out[size_t(i)] = sign_shown() ? '-' : ' ';
        continue;
      }
      out[size_t(i)] = digits[size_t(i)];
    }
    // Leading zeros of a group show blank where the picture asks for it.
    for (int i = 0; i < width; ++i) {
      if (!is_digit_pos(i) || digits[size_t(i)] != '0') continue;
      bool leading = true;
      for (int j = i - 1; j >= 0 && group_of[size_t(j)] == group_of[size_t(i)]; --j)
        if (digits[size_t(j)] != '0') leading = false;
      if (leading && pic.tokens[size_t(i)].blank_zero()) out[size_t(i)] = ' ';
    }
    return out;
  }
};

bool is_literal_key(const PictureEdit& e, uint16_t k) {
  if (k < 1 || k > 255) return false;
  for (int i = 0; i < e.width; ++i)
    if (!e.is_digit_pos(i) && e.pic.tokens[size_t(i)].type() == PictureToken::kLiteral &&
        e.pic.tokens[size_t(i)].ch == k)
      return true;
  return false;
}

}  // namespace

FieldMove picture_editor(FieldVisit& v) {
  EditorField f = editor_field(v);
  // A picture without a single position (a damaged entry) takes no input.
  if (!f.picture || f.picture->width == 0) return FieldMove::kForward;
  FieldInsertMode forced(f.el.flags);
  const uint16_t flags = f.el.flags;
  const bool auto_advance = (flags & kEntryAutoAdvance) != 0;
  const int w = std::max(1, f.width);

  for (;;) {
    PictureEdit e(*f.picture);
    std::string value = variable_value_text(f.screen.module, f.el.var_operand);
    std::string shown = format_picture(value, e.pic);
    // A value too wide for the picture shows its stars until a key changes
    // it; the digits then start from zero.  Left unchanged it is not stored.
    const bool starred = shown.find_first_not_of('*') == std::string::npos;
    const std::string stars = shown;
    if (starred) shown = format_picture("0", e.pic);
    e.load(shown);
    // The value's own sign (an exponent's sign is not the value's).
    size_t lead = value.find_first_not_of(' ');
    e.negative = e.numeric && lead != std::string::npos && value[lead] == '-';
    const bool was_negative = e.negative;
    bool rtl = insert_mode();
    bool changed = false;
    // What the field shows: its stars until the value is changed.
    auto display = [&] {
      return starred && !changed && e.negative == was_negative ? stars : e.display();
    };
    auto start = [&] { e.cursor = rtl ? e.entry() : e.first_entry(); };
    start();
    std::optional<FieldMove> result;
    bool restart = false;

    // Digits entered right to left since the digits were last cleared; a
    // date, time or pattern is full when every position has been typed, a
    // number when its leading digit is taken.
    size_t entered = 0;
    auto integer_full = [&](const std::vector<int>& ints) {
      if (ints.empty()) return true;
      if (e.numeric) return e.digits[size_t(ints.front())] != '0';
      return entered >= ints.size();
    };
    auto type_digit = [&](char d) {
      if (rtl) {
        if (!e.typed) {
          e.clear_from(0);
          entered = 0;
        }
        e.typed = true;
        auto ints = e.integer_positions();
        if (integer_full(ints)) {
          error_beep();
          return;
        }
        for (size_t j = 0; j + 1 < ints.size(); ++j)
          e.digits[size_t(ints[j])] = e.digits[size_t(ints[j + 1])];
        e.digits[size_t(ints.back())] = d;
        ++entered;
        changed = true;
        if (integer_full(ints)) {
          if (e.entry() >= e.last_digit()) {
            if (auto_advance) result = FieldMove::kForward;
          } else {
            rtl = false;
            e.cursor = e.next_digit(e.entry());
          }
        }
        return;
      }
      if (e.cursor >= e.width) {
        error_beep();
        return;
      }
      e.digits[size_t(e.cursor)] = d;
      e.typed = true;
      changed = true;
      e.cursor = e.next_digit(e.cursor);
      if (e.cursor >= e.width && auto_advance) result = FieldMove::kForward;
    };

    auto decimal_point = [&] {
      if (rtl && !e.typed) {
        e.clear_from(0);
        e.typed = true;
        changed = true;
      }
      if (!e.has_point()) return;
      int point = e.pic.point_position;
      if (e.cursor > point) {
        error_beep();
        return;
      }
      int first_frac = e.next_digit(point);
      if (rtl) {
        rtl = false;
        e.cursor = first_frac;
        return;
      }
      // What was typed before the cursor becomes the integer part.
      std::string so_far;
      for (int i : e.integer_positions())
        if (i < e.cursor) so_far.push_back(e.digits[size_t(i)]);
      auto ints = e.integer_positions();
      for (int i : ints) e.digits[size_t(i)] = '0';
      for (size_t j = 0; j < so_far.size() && j < ints.size(); ++j)
        e.digits[size_t(ints[ints.size() - 1 - j])] = so_far[so_far.size() - 1 - j];
      changed = true;
      e.cursor = first_frac;
    };

    auto literal = [&](uint8_t ch) {
      if (e.cursor > 0 && e.cursor - 1 < e.width && !e.is_digit_pos(e.cursor - 1) &&
          e.pic.tokens[size_t(e.cursor - 1)].ch == ch)
        return;  // just typed past it
      int at = -1;
      for (int i = e.cursor + 1; i < e.width; ++i)
        if (!e.is_digit_pos(i) && e.pic.tokens[size_t(i)].ch == ch) {
          at = i;
          break;
        }
      if (at < 0 || e.cursor >= e.width) {
        error_beep();
        return;
      }
      int group = e.group_of[size_t(e.cursor)];
      int group_start = e.cursor;
      while (group_start > 0 && e.group_of[size_t(group_start - 1)] == group) --group_start;
      std::vector<int> span;
      std::string typed_digits;
      for (int i : e.digit_pos) {
        if (i >= group_start && i < at) span.push_back(i);
        if (i >= group_start && i < e.cursor) typed_digits.push_back(e.digits[size_t(i)]);
      }
      for (int i : span) e.digits[size_t(i)] = '0';
      for (size_t j = 0; j < typed_digits.size() && j < span.size(); ++j)
        e.digits[size_t(span[span.size() - 1 - j])] = typed_digits[typed_digits.size() - 1 - j];
      changed = true;
      e.typed = true;
      rtl = false;
      e.cursor = e.next_digit(at);
    };

    auto group_first = [&](int group) {
      for (int i : e.digit_pos)
        if (e.group_of[size_t(i)] == group) return i;
      return -1;
    };
    // The cursor to digit position p, typing left to right; a beep when
    // there is none (p < 0).
    auto move_to = [&](int p) {
      if (p < 0) return error_beep();
      e.cursor = p;
      rtl = false;
    };

    while (!result && !restart) {
      std::string text = display();
      write_text(f.row, f.col, std::string_view(text).substr(0, size_t(w)), f.highlight);
      show_cursor(f.row, f.col + std::min(e.cursor, w - 1),
                  rtl ? CursorKind::kOvertypeNumeric : CursorKind::kNormal);
      uint16_t k = field_key();
      if (k >= '0' && k <= '9') {
        type_digit(char(k));
        continue;
      }
      if (k == ' ') {
        type_digit('0');
        continue;
      }
      if (e.numeric && (k == '+' || k == '-' || k == kKeyKpPlus || k == kKeyKpMinus)) {
        const bool minus = k == '-' || k == kKeyKpMinus;
        // A minus before any digit starts a negative number, shown as it is
        // typed (a second one takes it back); on digits it completes.
        if (minus && e.all_zero() && e.shows_sign()) {
          e.minus_first = !(e.negative && e.minus_first);
          e.negative = e.minus_first;
          changed = true;
          if (!rtl && !e.typed) e.cursor = e.first_entry();
          continue;
        }
        e.negative = minus;
        result = FieldMove::kForward;
        continue;
      }
      // A picture without a fraction stores no point character; its point
      // key is still the ordinary one, and does nothing.
      if (e.numeric && k == (e.pic.point_char ? e.pic.point_char : '.')) {
        decimal_point();
        continue;
      }
      if (is_literal_key(e, k)) {
        literal(uint8_t(k));
        continue;
      }
      switch (k) {
        case kKeyEnter:
        case kKeyDown:
        case kKeyKpPlus:
        case kKeyKpMinus:
          result = FieldMove::kForward;
          break;
        case kKeyBackspace:
          if (rtl) {
            auto ints = e.integer_positions();
            for (size_t j = ints.size(); j-- > 1;)
              e.digits[size_t(ints[j])] = e.digits[size_t(ints[j - 1])];
            if (!ints.empty()) e.digits[size_t(ints.front())] = '0';
            if (entered > 0) --entered;
            changed = true;
          } else {
            int p = e.prev_digit(e.cursor);
            if (p < 0) {
              error_beep();
              break;
            }
            e.digits[size_t(p)] = '0';
            e.cursor = p;
            changed = true;
          }
          break;
        case kKeyLeft:
          move_to(e.prev_digit(e.cursor));
          break;
        case kKeyRight: {
          if (e.cursor >= e.width) {
            error_beep();
            break;
          }
          int p = e.next_digit(e.cursor);
          rtl = false;
          if (p >= e.width) {
            if (auto_advance)
              result = FieldMove::kForward;
            else
              error_beep();
            break;
          }
          e.cursor = p;
          break;
        }
        case kKeyEnd:
          rtl = false;
          e.cursor = e.last_digit();
          break;
        case kKeyHome:
          start();
          break;
        case kKeyIns:
          rtl = !rtl;
          set_insert_mode(rtl);
          show_field_keys(v.screen, v.field);
          start();
          break;
        case kKeyTab: {
          int g = e.cursor < e.width ? e.group_of[size_t(e.cursor)] : -1;
          move_to(e.cursor < e.width ? group_first(g + 1) : -1);
          break;
        }
        case kKeyShiftTab: {
          int g = e.cursor < e.width    ? e.group_of[size_t(e.cursor)]
                  : e.digit_pos.empty() ? -1
                                        : e.group_of[size_t(e.last_digit())] + 1;
          move_to(g >= 1 ? group_first(g - 1) : -1);
          break;
        }
        case kKeyCtrlHome:
          e.clear_from(0);
          entered = 0;
          changed = true;
          start();
          break;
        case kKeyCtrlEnd:
          e.clear_from(e.cursor);
          changed = true;
          break;
        case kKeyEsc:
          if (changed)
            restart = true;
          else
            result = FieldMove::kBack;
          break;
        case kKeyUp:
          result = FieldMove::kBack;
          break;
        default:
          error_beep();
          break;
      }
    }
    if (restart) continue;

    hide_cursor();
    if (!forced.forced()) set_insert_mode(rtl);
    if (*result == FieldMove::kBack) {
      display_field(f.screen, f.field, f.copy);
      return FieldMove::kBack;
    }
    std::string text = display();
    write_text(f.row, f.col, std::string_view(text).substr(0, size_t(w)), f.colour);
    set_field_own_value(f.field, f.copy, text);
    if (alerted_flag()) return FieldMove::kForward;
    if (starred && !changed && e.negative == was_negative) {
      display_field(f.screen, f.field, f.copy);
      return FieldMove::kForward;
    }
    if ((flags & kEntryRequired) && e.all_zero()) {
      flash_field(f.row, f.col, 1, w, f.highlight);
      continue;
    }
    // "+" or "-" may change the sign of a value whose picture shows none.
    if (e.negative != was_negative || !field_text_unchanged(f.screen, f.field, text)) {
      if (e.numeric && f.var && f.var->numeric())
        store_variable_text(f.screen.module, f.el.var_operand, e.value_text());
      else
        store_field_text(f.screen.module, f.el.var_operand, f.picture, text);
    }
    display_field(f.screen, f.field, f.copy);
    return FieldMove::kForward;
  }
}

}  // namespace zv
