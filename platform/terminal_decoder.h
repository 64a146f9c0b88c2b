// Terminal input decoder: the bytes a terminal sends, turned into the key
// values a PC BIOS delivers for the same key and shift state.
//
// Understood: UTF-8 characters (to code page 437), control characters,
// Alt as an Esc prefix, VT/xterm cursor and function keys (CSI ... ~,
// CSI 1;mod X), SS3 keypad and function keys, xterm's modifyOtherKeys form
// CSI 27;mod;code ~, and the CSI code;mod u form of tmux's extended keys and
// the kitty keyboard protocol (including its keypad key numbers).
//
// Fixed meanings:
//   Ctrl-C (byte 3 or any encoded Ctrl-c)   Ctrl-Break (an event, no key)
//   Ctrl-J (line feed or encoded Ctrl-j)    Ctrl-Enter, as the PC sends it
//   Ctrl-] (byte 0x1D or encoded Ctrl-])    Ctrl-Esc
//   Backspace (0x7F) / Ctrl-H byte (0x08)   Backspace / Ctrl-Backspace
//   NUL (Ctrl-Space, Ctrl-@)                Ctrl-Space
// A lone Esc becomes Esc when nothing follows within kEscTimeoutMs; the same
// timeout completes or drops any sequence left unfinished, so a sequence
// split across reads is still one key.  Terminal replies (kitty flags,
// device attributes) are reported as events; unknown sequences are dropped
// whole.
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
  };
  Kind kind = Kind::Key;
  BiosKey key;
  int value = 0;
  bool operator==(const TermEvent&) const = default;
};

class TerminalDecoder {
 public:
  static constexpr int kEscTimeoutMs = 40;
  static constexpr size_t kMaxSequence = 64;

  // Takes bytes that arrived at time now_ms.
  void feed(std::string_view bytes, uint64_t now_ms);
  // Completes unfinished input whose time has run out.
  void expire(uint64_t now_ms);
  // Milliseconds until unfinished input expires; -1 when there is none.
  int ms_until_expiry(uint64_t now_ms) const;

  bool has_event() const { return !events_.empty(); }
  TermEvent pop();
  // Puts a key back at the front (for look-ahead).
  const TermEvent* peek() const { return events_.empty() ? nullptr : &events_.front(); }

 private:
  enum class Step { Done, Incomplete };
  Step parse_one(bool final_pass);
  Step parse_csi(bool final_pass);
  void key(std::optional<BiosKey> k);

  std::string pending_;
  uint64_t last_byte_ms_ = 0;
  std::deque<TermEvent> events_;
};

}  // namespace zv::platform
