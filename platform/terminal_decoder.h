// Terminal input decoder: the bytes a terminal sends, turned into the key
// values a PC BIOS delivers for the same key and shift state.
//
// Understood: UTF-8 characters (to code page 437), control characters,
// Alt as an Esc prefix, VT/xterm cursor and function keys (CSI ... ~,
// CSI 1;mod X), SS3 keypad and function keys, xterm's modifyOtherKeys form
// CSI 27;mod;code ~, and the CSI code;mod u form of tmux's extended keys and
// the kitty keyboard protocol (including its keypad key numbers).  With
// set_linux_console the keys of the Linux text console: F1-F5 as
// ESC [ [ A-E, Shift-F3 to Shift-F10 as CSI 25~ to CSI 34~ (as rxvt sends
// them too), and its application keypad, whose SS3 Q R S l are the keypad
// slash, star, minus and plus rather than xterm's F2-F4 and keypad comma.
//
// Fixed meanings:
//   Ctrl-C (byte 3 or any encoded Ctrl-c)   Ctrl-Break (an event, no key)
//   Ctrl-J (line feed or encoded Ctrl-j)    Ctrl-Enter, as the PC sends it
//   Ctrl-] (byte 0x1D or encoded Ctrl-])    Ctrl-Esc
//   Backspace (0x7F) / Ctrl-H byte (0x08)   Backspace / Ctrl-Backspace
//   NUL (Ctrl-Space, Ctrl-@)                Ctrl-Space
//   Ctrl-Z (byte 0x1A or encoded Ctrl-z)    suspend (an event, no key)
// A lone Esc becomes Esc when nothing follows within the Esc timeout
// (kEscTimeoutMs unless set otherwise); the same timeout completes or drops
// any sequence left unfinished, so a sequence split across reads is still
// one key.  Terminal replies (kitty flags, device attributes, cursor
// position reports) are reported as events; unknown sequences are dropped
// whole.  A cursor report for row 1 (CSI 1;col R) reads the same as F3 with
// modifiers; it is taken as a report only while expect_cursor_report is on.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zv::platform {

struct TermEvent {
  enum class Kind {
    Key,               // key: a BIOS key
    Break,             // Ctrl-C
    KittyFlags,        // answer to the kitty keyboard query; value: flags
    DeviceAttributes,  // answer to the primary device attributes query
    CursorReport,      // answer to the cursor position query; value: row, value2: column
    Suspend,           // Ctrl-Z
  };
  Kind kind = Kind::Key;
  BiosKey key;
  int value = 0;
  int value2 = 0;
  bool operator==(const TermEvent&) const = default;
};

class TerminalDecoder {
 public:
  static constexpr int kEscTimeoutMs = 100;
  static constexpr size_t kMaxSequence = 64;

  explicit TerminalDecoder(int esc_timeout_ms = kEscTimeoutMs) : esc_timeout_ms_(esc_timeout_ms) {}
  void set_linux_console(bool on) { linux_console_ = on; }
  void expect_cursor_report(bool on) { expect_cursor_report_ = on; }

  // Takes bytes that arrived at time now_ms.
  void feed(std::string_view bytes, uint64_t now_ms);
  // Completes unfinished input whose time has run out.
  void expire(uint64_t now_ms);
  // Milliseconds until unfinished input expires; -1 when there is none.
  int ms_until_expiry(uint64_t now_ms) const;

  bool has_event() const { return !events_.empty(); }
  TermEvent pop();

 private:
  enum class Step { Done, Incomplete };
  Step parse_one(bool final_pass);
  Step parse_csi(bool final_pass);
  void key(std::optional<BiosKey> k);
  void event(TermEvent::Kind kind, int value = 0, int value2 = 0);

  int esc_timeout_ms_;
  bool linux_console_ = false;
  bool expect_cursor_report_ = false;
  std::string pending_;
  uint64_t last_byte_ms_ = 0;
  std::deque<TermEvent> events_;
};

}  // namespace zv::platform
