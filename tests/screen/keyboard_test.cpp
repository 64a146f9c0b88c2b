/*
 * Follows a key from its BIOS value, or from the bytes a terminal sends, through translate_key to
 * the engine's key code, and then through wait_key with its hooks, redefinitions and idle
 * blanking. The translation tests call functions on plain tables of values. The tests of the key
 * wait script keys into the headless platform and read back codes, tones, border and display
 * state. Settings, hooks, colour map and platform are shared by the whole process, so a test that
 * changes them must put them back or start from a reset.
 */
#include "engine/screen/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/screen/blanker.h"
#include "engine/screen/colour_map.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/video.h"
#include "platform/key_names.h"
#include "platform/platform.h"
#include "platform/terminal_decoder.h"

namespace zv {
namespace {

using platform::BiosKey;
constexpr uint8_t kS = platform::kShiftLeft;
constexpr uint8_t kRS = platform::kShiftRight;
constexpr uint8_t kC = platform::kShiftCtrl;
constexpr uint8_t kA = platform::kShiftAlt;

// Gives each key-wait test default settings and a reset keyboard both before and after it, since
// that state is global and outlives the test object. Pending break and termination requests are
// also cleared afterwards, or a test that ends in ProgramExit could pass its request on to the
// next one.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp = &platform::use_headless();
    settings() = Settings{};
    // The tests script keys such as F11 that exist only on the enhanced keyboard; with this
    // setting off the key wait drops them, as StandardKeyboardSettingDropsF11 shows.
    settings().enhanced_keyboard = true;
    reset_keyboard();
    // The poll counts the call and takes the break back itself, so the wait goes on to the next
    // key. The lambda holds this, so it must not be called once the test object is gone.
    set_break_poll([this] {
      ++polls;
      platform::clear_break();
    });
  }
  void TearDown() override {
    reset_keyboard();
    settings() = Settings{};
    platform::clear_break();
    platform::clear_terminate();
  }
  platform::HeadlessPlatform* hp = nullptr;
  int polls = 0;
};

// One key press and the code expected for it. The BIOS word carries the scan code in its high byte
// and the character in its low byte: 0x1C0D is scan code 0x1C with carriage return. A code of 0
// means that the key is ignored.
struct TranslateCase {
  uint16_t bios;
  uint8_t shift;
  uint16_t code;
  const char* what;
};

