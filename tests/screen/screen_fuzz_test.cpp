// Damaged screen entries: a screen of every element kind is declared, then
// its bytes are changed at random before each opening.  Opening, the field
// statements and closing must either work or raise a run-time error; never
// read or write out of bounds (the sanitizers watch).

#include <random>

#include "tests/screen/screen_fixture.h"

namespace zv::test {
namespace {

// Adds nothing to ScreenTest; the separate type gives these tests a suite name of their own.
class ScreenFuzzTest : public ScreenTest {};

TEST_F(ScreenFuzzTest, DamagedElementBytesNeverCrash) {
  Operand screen = kOmitted;
  uint32_t end = 0;
  Operand name = g.string_var("NAME", 12), count = g.long_var("COUNT"),
          memo = g.string_var("NOTE", 40), index = g.long_var("IDX"), field = g.long_var("FNO"),
          items = g.long_var("ITEM");
  // Captures by reference so that screen and end, set while SCR's table is being declared, can be
  // used once install() returns.
  install([&](DeclBuilder& b) {
    Operand spic = picture(b, "@S12");
    Operand npic = picture(b, "@N6.2");
    Operand prompt = b.string_const("Press a key");
    ScreenBuilder s(b, {.height = 12, .width = 60, .colour = 0x17, .flags = kScrSnapshot});
    // Two 0xB3 characters around 58 NULs make 60, the screen's width. The counted constructor is
    // needed because a plain literal would end at the first NUL.
    s.text(1, 1, "\xB3" + std::string(58, '\0') + "\xB3", 0x17);
    s.paint(2, 2, 2, 20, 0x70);
    s.paint(12, 3, 1, 58, 0x60, 0x0050);
    s.string_var(3, 3, 8, 0x1E, kElColourUnder);
    s.picture_display(4, 3, npic, 0x1E);
    s.entry_field({.row = 5, .col = 3, .picture = spic, .variable = name});
    s.entry_field({.row = 6, .col = 3, .picture = npic, .variable = count});
    s.begin_repeat(7, 3, 2, 2, 1, 20, index);
    s.entry_field({.row = 7, .col = 3, .picture = spic, .variable = name});
    s.end_repeat();
    s.menu_field({.row = 9, .col = 3, .variable = name});
    s.menu_item(9, 3, "One", 0x17, 0x71);
    s.menu_item(9, 10, "Two", 0x17, 0x71);
    s.picture_item({.row = 9, .col = 20, .picture = npic, .variable = count});
    s.begin_repeat(9, 30, 2, 2, 1, 8, items);
    s.menu_item(9, 30, "Rep", 0x17, 0x71);
    s.end_repeat();
    s.pause_field({.row = 10, .col = 3, .variable = prompt});
    s.text_area({.row = 2, .col = 30, .variable = memo}, 4, 10);
    screen = s.finish();
    end = b.next_offset();
  });
  EntryRef h = resolve_operand(screen);
  // Runs from the screen's own offset to the first free offset after finish(), so the damage stays
  // inside what the ScreenBuilder wrote.
  const size_t size = end - h.offset();
  uint8_t* bytes = far_pointer(h.entry, size);
  ASSERT_NE(bytes, nullptr);
  // Each round starts again from this copy, so damage never builds up from one round to the next.
  const std::vector<uint8_t> original(bytes, bytes + size);

  // A fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 rng(20261220);
  for (int round = 0; round < 2000; ++round) {
    std::copy(original.begin(), original.end(), bytes);
    int changes = 1 + int(rng() % 6);
    for (int k = 0; k < changes; ++k) {
      size_t at = rng() % size;
      // About one change in four writes 0xFF; the rest take the low byte of a new random number.
      // Two changes may hit the same byte.
      bytes[at] = (rng() % 4 == 0) ? uint8_t(0xFF) : uint8_t(rng());
    }
    // Rows run 0 to 26 and columns 0 to 81, one past each edge of a 25 by 80 screen.
    set_cursor_area(int(rng() % 27), int(rng() % 82), 1, int(rng() % 90));
    // RunError and ProgramExit both count as a pass and skip the rest of the round; any other
    // exception fails the test.
    try {
      open_screen(screen);
      display_field_range(1, 99);
      erase_field_range(1, 99);
      update_field_range(1, 99);
      // Starts one below the first field number and ends one above the last, so both out-of-range
      // neighbours are asked for.
      for (int f = 0; f <= field_count() + 1; ++f) {
        set_long(field, f);
        field_row(field);
        field_cols(field);
      }
      field_row(screen);
      field_rows(screen);
      // Picks from -2 to 9, so negative numbers and zero come up too.
      select_field_number(int(rng() % 12) - 2);
      const char* names[] = {
          "a",         "7",         "Left",          "Right", "Up",   "Down", "Tab",
          "Shift-Tab", "Home",      "End",           "PgUp",  "PgDn", "Del",  "Backspace",
          "Ctrl-End",  "Ctrl-PgDn", "Shift-KP-Plus", "Esc"};
      for (int k = 0; k < 8; ++k) keys({names[rng() % std::size(names)]});
      keys({"Enter", "Up", "Enter", "Esc", "Enter", "Enter"});
      accept();
      accept();
    } catch (const RunError&) {
    } catch (const ProgramExit&) {
    }
    // Stands outside the try so that screens are closed even when an error cut the round short;
    // the next round rewrites their bytes.
    close_all_screens();
  }
  std::copy(original.begin(), original.end(), bytes);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Damaged pictures behind entry fields: the editors take whatever positions
// the picture bytes give and must stay within the field.
TEST_F(ScreenFuzzTest, EditorsOnDamagedPicturesNeverCrash) {
  const char* pictures[] = {"@N10.3", "@N4", "@D1", "@P(###)###-####P", "@S6", "@T1"};
  const char* key_names[] = {"1",        "5",         ".",     "-",       "+",         "/",
                             "a",        "Space",     "Left",  "Right",   "Home",      "End",
                             "Tab",      "Shift-Tab", "Ins",   "Del",     "Backspace", "Ctrl-Home",
                             "Ctrl-End", "Esc",       "Enter", "KP-Plus", "KP-Star"};
  std::mt19937 rng(7);
  for (int round = 0; round < 1000; ++round) {
    // The framework has already called SetUp once and will call TearDown at the end, so this order
    // keeps the calls paired. It also gives a fresh g, in which V can be declared again with
    // another type.
    TearDown();
    SetUp();
    try {
      std::vector<uint8_t> bytes = compile_picture(pictures[rng() % std::size(pictures)]);
      int changes = 1 + int(rng() % 4);
      for (int k = 0; k < changes; ++k) {
        // Skips byte 0, so the first byte of the compiled picture always survives.
        size_t at = 1 + rng() % (bytes.size() - 1);
        bytes[at] = rng() % 3 == 0 ? uint8_t(rng() % 4) : uint8_t(rng());
      }
      if (round % 8 == 0) bytes[1] = uint8_t(rng() % 3);  // a width of 0, 1 or 2
      // Odd rounds edit a real, even rounds an 8-character string. The narrow widths above fall on
      // multiples of 8, so they always meet the string.
      Operand var = (round % 2) ? g.real_var("V") : g.string_var("V", 8);
      Operand screen = kOmitted;
      install([&](DeclBuilder& b) {
        // Passes the damaged bytes straight to the builder, since the fixture's picture() would
        // compile a good picture from text.
        Operand pic = b.picture(bytes);
        ScreenBuilder s(b, {.height = 5, .width = 40, .colour = 0x17});
        s.entry_field({.row = 2,
                       .col = 2,
                       .flags = uint16_t(rng() % 2 ? kEntryAutoAdvance : 0),
                       .picture = pic,
                       .variable = var});
        screen = s.finish();
      });
      set_insert_mode(rng() % 2 == 0);
      for (int k = 0; k < 16; ++k) keys({key_names[rng() % std::size(key_names)]});
      keys({"Enter", "Enter"});
      open_screen(screen);
      display_fields();
      accept();
      update_fields();
    } catch (const RunError&) {
    } catch (const ProgramExit&) {
    }
  }
}

}  // namespace
}  // namespace zv::test
