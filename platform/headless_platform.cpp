// The headless backend: a scripted keyboard, the screen in memory and a
// virtual clock that moves only while the engine waits.
#include <signal.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/bios_keys.h"
#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/platform.h"

namespace zv::platform {

HeadlessPlatform::HeadlessPlatform() {
  video_.fill(Cell{' ', 0x07});
}

void HeadlessPlatform::set_cursor_pos(int row1, int col1) {
  // Positions off the screen are pulled to the nearest edge, so the stored cursor stays within
  // 1..25 and 1..80.
  cursor_row_ = row1 < 1 ? 1 : row1 > kRows ? kRows : row1;
  cursor_col_ = col1 < 1 ? 1 : col1 > kCols ? kCols : col1;
}

void HeadlessPlatform::push_keys(std::initializer_list<std::string_view> names) {
  for (auto n : names) push_key(n);
}

void HeadlessPlatform::push_key(std::string_view name) {
  // Ctrl-Break and Wait: are script steps of their own and are caught before the name lookup.
  if (name == "Ctrl-Break") {
    Step s;
    s.brk = true;
    s.key = kCtrlBreakMark;
    script_.push_back(s);
    return;
  }
  if (name.substr(0, 5) == "Wait:") {
    int ms = 0;
    // Builds the number digit by digit: "Wait:250" runs through 2, 25 and 250. A sign or a unit
    // throws, and "Wait:" with nothing after it is a wait of 0 ms.
    for (char c : name.substr(5)) {
      if (c < '0' || c > '9') throw std::invalid_argument("bad wait: " + std::string(name));
      ms = ms * 10 + (c - '0');
    }
    push_wait(ms);
    return;
  }
  auto k = bios_key_by_name(name);
  if (!k) throw std::invalid_argument("unknown key name: " + std::string(name));
  push_bios(*k);
}

void HeadlessPlatform::push_text(std::string_view utf8) {
  for (char c : utf8_to_cp437_string(utf8)) {
    uint8_t ch = uint8_t(c);
    // Only 0x20-0x7E are typed on a keyboard key; the rest, such as accented letters or a newline,
    // arrive with scan code 0 and no shift state.
    push_bios(ch >= 0x20 && ch < 0x7F ? bios_char(ch) : BiosKey{ch, 0});
  }
}

void HeadlessPlatform::push_bios(BiosKey key) {
  Step s;
  s.key = key;
  script_.push_back(s);
}

void HeadlessPlatform::push_wait(int ms) {
  Step s;
  s.wait = true;
  s.wait_ms = ms < 0 ? 0 : ms;
  script_.push_back(s);
}

// Splits at blanks, tabs and newlines and gives each word to push_key(). The exception for a bad
// name is caught per word, so the names after it are still appended.
std::vector<std::string> HeadlessPlatform::push_script(std::string_view names) {
  std::vector<std::string> unknown;
  size_t i = 0;
  while (i < names.size()) {
    while (i < names.size() && (names[i] == ' ' || names[i] == '\t' || names[i] == '\n')) ++i;
    size_t j = i;
    while (j < names.size() && names[j] != ' ' && names[j] != '\t' && names[j] != '\n') ++j;
    if (j > i) {
      const std::string_view name = names.substr(i, j - i);
      try {
        push_key(name);
      } catch (const std::invalid_argument&) {
        unknown.emplace_back(name);
      }
    }
    i = j;
  }
  return unknown;
}

void HeadlessPlatform::write_screen_out() {
  // The first write wins: when read_key() has saved the screen at the end of the script, a later
  // restore() leaves that file alone. The flag is set before the file is opened, so a failed open
  // is not tried again.
  if (screen_out_.empty() || screen_written_) return;
  screen_written_ = true;
  std::ofstream out(screen_out_, std::ios::trunc);
  out << screen_text() << '\n' << cp437_string_to_utf8(key_bar_) << '\n';
}

void HeadlessPlatform::restore() {
  write_screen_out();
}

// Counts a Ctrl-Break as a key, since its mark is read like one; waits are left out.
size_t HeadlessPlatform::keys_left() const {
  size_t n = 0;
  for (size_t i = next_; i < script_.size(); ++i)
    if (!script_[i].wait) ++n;
  return n;
}

// Walks over waits that have run out and notes Ctrl-Breaks at the head of
// the script.  A Ctrl-Break leaves its mark in the buffer, as the BIOS does.
void HeadlessPlatform::settle() {
  while (next_ < script_.size()) {
    Step& s = script_[next_];
    if (s.wait) {
      // The deadline is set when the wait first reaches the head of the script, not when it was
      // pushed. waiting_ keeps later calls from moving it further away.
      if (!waiting_) {
        waiting_ = true;
        wait_until_ = now_ + uint64_t(s.wait_ms);
      }
      if (now_ < wait_until_) return;
      waiting_ = false;
      ++next_;
      continue;
    }
    if (s.brk) {
      // The step stays at the head until read_key() takes its mark. Clearing brk makes it note the
      // break once; otherwise each further peek would raise a flag the caller had already cleared.
      s.brk = false;
      note_break();
    }
    return;
  }
}

// Can set the break flag through settle(), but moves neither the clock nor a key.
std::optional<BiosKey> HeadlessPlatform::peek_key() {
  settle();
  if (next_ < script_.size() && !script_[next_].wait) return script_[next_].key;
  return std::nullopt;
}

std::optional<BiosKey> HeadlessPlatform::read_key(int timeout_ms) {
  settle();
  if (next_ < script_.size() && !script_[next_].wait) {
    BiosKey k = script_[next_++].key;
    // Replaces the Shift, Ctrl and Alt bits by those of the key and keeps the lock and insert
    // bits: 0x22 followed by a Ctrl key (0x04) becomes 0x24.
    shift_ = uint8_t((shift_ & ~(kShiftEither | kShiftCtrl | kShiftAlt)) | k.shift);
    return k;
  }
  if (next_ >= script_.size()) {
    // The script is used up: a blocking wait would never end.  The screen
    // is what the user would be looking at now.
    if (terminate_when_done_ && timeout_ms != 0 && !terminate_requested()) {
      // Saves the screen before the request, while it still shows what the program was waiting on.
      // A termination already pending keeps its own signal number.
      write_screen_out();
      request_terminate(SIGHUP);
    }
    // A timed wait with no script left uses up its whole timeout, so idle timers in the caller
    // still advance.
    if (timeout_ms > 0) now_ += uint64_t(timeout_ms);
    return std::nullopt;
  }
  // A wait step is running: let time pass up to its end or the timeout.
  uint64_t until = wait_until_;
  // At time 100 with a wait ending at 600, a timeout of 200 stops at 300 and one of 900 stops at
  // 600. A negative timeout runs to the end of the wait, and 0 leaves the clock as it is.
  if (timeout_ms >= 0 && now_ + uint64_t(timeout_ms) < until) until = now_ + uint64_t(timeout_ms);
  now_ = until;
  // Steps past a wait that has just ended and notes a Ctrl-Break right behind it. A key that is
  // now at the head is left for the next call.
  settle();
  return std::nullopt;
}

// Sounds nothing and does not sleep: the tone is recorded and the virtual clock moves on by its
// length.
void HeadlessPlatform::tone(int hz, int duration_ms) {
  tones_.push_back({hz, duration_ms});
  if (duration_ms > 0) now_ += uint64_t(duration_ms);
}

void HeadlessPlatform::pause(int duration_ms) {
  tones_.push_back({0, duration_ms});
  if (duration_ms > 0) now_ += uint64_t(duration_ms);
}

std::string HeadlessPlatform::text(int row1, int col1, int len) const {
  std::string out;
  // Columns off either edge are left out, not padded: from column 79 a length of 5 gives two
  // characters. The result can hold more bytes than characters, as it is UTF-8.
  for (int c = col1; c < col1 + len && c <= kCols; ++c) {
    if (row1 < 1 || row1 > kRows || c < 1) continue;
    out += cp437_to_utf8(video_[cell_index(row1 - 1, c - 1)].ch);
  }
  return out;
}

std::string HeadlessPlatform::row_text(int row1) const {
  return text(row1, 1, kCols);
}

std::string HeadlessPlatform::screen_text() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    // Newlines go between rows only, so the last row has none; write_screen_out() adds its own.
    if (r > 1) out.push_back('\n');
    out += row_text(r);
  }
  return out;
}

}  // namespace zv::platform
