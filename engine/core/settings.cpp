#include "engine/core/settings.h"

#include "engine/core/command_line.h"

namespace zv {

namespace {

// The minutes of the blank time are read as a number the way every number
// text is read: upper case, trailing blanks gone, the last character choosing
// the radix (B binary, H hexadecimal, O octal, else decimal), leading blanks
// and a sign skipped, then digits of the radix while they come.  The blank
// time takes the value read up to the first other character, error or not.
long read_minutes(std::string_view text) {
  std::string t(text);
  for (char& c : t) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return 0;
  int radix = 10;
  size_t end = t.size();
  switch (t.back()) {
    case 'B':
      radix = 2;
      --end;
      break;
    case 'H':
      radix = 16;
      --end;
      break;
    case 'O':
      radix = 8;
      --end;
      break;
    default:
      break;
  }
  size_t i = 0;
  while (i < end && t[i] == ' ') ++i;
  bool negative = false;
  if (i < end && (t[i] == '-' || t[i] == '+')) {
    negative = t[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < end; ++i) {
    char c = t[i];
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0 || digit >= radix) break;
    long next = value * radix + digit;
    if (next >= (1L << 31)) break;
    value = next;
  }
  return negative ? -value : value;
}

bool is_yes(char c) {
  return c == 'Y' || c == 'y';
}
bool is_no(char c) {
  return c == 'N' || c == 'n';
}

}  // namespace

Settings& settings() {
  static Settings s;
  return s;
}

uint16_t blank_ticks_for(std::string_view v_slot) {
  if (v_slot.empty()) return kDefaultBlankTicks;
  long minutes = read_minutes(v_slot);
  // A negative number of minutes would wrap into a long blank time; there
  // is no sensible blank time before zero, so it switches the blanker off.
  if (minutes <= 0) return 0;
  if (minutes > 60) return kMaxBlankTicks;
  return uint16_t(minutes * kBlankTicksPerMinute);
}

void apply_settings(Settings& s, const StartupParameters& params) {
  s.slots = params.slots;
  s.parameter_count = params.parameter_count;
  auto first = [&params](char letter) -> int {
    const std::string& slot = params.slot(letter);
    return slot.empty() ? -1 : static_cast<unsigned char>(slot[0]);
  };

  s.screen_blank_time = blank_ticks_for(params.slot('V'));

  if (int c = first('B'); c >= 0) {
    if (is_yes(char(c)))
      s.beep_enabled = true;
    else if (is_no(char(c)) || c == ' ')
      s.beep_enabled = false;
  }
  if (int c = first('E'); c >= 0 && (is_yes(char(c)) || c == ' ')) s.enhanced_keyboard = true;
  if (int c = first('L'); c >= 0) {
    if (is_yes(char(c)))
      s.num_lock_control = true;
    else if (is_no(char(c)) || c == ' ')
      s.num_lock_control = false;
  }
  if (int c = first('S'); c >= 0) s.message_pause = !(is_no(char(c)) || c == ' ');
  if (int c = first('M'); c >= 0) s.math_errors_fatal = is_yes(char(c)) || c == ' ';
  if (int c = first('C'); c >= 0) s.stop_prompt_off = is_yes(char(c)) || c == ' ';
  if (int c = first('F'); c >= 0 && (is_yes(char(c)) || c == ' ')) s.retrace_wait_off = true;
}

}  // namespace zv