// The shift state decides between keys that share a BIOS word: 0x1C0D is Enter with no shift and
// Shift-Enter with either Shift key or both. The last rows cover words without an entry of their
// own. 0xF082 falls back to its character 0x82, while 0xF001 with Ctrl held becomes Ctrl-A,
// because character 1 is what Ctrl-A produces.
TEST(KeyTranslation, BiosValuesWithShiftStatesGiveTheirCodes) {
  const TranslateCase cases[] = {
      {0x1C0D, kS, kKeyShiftEnter, "Shift-Enter"},
      {0x1C0D, kRS, kKeyShiftEnter, "right Shift-Enter"},
      {0x1C0D, kS | kRS, kKeyShiftEnter, "both Shift keys"},
      {0xE00D, 0, kKeyEnter, "keypad Enter"},
      {0xE00D, kS, kKeyShiftEnter, "Shift-keypad Enter"},
      {0x1C0D, 0, kKeyEnter, "Enter"},
      {0x1C0A, kC, kKeyCtrlEnter, "Ctrl-Enter"},
      {0xE00A, kC, kKeyCtrlEnter, "Ctrl-keypad Enter"},
      {0x011B, kS | kC, kKeyEsc, "Shift+Ctrl+Esc is plain Esc"},
      {0x011B, kC, kKeyCtrlEsc, "Ctrl-Esc"},
      {0x011B, kS, kKeyShiftEsc, "Shift-Esc"},
      {0x011B, 0, kKeyEsc, "Esc"},
      {0x0100, kA, 0, "Alt-Esc ignored"},
      {0x0E00, kA, 0, "Alt-Backspace ignored"},
      {0x0E08, kS, kKeyShiftBackspace, "Shift-Backspace"},
      {0x0E7F, kC, kKeyCtrlBackspace, "Ctrl-Backspace"},
      {0x3920, kS, kKeyShiftSpace, "Shift-Space"},
      {0x3920, kC, kKeyCtrlSpace, "Ctrl-Space"},
      {0x3920, 0, ' ', "Space"},
      {0x4A2D, kS, kKeyShiftKpMinus, "Shift-keypad minus"},
      {0x4E2B, kS, kKeyShiftKpPlus, "Shift-keypad plus"},
      {0x4A2D, 0, kKeyKpMinus, "keypad minus"},
      {0x8E00, kC, 0, "Ctrl-keypad minus ignored"},
      {0x0F00, kS, kKeyShiftTab, "Shift-Tab"},
      {0x1E01, kC, ctrl_key('A'), "Ctrl-A"},
      {0x2C1A, kC, ctrl_key('Z'), "Ctrl-Z"},
      {0x1011, kC, ctrl_key('Q'), "Ctrl-Q"},
      {0x1E00, kA, alt_key('A'), "Alt-A"},
      {0x2D00, kA, alt_key('X'), "Alt-X"},
      {0x7800, kA, alt_key('1'), "Alt-1"},
      {0x8100, kA, alt_key('0'), "Alt-0"},
      {0x8200, kA, kKeyAltMinus, "Alt-minus"},
      {0x8300, kA, kKeyAltEquals, "Alt-="},
      {0x1A00, kA, 0, "Alt with punctuation ignored"},
      {0x1A1B, kC, kKeyCtrlBracket, "Ctrl-["},
      {0x2B1C, kC, kKeyCtrlBackslash, "Ctrl-backslash"},
      {0x1B1D, kC, kKeyCtrlCloseBracket, "Ctrl-]"},
      {0x0300, kC, kKeyCtrl2, "Ctrl-2"},
      {0x071E, kC, kKeyCtrl6, "Ctrl-6"},
      {0x0C1F, kC, kKeyCtrlMinus, "Ctrl-minus"},
      {0x4C00, 0, 0, "keypad 5 without Num Lock ignored"},
      {0x4C35, 0, '5', "keypad 5 with Num Lock"},
      {0x8DE0, kC, 0, "Ctrl-Up ignored"},
      {0x9800, kA, 0, "Alt-Up ignored"},
      {0x48E0, 0, kKeyUp, "grey Up like keypad Up"},
      {0x4800, 0, kKeyUp, "keypad Up"},
      {0x84E0, kC, kKeyCtrlPgUp, "Ctrl-PgUp"},
      {0x7600, kC, kKeyCtrlPgDn, "Ctrl-PgDn"},
      {0x77E0, kC, kKeyCtrlHome, "Ctrl-Home"},
      {0x75E0, kC, kKeyCtrlEnd, "Ctrl-End"},
      {0x73E0, kC, kKeyCtrlLeft, "Ctrl-Left"},
      {0x74E0, kC, kKeyCtrlRight, "Ctrl-Right"},
      {0x52E0, 0, kKeyIns, "Ins"},
      {0x53E0, 0, kKeyDel, "Del"},
      {0x372A, 0, kKeyPrtSc, "PrtSc/asterisk"},
      {0x7200, kC, kKeyCtrlPrtSc, "Ctrl-PrtSc"},
      {0x092A, kS, '*', "Shift-8 is the character"},
      {0x3B00, 0, f_key(1), "F1"},
      {0x8600, 0, f_key(12), "F12"},
      {0x5400, kS, shift_f_key(1), "Shift-F1"},
      {0x5E00, kC, ctrl_f_key(1), "Ctrl-F1"},
      {0x6800, kA, alt_f_key(1), "Alt-F1"},
      {0x8C00, kA, alt_f_key(12), "Alt-F12"},
      {0x0082, kA, 0x82, "Alt-keypad character"},
      {0x0000, 0, 0, "Ctrl-Break mark"},
      {0x1E61, 0, 'a', "a"},
      {0x1E41, kS, 'A', "A"},
      {0xF082, 0, 0x82, "unknown value: its character"},
      {0xF001, kC, ctrl_key('A'), "unknown value with Ctrl: first Ctrl code of its character"},
      {0xF000, kA, ctrl_key('2'), "unknown value with Alt and character 0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(translate_key(BiosKey{c.bios, c.shift}), c.code)
        << c.what << " (BIOS " << std::hex << c.bios << ")";
}

// What the terminals send (xterm with modifyOtherKeys 2, a tmux pane with
// extended keys) down to the engine's key code.
TEST(KeyTranslation, TerminalSequencesGiveTheirKeyCodes) {
  const struct {
    // Read as a C string, so a row cannot contain a zero byte. The Alt-A row is written as two
    // literals because in one literal the letter a would be taken as a further hex digit of the
    // escape.
    const char* bytes;
    uint16_t code;
  } cases[] = {
      {"\x1b[27;5;13~", kKeyCtrlEnter},
      {"\x1b[13;5u", kKeyCtrlEnter},
      {"\x1b[27;2;13~", kKeyShiftEnter},
      {"\x1b[13;2u", kKeyShiftEnter},
      {"\x1b[27;5;27~", kKeyCtrlEsc},
      {"\x1b[27;5u", kKeyCtrlEsc},
      {"\x1b[27;2;27~", kKeyShiftEsc},
      {"\x1b[27;6;27~", kKeyEsc},
      {"\x1b[27;2;32~", kKeyShiftSpace},
      {"\x1b[32;2u", kKeyShiftSpace},
      {"\x1b[27;5;32~", kKeyCtrlSpace},
      {"\x1b[27;2;127~", kKeyShiftBackspace},
      {"\x1b[5;5~", kKeyCtrlPgUp},
      {"\x1b[6;5~", kKeyCtrlPgDn},
      {"\x1b[1;5H", kKeyCtrlHome},
      {"\x1b[1;5F", kKeyCtrlEnd},
      {"\x1b[1;5D", kKeyCtrlLeft},
      {"\x1b[1;5C", kKeyCtrlRight},
      {"\x1bOH", kKeyHome},
      {"\x1bOF", kKeyEnd},
      {"\x1b[H", kKeyHome},
      {"\x1b[F", kKeyEnd},
      {"\x1b[1~", kKeyHome},
      {"\x1b[4~", kKeyEnd},
      {"\x1b[2~", kKeyIns},
      {"\x1b[3~", kKeyDel},
      {"\x1bOP", f_key(1)},
      {"\x1b[24~", f_key(12)},
      {"\x1b[1;2P", shift_f_key(1)},
      {"\x1b[1;5P", ctrl_f_key(1)},
      {"\x1b[1;3P", alt_f_key(1)},
      {"\x1b[Z", kKeyShiftTab},
      {"\x1bOM", kKeyEnter},
      {"\x1bOk", kKeyKpPlus},
      {"\x1bOm", kKeyKpMinus},
      {"\x1bO2k", kKeyShiftKpPlus},
      {"\x1bO2m", kKeyShiftKpMinus},
      {"\x1bO2M", kKeyShiftEnter},
      {"\x1b[27;3;97~", alt_key('A')},
      {"\x1b"
       "a",
       alt_key('A')},
      {"\x1b[27;2;81~", 'Q'},
      {"\x1b[27;2;113~", 'Q'},
      {"\x1b[27;5;97~", ctrl_key('A')},
      {"\x1b[27;3;49~", alt_key('1')},
      {"\x1b[27;5;50~", kKeyCtrl2},
      {"\x1b[27;5;91~", kKeyCtrlBracket},
      {"\x1b[27;3;45~", kKeyAltMinus},
      {"\x1b[27;3;61~", kKeyAltEquals},
      {"\n", kKeyCtrlEnter},
      {"\x1d", kKeyCtrlEsc},
      {"\x7f", kKeyBackspace},
      {"\x08", kKeyCtrlBackspace},
      {"\t", kKeyTab},
      {"\r", kKeyEnter},
      {"\x1b[57414u", kKeyEnter},
      {"\xc3\xa9", 0x82},
      {"A", 'A'},
      {"a", 'a'},
      {" ", ' '},
  };
  for (const auto& c : cases) {
    platform::TerminalDecoder d;
    // The bytes arrive at time 0 and the decoder's clock is then moved on to its escape timeout,
    // so that nothing is still held back as the possible start of a longer sequence when the event
    // is fetched.
    d.feed(c.bytes, 0);
    d.expire(platform::TerminalDecoder::kEscTimeoutMs);
    // Must stop the test here, since pop needs an event to take. The message skips the first byte,
    // which is ESC in the long sequences and would upset the output; for a one-byte row that
    // leaves an empty string.
    ASSERT_TRUE(d.has_event()) << "no key for " << (c.bytes + 1);
    const platform::TermEvent e = d.pop();
    // A sequence must give exactly one key. If the decoder stopped early, the rest of the bytes
    // would turn up here as further events.
    EXPECT_FALSE(d.has_event()) << (c.bytes + 1);
    EXPECT_EQ(translate_key(e.key), c.code) << "sequence " << (c.bytes + 1);
  }
}

// One strict comparison of neighbours proves both properties, since equal values would stand side
// by side in a sorted table. The size check comes first because an empty table would pass the loop
// with nothing compared.
TEST(KeyTranslation, TableIsSortedWithoutDuplicates) {
  const auto t = translation_table();
  ASSERT_GT(t.size(), 250u);
  for (size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1].bios, t[i].bios) << i;
}

// Every key code's name is a headless key name that types that very code,
// so the names the tools show and the keys tests script agree.
TEST(KeyTranslation, EveryNamedCodeRoundTrips) {
  std::vector<uint16_t> codes;
  // Starts at 1 because 0 stands for no key and has no name, as the check at the end of the test
  // confirms.
  for (int c = 1; c < 256; ++c) codes.push_back(uint16_t(c));
  // Relies on the codes from kKeyEsc to kKeyCtrlSpace being consecutive and all named. A code
  // added inside this range needs a name that the platform can turn back into a key, or the test
  // stops at it.
  for (int c = kKeyEsc; c <= kKeyCtrlSpace; ++c) codes.push_back(uint16_t(c));
  for (char l = 'A'; l <= 'Z'; ++l) {
    codes.push_back(ctrl_key(l));
    codes.push_back(alt_key(l));
  }
  for (char d = '0'; d <= '9'; ++d) codes.push_back(alt_key(d));
  for (uint16_t c : {kKeyCtrlBracket, kKeyCtrlBackslash, kKeyCtrlCloseBracket, kKeyCtrl2, kKeyCtrl6,
                     kKeyCtrlMinus, kKeyAltMinus, kKeyAltEquals})
    codes.push_back(c);
  for (int n = 1; n <= 12; ++n)
    for (uint16_t c : {f_key(n), ctrl_f_key(n), alt_f_key(n), shift_f_key(n)}) codes.push_back(c);
  for (uint16_t code : codes) {
    const std::string name = key_name(code);
    // Both assertions end the test at the first bad code: an empty name cannot be looked up, and
    // an empty optional must not be dereferenced below.
    ASSERT_FALSE(name.empty()) << code;
    auto bios = platform::bios_key_by_name(name);
    ASSERT_TRUE(bios.has_value()) << code << " " << name;
    EXPECT_EQ(translate_key(*bios), code) << name;
  }
  EXPECT_EQ(key_name(kKeyCtrlEnter), "Ctrl-Enter");
  EXPECT_EQ(key_name(0), "");
  EXPECT_EQ(key_name(4000), "");
}

// Shows what is left of a key when only the standard keyboard services are used. The 0xE0 mark of
// the enhanced keys is replaced: as a low byte it becomes 0 (0x48E0 to 0x4800), and as a high byte
// it becomes the scan code of the main Enter key (0xE00D to 0x1C0D). Keys with no standard
// counterpart give an empty result.
TEST(KeyTranslation, StandardServicesDropEnhancedOnlyKeys) {
  EXPECT_EQ(standard_service_key(BiosKey{0xE00D, 0})->value, 0x1C0D);
  EXPECT_EQ(standard_service_key(BiosKey{0xE00A, kC})->value, 0x1C0A);
  EXPECT_EQ(standard_service_key(BiosKey{0x48E0, 0})->value, 0x4800);
  EXPECT_EQ(standard_service_key(BiosKey{0x84E0, kC})->value, 0x8400);
  EXPECT_FALSE(standard_service_key(BiosKey{0x8500, 0})) << "F11";
  EXPECT_FALSE(standard_service_key(BiosKey{0x0100, kA})) << "Alt-Esc";
  EXPECT_EQ(standard_service_key(BiosKey{0x3B00, 0})->value, 0x3B00);
  EXPECT_EQ(standard_service_key(BiosKey{0x0300, kC})->value, 0x0300) << "Ctrl-2 stays";
}

TEST_F(KeyboardTest, WaitKeySkipsIgnoredKeysAndRecordsLastKey) {
  // Alt-Esc and Ctrl-Up both translate to 0, so the wait takes them from the queue and goes on
  // until Ctrl-Enter.
  hp->push_keys({"Alt-Esc", "Ctrl-Up", "Ctrl-Enter"});
  EXPECT_EQ(wait_key(), kKeyCtrlEnter);
  EXPECT_EQ(last_key(), kKeyCtrlEnter);
}

TEST_F(KeyboardTest, StandardKeyboardSettingDropsF11) {
  // The setting is looked at during the wait, so changing it between two waits needs no reset. F11
  // is taken and dropped here, and the keypad Enter behind it comes through as plain Enter.
  settings().enhanced_keyboard = false;
  hp->push_keys({"F11", "KP-Enter"});
  EXPECT_EQ(wait_key(), kKeyEnter);
  settings().enhanced_keyboard = true;
  hp->push_keys({"F11"});
  EXPECT_EQ(wait_key(), f_key(11));
}

TEST_F(KeyboardTest, TerminationEndsThroughTheNormalExit) {
  // No keys scripted: the headless platform asks for termination, which the
  // key wait turns into the normal end of the program.
  try {
    wait_key();
    // Without this line a wait that returned would let the test pass with nothing checked.
    FAIL() << "wait_key returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 255);
  }
}

// The data layer lets go of its read holds from this hook: it runs as each
// key wait begins, before the key is read, also when a key is waiting.
TEST_F(KeyboardTest, TheKeyWaitHookRunsAsEachWaitBegins) {
  std::vector<int> seen;
  set_key_wait_hook([&] { seen.push_back(int(hp->keys_left())); });
  hp->push_keys({"a", "b"});
  EXPECT_EQ(wait_key(), 'a');
  EXPECT_EQ(wait_key(), 'b');
  // The hook refers to the local vector, so it has to be removed before the test body ends;
  // TearDown runs only after that vector is gone.
  set_key_wait_hook({});
  // Two keys are left when the first wait begins and one when the second begins. A hook that ran
  // after the read would have recorded 1 and 0.
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
}

TEST_F(KeyboardTest, BreakIsPolledWhileWaiting) {
  hp->push_keys({"Ctrl-Break", "x"});
  EXPECT_EQ(wait_key(), 'x') << "the break mark is no key";
  EXPECT_EQ(polls, 1);
}

TEST_F(KeyboardTest, FunctionKeyAndHelpHooks) {
  std::vector<uint16_t> seen;
  set_function_key_hook([&](uint16_t code) {
    seen.push_back(code);
    // Returning 0 uses the key up and 1 lets it go on. F5 therefore ends here, F1 and Shift-F1 go
    // on to the help hook, which uses them up, and F2 is the first key that wait_key returns.
    return code == f_key(5) ? 0 : 1;  // consumes F5
  });
  bool help_topic_blank = false;
  int helps = 0;
  set_help_key_hook([&](uint16_t) {
    ++helps;
    return !help_topic_blank;
  });
  hp->push_keys({"F5", "F1", "Shift-F1", "F2", "a"});
  EXPECT_EQ(wait_key(), f_key(2));
  EXPECT_EQ(helps, 2);
  EXPECT_EQ(seen, (std::vector<uint16_t>{f_key(5), f_key(1), shift_f_key(1), f_key(2)}));
  EXPECT_EQ(wait_key(), 'a') << "characters do not go to the function-key hook";
  help_topic_blank = true;
  hp->push_keys({"F1"});
  EXPECT_EQ(wait_key(), kKeyF1) << "with a blank topic F1 is delivered";
}

TEST_F(KeyboardTest, RedefinitionReplacesTheCode) {
  ASSERT_TRUE(redefine_key('a', 'b'));
  hp->push_keys({"a", "c"});
  EXPECT_EQ(wait_key(), 'b');
  EXPECT_EQ(last_key(), 'b');
  EXPECT_EQ(wait_key(), 'c');
  // The entry for 'a' already holds one slot, so this loop fills the rest. The code 400 tried next
  // must lie outside the codes used here, or it would replace an entry and succeed although the
  // list is full.
  for (int i = 0; i < kRedefinitionSlots - 1; ++i) EXPECT_TRUE(redefine_key(uint16_t(300 + i), 1));
  EXPECT_FALSE(redefine_key(400, 1)) << "list full";
  EXPECT_TRUE(redefine_key('a', 'z')) << "replacing needs no new slot";
}

TEST_F(KeyboardTest, KeyWaitingLooksWithoutTaking) {
  EXPECT_EQ(key_waiting(), 0);
  hp->push_keys({"Ctrl-Enter"});
  EXPECT_EQ(key_waiting(), kKeyCtrlEnter);
  EXPECT_EQ(key_waiting(), kKeyCtrlEnter);
  EXPECT_EQ(wait_key(), kKeyCtrlEnter);
  // Only the key at the head is looked at. Alt-Esc is ignored, so the first call removes it and
  // reports 0 even though x stands behind it; the next call finds x.
  hp->push_keys({"Alt-Esc", "x"});
  EXPECT_EQ(key_waiting(), 0) << "an ignored key is removed";
  EXPECT_EQ(key_waiting(), 'x');
  hp->push_keys({"Ctrl-Break"});
  wait_key();  // takes the x
  EXPECT_EQ(key_waiting(), 0) << "the break mark is removed";
  EXPECT_EQ(hp->keys_left(), 0u);
}

TEST_F(KeyboardTest, AlertRanges) {
  alert_key(290, 256);  // reversed range
  EXPECT_TRUE(key_alerted(256));
  EXPECT_TRUE(key_alerted(280));
  EXPECT_TRUE(key_alerted(290));
  EXPECT_FALSE(key_alerted(291));
  alert_key(2049);  // a single code
  EXPECT_TRUE(key_alerted(2049));
  EXPECT_FALSE(key_alerted(2050));
  // Two ranges are in use already, so this fills the remaining slots. The last i is kAlertSlots -
  // 3, which gives the highest code checked below; the range for 3000 then finds no slot and is
  // dropped without an error.
  for (int i = 0; i < kAlertSlots - 2; ++i) alert_key(1000 + i);
  alert_key(3000);  // the seventeenth range
  EXPECT_FALSE(key_alerted(3000));
  EXPECT_TRUE(key_alerted(1000 + kAlertSlots - 3));
  // Called without arguments it empties the whole list, the earlier ranges included.
  alert_key();
  EXPECT_FALSE(key_alerted(280));
  alert_key(3000);
  EXPECT_TRUE(key_alerted(3000)) << "slots free again";
}

// Durations are given in hundredths of a second and reach the platform in milliseconds, so 50
// becomes 500. A pitch below 100 Hz is sent as a tone of 0 Hz, and a negative pitch makes no sound
// but flips the beep setting: -1 turns it off here and -5 turns it on again.
TEST_F(KeyboardTest, BeepRules) {
  beep();
  beep(440, 50);
  beep(50, 10);  // below 100 Hz: a silent pause
  EXPECT_EQ(hp->tones(),
            (std::vector<platform::HeadlessPlatform::Tone>{{150, 160}, {440, 500}, {0, 100}}));
  hp->clear_tones();
  beep(-1, 0);  // switches tones off
  EXPECT_FALSE(settings().beep_enabled);
  const uint64_t t = hp->now_ms();
  beep(440, 50);
  EXPECT_EQ(hp->now_ms(), t) << "a skipped tone takes no time";
  beep(10, 30);
  EXPECT_EQ(hp->tones(), (std::vector<platform::HeadlessPlatform::Tone>{{0, 300}}))
      << "the pause is made even with tones off";
  beep(-5, 1);
  EXPECT_TRUE(settings().beep_enabled);
}

TEST_F(KeyboardTest, BlankerBlanksAfterIdleTimeAndSwallowsTheWakingKey) {
  settings().screen_blank_time = 1092;  // one minute
  hp->set_cursor_shape(platform::CursorShape{6, 7});
  hp->set_border(3);
  // The first pause stays under the 60 s limit, so a is delivered. The second one passes it and
  // the display goes off; b switches it on again and is swallowed, which leaves c for the second
  // wait.
  hp->push_keys({"Wait:59000", "a", "Wait:61000", "b", "c"});
  EXPECT_EQ(wait_key(), 'a') << "59 s is not enough";
  EXPECT_TRUE(hp->display_enabled());
  EXPECT_EQ(wait_key(), 'c') << "b only switched the display on";
  EXPECT_TRUE(hp->display_enabled());
  EXPECT_EQ(hp->cursor_shape(), (platform::CursorShape{6, 7}));
  EXPECT_EQ(hp->border(), 3);
}

TEST_F(KeyboardTest, BlankerHidesCursorAndBorderWhileBlank) {
  settings().screen_blank_time = 1092;
  hp->set_border(5);
  hp->push_keys({"Wait:70000", "b", "c"});
  set_function_key_hook(nullptr);
  // Stop the wait as soon as the display went off.
  set_break_poll(nullptr);
  // Otherwise an exhausted script makes the headless platform ask for termination.
  hp->set_terminate_when_done(false);
  auto& p = platform::platform();
  reset_idle(p.now_ms());
  // The blanking is driven by hand because wait_key would return only after the display was on
  // again. The result of read_key can be thrown away: the display goes off at 60 s, while b does
  // not arrive before 70 s. That b then wakes the display inside wait_key, so c is the key
  // returned.
  while (hp->display_enabled()) {
    p.read_key(1000);
    blank_if_idle(p.now_ms());
  }
  EXPECT_FALSE(hp->cursor_visible());
  EXPECT_EQ(hp->border(), 0);
  EXPECT_EQ(wait_key(), 'c');
  EXPECT_EQ(hp->border(), 5);
}

TEST_F(KeyboardTest, BlankerOffWithZeroTime) {
  settings().screen_blank_time = 0;
  hp->push_keys({"Wait:3600000", "a"});
  EXPECT_EQ(wait_key(), 'a');
  EXPECT_TRUE(hp->display_enabled());
}

// There are 18.2 ticks to the second, so 60 s are 1092 ticks and 65520 ticks are one hour. The
// last check makes sure that the rounding of the two conversions does not add up to a lost tick.
TEST(Blanker, TicksAndMilliseconds) {
  EXPECT_EQ(ticks_in_ms(60000), 1092u);
  EXPECT_EQ(ms_for_ticks(1092), 60000u);
  EXPECT_EQ(ms_for_ticks(10920), 600000u);
  EXPECT_EQ(ticks_in_ms(ms_for_ticks(65520)), 65520u);
}

// An attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit 7.
// Blink survives the mapping (0x97 to 0x87), and so does bright text (0x1E to 0x0F). Black on a
// colour becomes reverse video (0x30 to 0x70), and text in the colour of its background stays
// invisible (0x66 to 0x00).
TEST(ColourMap, MonochromeMapping) {
  struct Case {
    uint8_t in, out;
  } cases[] = {
      {0x17, 0x07}, {0x70, 0x70}, {0x1E, 0x0F}, {0x66, 0x00}, {0x01, 0x01},
      {0x81, 0x81}, {0x07, 0x07}, {0x00, 0x00}, {0x7F, 0x78}, {0x4F, 0x0F},
      {0x97, 0x87}, {0x30, 0x70}, {0x09, 0x09},
  };
  for (const auto& c : cases)
    EXPECT_EQ(int(mono_colour(c.in)), int(c.out)) << std::hex << int(c.in);
}

TEST(ColourMap, IdentityAtStartAndBlinkFromEntryBit4) {
  reset_colour_map();
  for (int a = 0; a < 256; ++a) EXPECT_EQ(map_colour(uint8_t(a)), a);
  // The entry index is the foreground plus 16 when the attribute blinks. 0x97 is blinking 7 on
  // background 1, so it uses entry 23; the new value has bit 4 clear, which removes the blink and
  // leaves 0x17.
  colour_map()[16 + 7] = 0x07;  // blinking white loses its blink
  EXPECT_EQ(map_colour(0x97), 0x17);
  // As a foreground, 0x14 means colour 4 with bit 4 asking for blink, hence 0x84. As a background
  // only its low three bits count, so 0x10 becomes 0x40 without blink.
  colour_map()[1] = 0x14;  // blue foreground becomes blinking red
  EXPECT_EQ(map_colour(0x01), 0x84);
  EXPECT_EQ(map_colour(0x10), 0x40) << "backgrounds use entries 0-7, low 3 bits";
  reset_colour_map();
}

TEST(Video, TbxvidAndCursorShapes) {
  EXPECT_TRUE(tbxvid_retrace_off("Y"));
  EXPECT_TRUE(tbxvid_retrace_off("yes"));
  EXPECT_FALSE(tbxvid_retrace_off("N"));
  EXPECT_FALSE(tbxvid_retrace_off(""));
  EXPECT_FALSE(tbxvid_retrace_off(nullptr));
  EXPECT_EQ(cursor_shape(VideoCursor::kNormal), (platform::CursorShape{6, 7}));
  EXPECT_EQ(cursor_shape(VideoCursor::kNormal, true), (platform::CursorShape{11, 13}));
  EXPECT_EQ(cursor_shape(VideoCursor::kOvertypeNumeric), (platform::CursorShape{1, 7}));
  EXPECT_EQ(cursor_shape(VideoCursor::kOvertypeNumeric, true), (platform::CursorShape{2, 11}));
  EXPECT_EQ(cursor_shape(VideoCursor::kInsert), (platform::CursorShape{4, 7}));
  EXPECT_EQ(cursor_shape(VideoCursor::kInsert, true), (platform::CursorShape{5, 13}));
  EXPECT_TRUE(cursor_shape(VideoCursor::kHidden).hidden());
}

TEST(Video, BorderThroughColourMapNotOnMonochrome) {
  auto& hp = platform::use_headless();
  reset_colour_map();
  // Bit 4 does not reach the border, so 0x13 arrives as 3. With the monochrome mapping on, the
  // later call changes nothing and the border keeps that 3.
  set_border_colour(0x13);
  EXPECT_EQ(hp.border(), 0x03);
  set_mono_mapping(true);
  set_border_colour(0x05);
  EXPECT_EQ(hp.border(), 0x03);
  // The mapping is global, so it is switched off again for the tests that follow.
  set_mono_mapping(false);
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST(HeadlessScript, KeysByEngineCodeAndByScriptText) {
  auto& hp = platform::use_headless();
  settings() = Settings{};
  settings().enhanced_keyboard = true;
  reset_keyboard();
  push_key_codes(hp, {kKeyCtrlEnter, 'x', kKeyShiftF1, alt_key('Q'), 0x82});
  EXPECT_EQ(wait_key(), kKeyCtrlEnter);
  EXPECT_EQ(wait_key(), 'x');
  EXPECT_EQ(wait_key(), kKeyShiftF1);
  EXPECT_EQ(wait_key(), alt_key('Q'));
  EXPECT_EQ(wait_key(), 0x82);
  // No key has the code 4000, and a code without a key is refused with an exception instead of
  // being left out of the script.
  EXPECT_THROW(push_key_codes(hp, {4000}), std::invalid_argument);
  // Blanks and tabs separate the words. A word that names no key is returned to the caller and not
  // queued, so KP-Plus follows Down directly below.
  const auto unknown = hp.push_script("  Down Hyper-X\tKP-Plus Space , ");
  EXPECT_EQ(unknown, (std::vector<std::string>{"Hyper-X"}));
  EXPECT_EQ(wait_key(), kKeyDown);
  EXPECT_EQ(wait_key(), kKeyKpPlus);
  EXPECT_EQ(wait_key(), ' ');
  EXPECT_EQ(wait_key(), ',');
  settings() = Settings{};
}

}  // namespace
}  // namespace zv
