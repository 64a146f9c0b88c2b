// The platform seam: everything the engine knows of the machine it runs on.
//
// The engine sees a PC: an 80 x 25 text screen held as character/attribute
// cells (the video memory), a cursor with a position and a scan-line shape,
// a border colour, a display that can be switched off and on, a keyboard
// that delivers BIOS key values (scan code in the high byte, character in
// the low byte) together with the BIOS shift state, a speaker, and a
// process with a pending Ctrl-Break flag and a pending termination request.
// It never sees a terminal.
//
// Two backends implement the interface:
//   - the terminal backend (platform/terminal_platform.*): draws the cells
//     on a Linux terminal, decodes the bytes the terminal sends into BIOS
//     key values and restores the terminal on every exit path;
//   - the headless backend (HeadlessPlatform below): keys from a script,
//     the screen kept in memory and read back by tests, a virtual clock;
//     fully deterministic and needs no terminal.
//
// Backend choice (select_platform): the environment variable ZV_PLATFORM.
//   ZV_PLATFORM=headless  the headless backend (lets tests run the real
//                         executables without a terminal).  ZV_KEYS holds
//                         its key script: key names separated by blanks
//                         ("Down Down Enter Ctrl-Enter Esc", see
//                         key_names.h; "Wait:N" lets N ms of idle time
//                         pass); when the script is used up the program
//                         ends as on SIGHUP at its next key wait.  With
//                         ZV_SCREEN_OUT set, the screen as text (UTF-8, 25
//                         lines) and the key bar (a 26th line) are written
//                         to that file when the program waits for a key
//                         after the script is used up (or, when it never
//                         does, at restore()), so a test can see what the
//                         program showed last;
//   ZV_PLATFORM=terminal  the terminal backend;
//   unset / anything else the terminal backend when standard input and
//                         output are terminals.  Otherwise a program
//                         refuses to start (backend_refusal) rather than
//                         run headless unseen; select_platform itself
//                         then falls back to the headless backend.
//
// Time: every backend keeps a monotonic millisecond clock (now_ms) that the
// key wait uses for the screen blanker and the Esc timeout.  The headless
// clock only moves when the engine waits (read_key with a timeout, pause).
//
// Video memory layout (video(), 4000 bytes, the layout of the PC's text
// buffer, so that saved backgrounds can be copied cell by cell):
//   offset  width  meaning
//   (r*80+c)*2  1  character (code page 437) of row r, column c (0-based)
//   (r*80+c)*2+1 1 attribute (bits 0-3 foreground, 4-6 background, 7 blink)
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::platform {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// One screen cell as it lies in video memory.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2);

using VideoMemory = std::array<Cell, kRows * kCols>;

// Index of a cell, 0-based row and column.
inline constexpr int cell_index(int row0, int col0) {
  return row0 * kCols + col0;
}

// BIOS shift-state flags (the keyboard flag byte).
inline constexpr uint8_t kShiftRight = 0x01;
inline constexpr uint8_t kShiftLeft = 0x02;
inline constexpr uint8_t kShiftCtrl = 0x04;
inline constexpr uint8_t kShiftAlt = 0x08;
inline constexpr uint8_t kShiftScrollLock = 0x10;
inline constexpr uint8_t kShiftNumLock = 0x20;
inline constexpr uint8_t kShiftCapsLock = 0x40;
inline constexpr uint8_t kShiftInsert = 0x80;
inline constexpr uint8_t kShiftEither = kShiftLeft | kShiftRight;

// A key as the BIOS delivers it.
struct BiosKey {
  uint16_t value = 0;  // scan code << 8 | character
  uint8_t shift = 0;   // shift state at the time of the key
  uint8_t scan() const { return uint8_t(value >> 8); }
  uint8_t ch() const { return uint8_t(value); }
  bool operator==(const BiosKey&) const = default;
};

// Cursor shape in scan lines, as the BIOS takes it.  Start line bit 5
// (0x20) hides the cursor.
struct CursorShape {
  uint8_t start = 6;
  uint8_t end = 7;
  bool hidden() const { return (start & 0x20) != 0; }
  bool operator==(const CursorShape&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- text screen -------------------------------------------------------
  // The video memory.  Writes become visible at the next flush(); the key
  // wait flushes before it blocks.
  VideoMemory& video() { return video_; }
  const VideoMemory& video() const { return video_; }
  Cell& cell(int row1, int col1) { return video_[cell_index(row1 - 1, col1 - 1)]; }

  // Cursor position, 1-based (row 1..25, column 1..80).
  virtual void set_cursor_pos(int row1, int col1) = 0;
  virtual int cursor_row() const = 0;
  virtual int cursor_col() const = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  virtual CursorShape cursor_shape() const = 0;

  // Border (overscan) colour, low 4 bits.
  virtual void set_border(uint8_t colour) = 0;
  virtual uint8_t border() const = 0;

  // Display switched off (blanker) and on.  While off the screen shows
  // nothing; the video memory keeps its contents.
  virtual void set_display_enabled(bool on) = 0;
  virtual bool display_enabled() const = 0;

  // Makes the video memory, cursor and display state visible.
  virtual void flush() = 0;

  // --- key bar -------------------------------------------------------------
  // One line of text (code page 437, at most 80 characters) naming the keys
  // that work on the screen in front of the user.  It is not part of the
  // video memory: a terminal with a 26th row shows it there (at the next
  // flush), an 80 x 25 terminal does not show it at all.
  void set_key_bar(std::string text) { key_bar_ = std::move(text); }
  const std::string& key_bar() const { return key_bar_; }

  // --- keyboard ------------------------------------------------------------
  // The key waiting in the keyboard buffer, not removed; none when empty.
  // Never blocks.  Input that has arrived meanwhile is taken in first, so
  // that a Ctrl-Break typed behind waiting keys is noted (break_pending()).
  virtual std::optional<BiosKey> peek_key() = 0;
  // Removes and returns the next key.  Waits at most timeout_ms
  // milliseconds (0: do not wait; negative: wait until a key comes or a
  // Ctrl-Break or termination request arrives).  Returns none on timeout
  // and when a new Ctrl-Break or a termination request interrupts the wait;
  // the caller polls break_pending() and terminate_requested().
  virtual std::optional<BiosKey> read_key(int timeout_ms) = 0;
  // The current shift state.
  virtual uint8_t shift_state() const = 0;

  // --- speaker -------------------------------------------------------------
  // A tone of frequency hz lasting duration_ms; returns after it.
  virtual void tone(int hz, int duration_ms) = 0;
  // A silent pause.
  virtual void pause(int duration_ms) = 0;

  // --- time ----------------------------------------------------------------
  // Monotonic milliseconds.
  virtual uint64_t now_ms() const = 0;

  // --- process -------------------------------------------------------------
  // Leaves the terminal (or whatever the backend holds) as it was found.
  // Idempotent; safe to call on every exit path.
  virtual void restore() = 0;

 protected:
  VideoMemory video_{};
  std::string key_bar_;
};

// The backend in use.  select_platform() runs on first use when no backend
// was chosen yet.
Platform& platform();

// Picks the backend by ZV_PLATFORM (see the top of this file) and makes it
// current.  The terminal backend installs its signal handlers and its
// atexit restore here.
Platform& select_platform();

// Why a program should not start: no backend is in use yet, ZV_PLATFORM
// names none and standard input or output is not a terminal (the text says
// which, for a one-line message); empty when a backend can be chosen.
std::string backend_refusal();

// --- process: pending events noted by signal handlers ----------------------
// Ctrl-Break: Ctrl-C on the terminal, SIGINT, or a scripted "Ctrl-Break".
void note_break();
bool break_pending();
void clear_break();
// SIGTERM / SIGHUP (or an exhausted headless script): the signal number,
// 0 when none.  The key wait ends the program through its normal exit path
// when this is set.
int terminate_requested();
void request_terminate(int signal_number);
void clear_terminate();

// The folder that holds the running program (/proc/self/exe), beside which
// the files installed with it lie; empty when it cannot be told.
std::string program_folder();

// --- headless backend ------------------------------------------------------
// Keys are scripted by name ("A", "Enter", "Ctrl-Enter", "Shift-F1",
// "Alt-X", "KP-Enter", "Ctrl-Break", ... see key_names.h), as text, or as
// raw BIOS values; "Wait:N" lets N milliseconds of idle time pass.  When the
// script is used up the next blocking read requests termination (SIGHUP)
// so the program ends through its normal exit path.
class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform();

  void set_cursor_pos(int row1, int col1) override;
  int cursor_row() const override { return cursor_row_; }
  int cursor_col() const override { return cursor_col_; }
  void set_cursor_shape(CursorShape shape) override { shape_ = shape; }
  CursorShape cursor_shape() const override { return shape_; }
  void set_border(uint8_t colour) override { border_ = colour & 0x0F; }
  uint8_t border() const override { return border_; }
  void set_display_enabled(bool on) override { display_on_ = on; }
  bool display_enabled() const override { return display_on_; }
  void flush() override { ++flushes_; }
  std::optional<BiosKey> peek_key() override;
  std::optional<BiosKey> read_key(int timeout_ms) override;
  uint8_t shift_state() const override { return shift_; }
  void tone(int hz, int duration_ms) override;
  void pause(int duration_ms) override;
  uint64_t now_ms() const override { return now_; }
  void restore() override;

  // --- script ----------------------------------------------------------------
  // Appends keys by name; an unknown name is a programming error in the
  // test and throws std::invalid_argument.
  void push_keys(std::initializer_list<std::string_view> names);
  void push_key(std::string_view name);
  // Appends the characters of a UTF-8 text as typed keys.
  void push_text(std::string_view utf8);
  // Appends a raw BIOS key.
  void push_bios(BiosKey key);
  // Lets ms milliseconds of idle time pass at this point of the script.
  void push_wait(int ms);
  size_t keys_left() const;
  // Whether the end of the script requests termination (default on).
  void set_terminate_when_done(bool on) { terminate_when_done_ = on; }
  void set_shift_state(uint8_t s) { shift_ = s; }
  // Appends the blank-separated key names of a ZV_KEYS text; returns the
  // names it did not know (they are skipped).
  std::vector<std::string> push_script(std::string_view names);
  // File that receives the screen text and the key bar once the script is
  // used up (see ZV_SCREEN_OUT above); empty: none.
  void set_screen_out(std::string path) { screen_out_ = std::move(path); }

  // --- read back ---------------------------------------------------------------
  // Row 1..25 as UTF-8 (80 characters, code page 437 glyphs).
  std::string row_text(int row1) const;
  // len characters from row1/col1 as UTF-8.
  std::string text(int row1, int col1, int len) const;
  // The whole screen, rows joined by '\n'.
  std::string screen_text() const;
  uint8_t attr(int row1, int col1) const { return video_[cell_index(row1 - 1, col1 - 1)].attr; }
  uint8_t ch(int row1, int col1) const { return video_[cell_index(row1 - 1, col1 - 1)].ch; }
  bool cursor_visible() const { return !shape_.hidden(); }
  int flushes() const { return flushes_; }

  struct Tone {
    int hz;
    int duration_ms;
    bool operator==(const Tone&) const = default;
  };
  // Tones in the order sounded, and silent pauses (hz 0).
  const std::vector<Tone>& tones() const { return tones_; }
  void clear_tones() { tones_.clear(); }
  void advance_time(uint64_t ms) { now_ += ms; }

 private:
  struct Step {
    bool wait = false;
    int wait_ms = 0;
    bool brk = false;  // Ctrl-Break: notes a break, leaves the BIOS marker 0
    BiosKey key;
  };
  void settle();            // acts on leading waits that have elapsed and breaks
  void write_screen_out();  // once per run
  std::vector<Step> script_;
  size_t next_ = 0;
  uint64_t wait_until_ = 0;
  bool waiting_ = false;
  bool terminate_when_done_ = true;
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  CursorShape shape_{};
  uint8_t border_ = 0;
  bool display_on_ = true;
  uint8_t shift_ = 0;
  int flushes_ = 0;
  uint64_t now_ = 0;
  std::vector<Tone> tones_;
  std::string screen_out_;
  bool screen_written_ = false;
};

// Replaces the current backend by a fresh headless one (clears the pending
// break and termination flags) and returns it.  For tests.
HeadlessPlatform& use_headless();

}  // namespace zv::platform
