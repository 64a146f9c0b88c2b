/*
 * Feeds raw terminal bytes to TerminalDecoder and compares the events it queues with BIOS key
 * values, breaks, suspends and terminal replies. Bytes enter through feed with a time in
 * milliseconds, expire settles input left unfinished, and drain empties the queue for show to turn
 * into comparable text. Two tables run through expect_decodes, one for ordinary terminals and one
 * for the Linux console, because some sequences mean different keys there. The remaining tests
 * drive the decoder by hand to pin down the timeout, the length limits and random input. No real
 * clock is involved: time is whatever the test passes in, and it has to move forward.
 */
#include "platform/terminal_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zv::platform {
namespace {

using Kind = TermEvent::Kind;

// Short forms of the shift bits for the tables; they combine with |, as in kS | kC for
// Shift-Ctrl-Esc.
constexpr uint8_t kS = kShiftLeft;
constexpr uint8_t kC = kShiftCtrl;
constexpr uint8_t kA = kShiftAlt;

TermEvent K(uint16_t value, uint8_t shift = 0) {
  return TermEvent{Kind::Key, {value, shift}, 0};
}
TermEvent Break() {
  return TermEvent{Kind::Break, {}, 0};
}
TermEvent Suspend() {
  return TermEvent{Kind::Suspend, {}, 0};
}
// The row goes in value and the column in value2, so ESC [ 24;80 R is expected as Report(24, 80).
TermEvent Report(int row, int col) {
  return TermEvent{Kind::CursorReport, {}, row, col};
}

// Events are compared through this text, so a mismatch prints readable values. A key shows its
// value and shift state, and other events show the kind and both numbers; a field left out here is
// not checked by the tests.
std::string show(const std::vector<TermEvent>& es) {
  std::string s;
  // The longest text is an event with three 11-character negative numbers, 43 characters in all,
  // so nothing is cut.
  char buf[64];
  for (const auto& e : es) {
    if (e.kind == Kind::Key)
      std::snprintf(buf, sizeof buf, "key %04X/%02X ", e.key.value, e.key.shift);
    else
      std::snprintf(buf, sizeof buf, "event %d(%d,%d) ", int(e.kind), e.value, e.value2);
    s += buf;
  }
  return s;
}

// Takes the events out as it lists them, so a second call on the same decoder returns only what
// arrived in between.
std::vector<TermEvent> drain(TerminalDecoder& d) {
  std::vector<TermEvent> out;
  while (d.has_event()) out.push_back(d.pop());
  return out;
}

// One row of a decoding table. With wait_out false, expire is not called, so an unfinished
// sequence yields no event; that is how "lone Esc waits" expects an empty list while the same byte
// with wait_out true gives 0x011B.
struct DecodeCase {
  const char* what;
  std::vector<std::string> reads;  // one read each, 1 ms apart
  bool wait_out;                   // let the Esc timeout pass afterwards
  std::vector<TermEvent> want;
};

void expect_decodes(const DecodeCase& c, bool linux_console) {
  TerminalDecoder d;
  d.set_linux_console(linux_console);
  // Each read is stamped and then t moves on, so two reads get 1000 and 1001 and t ends at 1002.
  // Adding the timeout to t therefore lands 1 ms beyond the last read's limit.
  uint64_t t = 1000;
  for (const auto& r : c.reads) d.feed(r, t++);
  if (c.wait_out) d.expire(t + TerminalDecoder::kEscTimeoutMs);
  const auto got = drain(d);
  EXPECT_EQ(show(got), show(c.want)) << c.what;
}

class DecoderTable : public ::testing::TestWithParam<DecodeCase> {};
TEST_P(DecoderTable, GivesTheBiosValues) {
  expect_decodes(GetParam(), false);
}

// A second class is needed because the parameters and the test body belong to the suite. The
// console setting changes meanings: ESC O S is F4 (0x3E00) in the first table and keypad minus
// (0x4A2D) in this one.
class ConsoleDecoderTable : public ::testing::TestWithParam<DecodeCase> {};
TEST_P(ConsoleDecoderTable, GivesTheBiosValues) {
  expect_decodes(GetParam(), true);
}

// Expected values hold the scan code in the high byte and the character in the low one. The
// modifier number in a sequence is 1 plus Shift 1, Alt 2 and Ctrl 4. In ESC [ 27;5;13 ~ the 5
// leaves 4, so Ctrl, and 13 is Enter, which gives 0x1C0A; a 6 leaves 5, Shift and Ctrl together.
// Rows with several strings split one input over several reads, and must give the same events as
// an unsplit one.
const DecodeCase kCases[] = {
    // modifyOtherKeys level 2 and the CSI u form
    {"Ctrl-Enter xterm", {"\x1b[27;5;13~"}, false, {K(0x1C0A, kC)}},
    {"Ctrl-Enter tmux", {"\x1b[13;5u"}, false, {K(0x1C0A, kC)}},
    {"Shift-Enter xterm", {"\x1b[27;2;13~"}, false, {K(0x1C0D, kS)}},
    {"Shift-Enter tmux", {"\x1b[13;2u"}, false, {K(0x1C0D, kS)}},
    {"Ctrl-Esc xterm", {"\x1b[27;5;27~"}, false, {K(0x011B, kC)}},
    {"Ctrl-Esc tmux", {"\x1b[27;5u"}, false, {K(0x011B, kC)}},
    {"Shift-Ctrl-Esc", {"\x1b[27;6;27~"}, false, {K(0x011B, kS | kC)}},
    {"Shift-Space", {"\x1b[27;2;32~"}, false, {K(0x3920, kS)}},
    {"Shift-Space tmux", {"\x1b[32;2u"}, false, {K(0x3920, kS)}},
    {"Shift-Q as level 2 sends it", {"\x1b[27;2;81~"}, false, {K(0x1051, kS)}},
    {"Ctrl-a encoded", {"\x1b[27;5;97~"}, false, {K(0x1E01, kC)}},
    {"Alt-a encoded", {"\x1b[27;3;97~"}, false, {K(0x1E00, kA)}},
    {"Ctrl-Backspace encoded", {"\x1b[27;5;127~"}, false, {K(0x0E7F, kC)}},
    {"Ctrl-c encoded is Ctrl-Break", {"\x1b[27;5;99~"}, false, {Break()}},
    {"Ctrl-c CSI u is Ctrl-Break", {"\x1b[99;5u"}, false, {Break()}},
    {"Ctrl-j encoded stands for Ctrl-Enter", {"\x1b[106;5u"}, false, {K(0x1C0A, kC)}},
    {"Ctrl-] encoded stands for Ctrl-Esc", {"\x1b[27;5;93~"}, false, {K(0x011B, kC)}},
    // cursor and editing keys
    {"Ctrl-PgUp", {"\x1b[5;5~"}, false, {K(0x84E0, kC)}},
    {"Ctrl-PgDn", {"\x1b[6;5~"}, false, {K(0x76E0, kC)}},
    {"Ctrl-Home", {"\x1b[1;5H"}, false, {K(0x77E0, kC)}},
    {"Ctrl-End", {"\x1b[1;5F"}, false, {K(0x75E0, kC)}},
    {"Ctrl-Left", {"\x1b[1;5D"}, false, {K(0x73E0, kC)}},
    {"Ctrl-Right", {"\x1b[1;5C"}, false, {K(0x74E0, kC)}},
    {"Up", {"\x1b[A"}, false, {K(0x48E0)}},
    {"Home SS3", {"\x1bOH"}, false, {K(0x47E0)}},
    {"Home tilde", {"\x1b[1~"}, false, {K(0x47E0)}},
    {"End tilde", {"\x1b[4~"}, false, {K(0x4FE0)}},
    {"Ins", {"\x1b[2~"}, false, {K(0x52E0)}},
    {"Del", {"\x1b[3~"}, false, {K(0x53E0)}},
    {"Shift-Tab", {"\x1b[Z"}, false, {K(0x0F00, kS)}},
    // function keys
    {"F1", {"\x1bOP"}, false, {K(0x3B00)}},
    {"F5", {"\x1b[15~"}, false, {K(0x3F00)}},
    {"F12", {"\x1b[24~"}, false, {K(0x8600)}},
    {"Shift-F1", {"\x1b[1;2P"}, false, {K(0x5400, kS)}},
    {"Ctrl-F1", {"\x1b[1;5P"}, false, {K(0x5E00, kC)}},
    {"Alt-F1", {"\x1b[1;3P"}, false, {K(0x6800, kA)}},
    {"Shift-F12", {"\x1b[24;2~"}, false, {K(0x8800, kS)}},
    {"Linux console F1", {"\x1b[[A"}, false, {K(0x3B00)}},
    {"F4 SS3", {"\x1bOS"}, false, {K(0x3E00)}},
    {"Shift-F3 as rxvt sends it", {"\x1b[25~"}, false, {K(0x5600, kS)}},
    // keypad
    {"keypad Enter", {"\x1bOM"}, false, {K(0xE00D)}},
    {"keypad plus", {"\x1bOk"}, false, {K(0x4E2B)}},
    {"keypad minus", {"\x1bOm"}, false, {K(0x4A2D)}},
    {"keypad 7", {"\x1bOw"}, false, {K(0x4737)}},
    {"Shift-keypad plus as an xterm translation sends it", {"\x1bO2k"}, false, {K(0x4E2B, kS)}},
    {"kitty keypad Enter", {"\x1b[57414u"}, false, {K(0xE00D)}},
    {"kitty keypad 0", {"\x1b[57399u"}, false, {K(0x5230)}},
    // control characters and the fallbacks
    {"Enter", {"\r"}, false, {K(0x1C0D)}},
    {"line feed is Ctrl-Enter", {"\n"}, false, {K(0x1C0A, kC)}},
    {"Ctrl-] is Ctrl-Esc", {"\x1d"}, false, {K(0x011B, kC)}},
    {"Backspace", {"\x7f"}, false, {K(0x0E08)}},
    {"Ctrl-Backspace", {"\x08"}, false, {K(0x0E7F, kC)}},
    {"Tab", {"\t"}, false, {K(0x0F09)}},
    {"Ctrl-A", {"\x01"}, false, {K(0x1E01, kC)}},
    {"Ctrl-Space", {std::string(1, '\0')}, false, {K(0x3920, kC)}},
    {"Ctrl-C is Ctrl-Break", {"\x03"}, false, {Break()}},
    {"Ctrl-Z suspends", {"\x1a"}, false, {Suspend()}},
    {"Ctrl-z encoded suspends", {"\x1b[27;5;122~"}, false, {Suspend()}},
    {"Ctrl-z CSI u suspends", {"\x1b[122;5u"}, false, {Suspend()}},
    {"Esc then Ctrl-Z still suspends", {"\x1b\x1a"}, false, {Suspend()}},
    // characters
    {"a", {"a"}, false, {K(0x1E61)}},
    {"A with Shift", {"A"}, false, {K(0x1E41, kS)}},
    {"e acute to code page 437", {"\xc3\xa9"}, false, {K(0x0082)}},
    {"box line to code page 437", {"\xe2\x94\x80"}, false, {K(0x00C4)}},
    {"character without a glyph dropped", {"\xe2\x82\xac", "x"}, false, {K(0x2D78)}},
    {"Alt-a as Esc prefix",
     {"\x1b"
      "a"},
     false,
     {K(0x1E00, kA)}},
    // split reads
    {"CSI split", {"\x1b[27;5", ";13~"}, false, {K(0x1C0A, kC)}},
    {"Esc then the rest", {"\x1b", "[A"}, false, {K(0x48E0)}},
    {"one byte at a time", {"\x1b", "[", "1", ";", "5", "P"}, false, {K(0x5E00, kC)}},
    {"UTF-8 split", {"\xe2\x94", "\x80"}, false, {K(0x00C4)}},
    // the Esc timeout
    {"lone Esc waits", {"\x1b"}, false, {}},
    {"lone Esc after the timeout", {"\x1b"}, true, {K(0x011B)}},
    {"two Escs stay two", {"\x1b\x1b"}, true, {K(0x011B), K(0x011B)}},
    {"unfinished CSI dropped", {"\x1b[1;5"}, true, {}},
    // replies and unknown sequences
    {"kitty answer", {"\x1b[?1u"}, false, {TermEvent{Kind::KittyFlags, {}, 1}}},
    {"device attributes", {"\x1b[?62;22c"}, false, {TermEvent{Kind::DeviceAttributes, {}, 62}}},
    {"unknown final dropped whole", {"\x1b[99X", "b"}, false, {K(0x3062)}},
    {"reply with intermediate dropped", {"\x1b[?1;2$y", "b"}, false, {K(0x3062)}},
    {"cursor report", {"\x1b[24;80R"}, false, {Report(24, 80)}},
    {"row 1 report reads as Shift-F3", {"\x1b[1;2R"}, false, {K(0x5600, kS)}},
    {"bracketed paste mark dropped", {"\x1b[200~"}, false, {}},
    {"broken sequence keeps the next byte", {"\x1b[1\x01"}, false, {K(0x1E01, kC)}},
    {"Alt-Shift-O then a key in the same read", {"\x1bO\x1b[A"}, false, {K(0x1800, kA), K(0x48E0)}},
    {"broken SS3 keeps the next byte", {"\x1bO5\x01"}, false, {K(0x1E01, kC)}},
    {"Alt-Shift-O before a reply",
     {"\x1bO\x1b[?62c"},
     false,
     {K(0x1800, kA), TermEvent{Kind::DeviceAttributes, {}, 62}}},
    {"Alt-[ then a key in the same read", {"\x1b[\x1b[A"}, false, {K(0x1A00, kA), K(0x48E0)}},
    {"broken console key keeps the next byte", {"\x1b[[\x1b[B"}, false, {K(0x50E0)}},
};

// The generated tests are numbered by position, so a row added in the middle renumbers those after
// it. The row's text in the failure message is the steadier way to find a case.
INSTANTIATE_TEST_SUITE_P(Bytes, DecoderTable, ::testing::ValuesIn(kCases));

// The Linux console's keys with its application keypad.
const DecodeCase kConsoleCases[] = {
    {"F1", {"\x1b[[A"}, false, {K(0x3B00)}},
    {"F5", {"\x1b[[E"}, false, {K(0x3F00)}},
    {"F6", {"\x1b[17~"}, false, {K(0x4000)}},
    {"F12", {"\x1b[24~"}, false, {K(0x8600)}},
    {"Shift-F3", {"\x1b[25~"}, false, {K(0x5600, kS)}},
    {"Shift-F10", {"\x1b[34~"}, false, {K(0x5D00, kS)}},
    {"keypad slash", {"\x1bOQ"}, false, {K(0xE02F)}},
    {"keypad star", {"\x1bOR"}, false, {K(0x372A)}},
    {"keypad minus", {"\x1bOS"}, false, {K(0x4A2D)}},
    {"keypad plus", {"\x1bOl"}, false, {K(0x4E2B)}},
    {"keypad Enter", {"\x1bOM"}, false, {K(0xE00D)}},
    {"keypad 7", {"\x1bOw"}, false, {K(0x4737)}},
    {"keypad point", {"\x1bOn"}, false, {K(0x532E)}},
    {"keypad 5 without Num Lock", {"\x1b[G"}, false, {K(0x4C00)}},
    {"Up", {"\x1b[A"}, false, {K(0x48E0)}},
    {"Up in cursor key mode", {"\x1bOA"}, false, {K(0x48E0)}},
    {"Home", {"\x1b[1~"}, false, {K(0x47E0)}},
    {"Del", {"\x1b[3~"}, false, {K(0x53E0)}},
    {"Alt-x", {"\x1bx"}, false, {K(0x2D00, kA)}},
    {"Ctrl-J stands for Ctrl-Enter", {"\n"}, false, {K(0x1C0A, kC)}},
};

INSTANTIATE_TEST_SUITE_P(Bytes, ConsoleDecoderTable, ::testing::ValuesIn(kConsoleCases));

TEST(TerminalDecoder, EscTimeoutIsASetting) {
  TerminalDecoder d(250);
  d.feed("\x1b", 0);
  // The Esc came at 0 with a limit of 250, so 150 ms are left at time 100.
  EXPECT_EQ(d.ms_until_expiry(100), 150);
  d.expire(249);
  EXPECT_FALSE(d.has_event()) << "an arrow key split across reads must not become Esc";
  // One millisecond before the limit the rest still joins the waiting Esc, and together they make
  // Down.
  d.feed("[B", 249);
  EXPECT_EQ(show(drain(d)), show({K(0x50E0)}));
  d.feed("\x1b", 1000);
  // The limit is inclusive: 1000 + 250 is already late enough to turn the Esc into a key.
  d.expire(1250);
  EXPECT_EQ(show(drain(d)), show({K(0x011B)}));
}

TEST(TerminalDecoder, RowOneReportWhileOneIsExpected) {
  TerminalDecoder d;
  // ESC [ 1;3 R can be a modified F3 or a cursor report from row 1. Only this switch settles it;
  // in the table, where it is not set, ESC [ 1;2 R reads as Shift-F3.
  d.expect_cursor_report(true);
  d.feed("\x1b[1;3R", 0);
  EXPECT_EQ(show(drain(d)), show({Report(1, 3)}));
}

TEST(TerminalDecoder, EscFollowedLateByKeyIsTwoKeys) {
  TerminalDecoder d;
  d.feed("\x1b", 0);
  EXPECT_EQ(d.ms_until_expiry(10), TerminalDecoder::kEscTimeoutMs - 10);
  d.expire(TerminalDecoder::kEscTimeoutMs - 1);
  EXPECT_FALSE(d.has_event());
  // This has to come before the next feed. Esc and a in a single read mean Alt-a (0x1E00), whereas
  // an expired Esc is a key of its own and the a stays plain.
  d.expire(TerminalDecoder::kEscTimeoutMs);
  d.feed("a", TerminalDecoder::kEscTimeoutMs + 5);
  EXPECT_EQ(show(drain(d)), show({K(0x011B), K(0x1E61)}));
  // -1 means that no input is waiting for the timeout.
  EXPECT_EQ(d.ms_until_expiry(100), -1);
}

TEST(TerminalDecoder, OverlongSequenceIsDropped) {
  TerminalDecoder d;
  // The digits never reach a final byte, so the decoder has to give up by length. Had it still
  // been inside the sequence, the z would have been swallowed as its end; instead it is the only
  // key, and none of the digits is typed.
  d.feed("\x1b[" + std::string(200, '1'), 0);
  d.feed("z", 1);
  EXPECT_EQ(show(drain(d)), show({K(0x2C7A)}));
}

TEST(TerminalDecoder, OverlongSs3SequenceIsDropped) {
  TerminalDecoder d;
  // Digits may also follow ESC O, as in ESC O 2 k for Shift-keypad plus, so this form needs a
  // length limit too.
  d.feed("\x1bO" + std::string(200, '1'), 0);
  d.feed("z", 1);
  EXPECT_EQ(show(drain(d)), show({K(0x2C7A)}));
}

// Random input, biased towards the bytes that start and fill sequences, in
// random reads.  The decoder must not crash or hang, must finish all
// unfinished input at the timeout, and a terminal reply that follows any
// such input is reported as the reply, never typed as keys.
TEST(TerminalDecoder, RandomBytesNeverTypeAReply) {
  // The fixed seed makes every run produce the same inputs, so a failure can be repeated.
  std::mt19937 rng(12345);
  // Pieces of sequences and single bytes; a prefix is a few of them.
  const std::vector<std::string> pieces = {
      "\x1b", "\x1b[", "\x1bO", "\x1b[[", "\x1b[?",   "\x1b[27;", "1", ";",
      "5",    "~",     "u",     "A",      "P",        "c",        "$", ":",
      "\x03", "\r",    "\x7f",  "\xc3",   "\xe2\x94", "\xff"};
  struct Reply {
    std::string bytes;
    TermEvent event;
  } const replies[] = {
      {"\x1b[?62;22c", TermEvent{Kind::DeviceAttributes, {}, 62}},
      {"\x1b[?1u", TermEvent{Kind::KittyFlags, {}, 1}},
      {"\x1b[?0u", TermEvent{Kind::KittyFlags, {}, 0}},
  };
  for (int round = 0; round < 3000; ++round) {
    std::string prefix;
    // Zero to five picks; with zero the reply stands alone.
    const int len = int(rng() % 6);
    for (int i = 0; i < len; ++i) {
      // About one pick in three is a random byte of any value, and the others come from the list.
      if (rng() % 3 == 0)
        prefix += char(rng() % 256);
      else
        prefix += pieces[rng() % pieces.size()];
    }
    const Reply& reply = replies[rng() % std::size(replies)];
    // The prefix may stop in the middle of a sequence or a UTF-8 character, and the Esc of the
    // reply has to start afresh from there.
    const std::string input = prefix + reply.bytes;

    TerminalDecoder d;
    uint64_t t = 0;
    size_t pos = 0;
    while (pos < input.size()) {  // reads of 1 to 4 bytes, 1 ms apart
      const size_t n = std::min<size_t>(1 + rng() % 4, input.size() - pos);
      d.feed(std::string_view(input).substr(pos, n), t++);
      pos += n;
    }
    d.expire(t + TerminalDecoder::kEscTimeoutMs);
    EXPECT_EQ(d.ms_until_expiry(t + TerminalDecoder::kEscTimeoutMs), -1);
    const auto got = drain(d);
    // No input may yield more events than it has bytes.
    ASSERT_LE(got.size(), input.size());
    std::string shown_input;
    // Taking each byte as unsigned keeps 0xFF printing as FF rather than sign-extended to
    // FFFFFFFF.
    for (uint8_t c : input) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%02X ", c);
      shown_input += buf;
    }
    ASSERT_FALSE(got.empty()) << shown_input;
    // Only the last event is compared, since the prefix may rightly produce keys of its own. If
    // the reply had been typed, its final letter would show up here as a key.
    EXPECT_EQ(show({got.back()}), show({reply.event})) << shown_input << "-> " << show(got);
  }
}

}  // namespace
}  // namespace zv::platform
