// The engine's keyboard: BIOS key values translated into engine key codes
// (engine/screen/key_codes.h), the key wait with its idle, blanker and
// Ctrl-Break polls, `last_key`, `key_waiting`, the alert ranges of
// `alert_key`, the key redefinition list, the function-key and help-key
// hooks, and `beep`.
//
// Translation of a BIOS value v (scan code << 8 | character) with shift
// state s, in this order:
//   1. Esc, Backspace, Enter, Space, keypad minus, keypad plus or keypad
//      Enter with exactly Shift held (either Shift key, no Ctrl or Alt): the
//      Shift code (273, 275, 274, 289, 277, 278, 274).  With exactly Ctrl
//      held, Esc gives 279 and Space 290; the other five have no special
//      Ctrl code and go on to the steps below (Ctrl-Enter is the value
//      0x1C0A, which the table gives as 280; Ctrl-Backspace 0x0E7F gives 281;
//      Ctrl with the keypad keys is 0 in the table).
//   2. Scan code 0 (a character typed with Alt and the keypad): the
//      character.
//   3. Binary search in the sorted table of BIOS values (translation_table());
//      a hit gives its code, possibly 0.
//   4. A miss gives the character byte; with Ctrl or Alt held, the first
//      table entry whose code has bit 0x200 and whose character byte is that
//      character gives the code instead.
// Code 0 is no key.
//
// With the setting enhanced_keyboard off, keys pass first through what the
// PC's standard keyboard services make of them: the grey keys lose their
// 0xE0 mark (keypad Enter becomes Enter) and the keys only the enhanced
// services report (F11, F12 and the like) are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace zv {

// One pair of the translation table.
struct KeyTranslation {
  uint16_t bios;  // scan code << 8 | character
  uint16_t code;  // engine key code; 0: ignored
};

// The table, sorted by BIOS value, no value twice: every BIOS value of the
// platform's keyboard table (platform::pc_keyboard()) with its engine code.
std::span<const KeyTranslation> translation_table();

// Engine code of a BIOS key; 0 when the key is ignored.
uint16_t translate_key(platform::BiosKey key);

// The standard keyboard services' view of an enhanced key; none when those
// services do not deliver it.
std::optional<platform::BiosKey> standard_service_key(platform::BiosKey key);

// --- the key wait ---------------------------------------------------------
// Waits for the next key and returns its code (never 0).  While waiting:
// blanks the display when the blank time has passed, runs the Ctrl-Break
// poll, and ends the program through program_exit(255) (the normal exit
// path) when the platform reports a termination request (SIGTERM, SIGHUP).
// When a key comes: resets the idle time; a key that ends the blanking is
// discarded; code 0 is skipped; codes 2049 and up go to the function-key
// hook, F1 and Shift-F1 to the help-key hook (both consume the key when
// they return so); the code is recorded as last_key and then replaced by
// its redefinition, if any.
uint16_t wait_key();

// The idle check of the key wait: while the outermost wait_key waits, about
// once a second, `check` is asked; a nonzero code it returns is delivered
// as if typed (a list that refills itself when another clerk changed its
// file).  Empty: none.  kKeyIdleRefresh is the code for that use; no key
// translates to it.
inline constexpr uint16_t kKeyIdleRefresh = 0xFFFE;
using IdleCheck = std::function<uint16_t()>;
void set_idle_check(IdleCheck check);

uint16_t last_key();
void set_last_key(uint16_t code);

// `key_waiting`: the code of the waiting key, translated but not removed; 0
// when none waits.  A waiting key that translates to 0 (or the Ctrl-Break
// mark) is removed and 0 returned.
uint16_t key_waiting();

// --- alert ranges -----------------------------------------------------------
inline constexpr int kAlertSlots = 16;
// alert_key(a, b): range min..max into the first free slot (one operand:
// that code alone); all slots taken: nothing.  No operand: frees all slots.
void alert_key(std::optional<int> a = std::nullopt, std::optional<int> b = std::nullopt);
bool key_alerted(uint16_t code);

// The alerted flag: the field just left was ended by an alerted key.
bool alerted_flag();
void set_alerted_flag(bool on);

// The insert flag (insert or overtype mode of the field editors); off at start.
bool insert_mode();
void set_insert_mode(bool on);

// --- key redefinition list (16 pairs; empty in this program) ---------------
inline constexpr int kRedefinitionSlots = 16;
// Adds or replaces a redefinition; false when the list is full.
bool redefine_key(uint16_t from, uint16_t to);
void clear_key_redefinitions();

// --- hooks ------------------------------------------------------------------
// Function-key hook: called for codes 2049 and up; returning 0 consumes
// the key (the wait goes on), anything else delivers it.
using FunctionKeyHook = std::function<int(uint16_t code)>;
void set_function_key_hook(FunctionKeyHook hook);
// The installed function-key hook (empty when none); the help window
// suspends it while it runs.
const FunctionKeyHook& function_key_hook();
// Help-key hook: called for F1 and Shift-F1; returns true when it showed
// help (the key is consumed), false when the topic is blank (the key is
// delivered).
using HelpKeyHook = std::function<bool(uint16_t code)>;
void set_help_key_hook(HelpKeyHook hook);
// The Ctrl-Break poll that the key wait runs while it waits; unset: the
// default poll.
void set_break_poll(std::function<void()> poll);
// The default poll: none until the start-up wiring (keyboard_wiring.h) puts
// the Program Stop prompt's in place; reset_keyboard() keeps it.
void set_default_break_poll(std::function<void()> poll);
// A poll the key wait runs at every round while it waits, for a layer
// above that has something to show unasked (the print device: a print job
// that failed after it was handed over).  None until that layer sets it;
// reset_keyboard() keeps it.
void set_key_wait_poll(std::function<void()> poll);
// What runs each time the key wait reads a key, for a layer above that
// waits on the user's return (the data layer's lock waits, given up with
// Ctrl-Break, wait again after the next key).  None until the start-up
// wiring sets it; reset_keyboard() keeps it.
void set_key_read_hook(std::function<void()> hook);
// What runs when a key wait begins, for a layer above that must hold
// nothing while the user may be away (the data layer's read holds).  None
// until the start-up wiring sets it; reset_keyboard() keeps it.
void set_key_wait_hook(std::function<void()> hook);

// --- the speaker --------------------------------------------------------------
// `beep` (frequency in Hz, default 150; duration in hundredths of a
// second, default 16).  Below 100 Hz: a silent pause of that duration, made
// even with tones off.  A negative frequency sounds nothing and switches
// the setting beep_enabled on (duration not 0) or off (duration 0).  With
// beep_enabled off tones are skipped without delay.
void beep(std::optional<int> frequency = std::nullopt, std::optional<int> duration = std::nullopt);

// For tests: scripts keys on the headless platform by engine code (each
// code typed as the key whose name key_name() gives).  Throws
// std::invalid_argument for a code that is no key.
void push_key_codes(platform::HeadlessPlatform& hp, std::initializer_list<uint16_t> codes);

// Back to the state at start: no last key, no alert ranges, no
// redefinitions, no hooks, insert off, idle time reset.  For start-up and
// tests.
void reset_keyboard();

}  // namespace zv
