// Painting declared screens through the headless backend, compared cell by
// cell; the screen stack; screen variables.

#include "engine/core/call.h"
#include "engine/screen/colour_map.h"
#include "tests/screen/screen_fixture.h"

namespace zv::test {
namespace {

class PaintTest : public ScreenTest {
 protected:
  // Every cell a different letter in 0x07, so restores and snapshots show.
  void fill_pattern() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) hp->cell(r, c) = platform::Cell{pattern(r, c), 0x07};
  }
  static uint8_t pattern(int r, int c) { return uint8_t('a' + (r * 7 + c) % 26); }
  bool screen_is_pattern() const {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (hp->ch(r, c) != pattern(r, c) || hp->attr(r, c) != 0x07) return false;
    return true;
  }
};

TEST_F(PaintTest, WindowWithTransparentFrameShadowAndCornerPatch) {
  Operand screen = kOmitted;
  install([&](DeclBuilder& b) {
    Operand row = b.long_const(6), col = b.long_const(11);
    ScreenBuilder s(b, {.height = 10, .width = 30, .colour = 0x17, .row = row, .col = col});
    s.paint(2, 2, 1, 28, 0x70);
    s.text(2, 1, "\xB3" + std::string(28, '\0') + "\xB3", 0x12);
    s.text(2, 5, "X", 0x00, kElColourUnder);  // over the paint
    s.text(5, 5, "Y", 0x00, kElColourUnder);  // over the window
    s.paint(10, 3, 1, 28, 0x60, 0x0050);      // shadow: the old text in 0x60
    s.paint(10, 1, 1, 2, 0x00, 0x0051);       // corner: the old cells as they were
    screen = s.finish();
  });
  fill_pattern();
  open_screen(screen);

  // Frame side: only the two sides are drawn; the interior keeps the paint.
  EXPECT_EQ(hp->ch(7, 11), 0xB3);
  EXPECT_EQ(hp->attr(7, 11), 0x12);
  EXPECT_EQ(hp->ch(7, 40), 0xB3);
  EXPECT_EQ(hp->attr(7, 40), 0x12);
  for (int c = 12; c <= 39; ++c) {
    EXPECT_EQ(hp->attr(7, c), 0x70) << c;
    EXPECT_EQ(hp->ch(7, c), c == 15 ? 'X' : ' ') << c;
  }
  // Colour taken from the cell under the element: the window colour here.
  EXPECT_EQ(hp->ch(10, 15), 'Y');
  EXPECT_EQ(hp->attr(10, 15), 0x17);
  EXPECT_EQ(hp->ch(10, 16), ' ');
  EXPECT_EQ(hp->attr(10, 16), 0x17);
  // Shadow and corner patch on the bottom row (row 15).
  for (int c = 13; c <= 40; ++c) {
    EXPECT_EQ(hp->ch(15, c), pattern(15, c)) << c;
    EXPECT_EQ(hp->attr(15, c), 0x60) << c;
  }
  for (int c = 11; c <= 12; ++c) {
    EXPECT_EQ(hp->ch(15, c), pattern(15, c)) << c;
    EXPECT_EQ(hp->attr(15, c), 0x07) << c;
  }
  // Outside the window nothing changed.
  EXPECT_EQ(hp->ch(5, 11), pattern(5, 11));
  EXPECT_EQ(hp->ch(6, 41), pattern(6, 41));

  close_screen();
  EXPECT_TRUE(screen_is_pattern());
  EXPECT_EQ(open_screen_count(), 0u);
}

TEST_F(PaintTest, RuntimeColoursAreWrittenIntoTheElements) {
  Operand screen = kOmitted, field = kOmitted, pic = kOmitted, var = g.string_var("NAME", 10);
  install([&](DeclBuilder& b) {
    pic = picture(b, "@S10");
    ScreenBuilder s(b, {.height = 5, .width = 20, .colour = 0x1E});
    field = s.entry_field({.row = 2,
                           .col = 2,
                           .colour = 0x1F,
                           .highlight = 0x4F,
                           .flags = kElReverseHighlight,
                           .picture = pic,
                           .variable = var});
    screen = s.finish();
  });
  open_screen(screen);
  EntryRef e = resolve_operand(field);
  EXPECT_EQ(e.bytes.data()[4], 0x1F);   // run-time colour
  EXPECT_EQ(e.bytes.data()[10], 0x79);  // reverse of it, not byte 9
  close_screen();

  // A forced colour: white on black, highlights its reverse.
  set_colour_values(7, 0, std::nullopt);
  open_screen(screen);
  e = resolve_operand(field);
  EXPECT_EQ(e.bytes.data()[4], 0x07);
  EXPECT_EQ(e.bytes.data()[10], 0x70);
  ScreenContext* s = top_screen();
  EXPECT_EQ(hp->attr(s->top, s->left), 0x07);
  close_screen();
  set_colour_values(std::nullopt, std::nullopt, std::nullopt);
  open_screen(screen);
  e = resolve_operand(field);
  EXPECT_EQ(e.bytes.data()[4], 0x1F);
}

TEST_F(PaintTest, WholeScreenClosesEveryWindowFirst) {
  Operand w1 = kOmitted, w2 = kOmitted, whole = kOmitted;
  install([&](DeclBuilder& b) {
    Operand r = b.long_const(3);
    ScreenBuilder a(b, {.height = 5, .width = 10, .colour = 0x17, .row = r, .col = r});
    w1 = a.finish();
    ScreenBuilder c(
        b,
        {.height = 5, .width = 10, .colour = 0x47, .row = b.long_const(5), .col = b.long_const(5)});
    w2 = c.finish();
    ScreenBuilder d(b, {.colour = 0x07, .flags = kScrKeepUnder});
    whole = d.finish();
  });
  fill_pattern();
  open_screen(w1);
  open_screen(w2);
  EXPECT_EQ(open_screen_count(), 2u);
  open_screen(whole);
  EXPECT_EQ(open_screen_count(), 1u);
  // The windows were closed before the whole screen was painted over what
  // lay beneath them: the characters are the original ones.
  EXPECT_TRUE(screen_is_pattern());
}

TEST_F(PaintTest, ProcedureScreensCloseInnermostFirstAndKeepTheCallersScreens) {
  Operand w = kOmitted;
  install([&](DeclBuilder& b) {
    ScreenBuilder a(b, {.height = 4, .width = 10, .colour = 0x17});
    w = a.finish();
  });
  fill_pattern();
  ModulePair scr = engine().current;
  open_screen(w);
  open_screen(w);
  hooks().close_procedure_screens(engine().global.decl_table);  // not theirs
  EXPECT_EQ(open_screen_count(), 2u);
  hooks().close_procedure_screens(scr.decl_table);
  EXPECT_EQ(open_screen_count(), 0u);
  EXPECT_TRUE(screen_is_pattern());
}

TEST_F(PaintTest, ReturnClosesTheScreensTheProcedureOpened) {
  Operand w = kOmitted;
  size_t open_inside = 0;
  install(
      [&](DeclBuilder& b) {
        ScreenBuilder a(b, {.height = 4, .width = 10, .colour = 0x17});
        w = a.finish();
      },
      [&] {
        open_screen(w);
        open_screen(w);
        open_inside = open_screen_count();
        RETURN();
      });
  fill_pattern();
  engine().current = engine().global;
  call_procedure({}, procedure_operand("SCR"), kCallProcedure);
  EXPECT_EQ(open_inside, 2u);
  EXPECT_EQ(open_screen_count(), 0u);
  EXPECT_TRUE(screen_is_pattern());
}

TEST_F(PaintTest, ScreenVariablesUseTheInnermostScreenOnly) {
  Operand w = kOmitted, other = kOmitted, var = kOmitted;
  install([&](DeclBuilder& b) {
    ScreenBuilder a(
        b,
        {.height = 5, .width = 20, .colour = 0x17, .row = b.long_const(2), .col = b.long_const(2)});
    var = a.string_var(2, 3, 5, 0x1E);
    w = a.finish();
    ScreenBuilder c(b, {.height = 3,
                        .width = 10,
                        .colour = 0x70,
                        .row = b.long_const(15),
                        .col = b.long_const(40)});
    other = c.finish();
  });
  open_screen(w);
  set_text(var, "hello world");
  EXPECT_EQ(cells(3, 4, 6), "hello ");
  EXPECT_EQ(hp->attr(3, 4), 0x1E);
  EXPECT_EQ(hp->attr(3, 9), 0x17);  // cut to the length of 5
  EXPECT_EQ(text_of(var), "hello");

  open_screen(other);
  set_text(var, "zzzzz");
  EXPECT_EQ(cells(3, 4, 5), "hello");
  EXPECT_EQ(text_of(var), "     ");
  close_screen();
  EXPECT_EQ(text_of(var), "hello");
}

TEST_F(PaintTest, PictureDisplayFormatsWhatIsAssignedAndReadsItBack) {
  Operand w = kOmitted, shown = kOmitted;
  install([&](DeclBuilder& b) {
    Operand pic = picture(b, "@N10.3");
    ScreenBuilder a(
        b,
        {.height = 5, .width = 20, .colour = 0x17, .row = b.long_const(2), .col = b.long_const(2)});
    shown = a.picture_display(3, 4, pic, 0x1E);
    w = a.finish();
  });
  open_screen(w);
  ValueDescriptor d;
  fetch_operand(shown, d, Access::kWrite);
  ValueDescriptor v = real_value(1234.5);
  convert(v, d);
  EXPECT_EQ(cells(4, 5, 10), "  1234.500");
  EXPECT_EQ(hp->attr(4, 5), 0x1E);
  EXPECT_DOUBLE_EQ(real_of(shown), 1234.5);
}

TEST_F(PaintTest, MonochromeMappingAppliesToWindowsAndLeavesTheBorder) {
  Operand w = kOmitted;
  install([&](DeclBuilder& b) {
    ScreenBuilder a(b, {.height = 3,
                        .width = 10,
                        .colour = 0x17,
                        .row = b.long_const(2),
                        .col = b.long_const(2),
                        .border = 4});
    a.text(2, 2, "hi", 0x1E);
    a.paint(3, 1, 1, 10, 0x66);
    w = a.finish();
  });
  set_mono_mapping(true);
  hp->set_border(0);
  open_screen(w);
  set_mono_mapping(false);
  EXPECT_EQ(hp->attr(2, 2), 0x07);
  EXPECT_EQ(hp->attr(3, 3), 0x0F);
  EXPECT_EQ(hp->attr(4, 2), 0x00);
  EXPECT_EQ(hp->border(), 0);
}

TEST_F(PaintTest, BlankAndScrollAreas) {
  fill_pattern();
  scroll_rect(2, 3, 3, 4, 1);  // rows 2-4, columns 3-6, one line up
  EXPECT_EQ(hp->ch(2, 3), pattern(3, 3));
  EXPECT_EQ(hp->ch(3, 6), pattern(4, 6));
  EXPECT_EQ(hp->ch(4, 3), ' ');
  EXPECT_EQ(hp->attr(4, 3), 0x07);
  EXPECT_EQ(hp->ch(2, 7), pattern(2, 7));  // outside the rectangle
  EXPECT_EQ(cursor_area().row, 2);
  EXPECT_EQ(cursor_area().width, 4);

  scroll_rect(2, 3, 3, 4, -2);  // two lines down
  EXPECT_EQ(hp->ch(4, 3), pattern(3, 3));
  EXPECT_EQ(hp->ch(2, 3), ' ');

  set_colour_values(1, 2, std::nullopt);
  blank_rect(24, 79, std::nullopt, std::nullopt);  // to the edges
  EXPECT_EQ(hp->ch(25, 80), ' ');
  EXPECT_EQ(hp->attr(25, 80), 0x21);
  EXPECT_EQ(hp->ch(23, 80), pattern(23, 80));
  EXPECT_EQ(cursor_area().rows, 2);
  EXPECT_EQ(cursor_area().width, 2);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// A procedure's window closed while a window of another table lies over it:
// what the closed window covered must come back, both where it shows and
// where the window above hides it (that window then restores the original
// cells when it closes in turn).
TEST_F(PaintTest, WindowClosedBeneathAnotherRestoresWhatItCovered) {
  Operand own_low = kOmitted, own_top = kOmitted, other = kOmitted;
  // The middle window belongs to the global table.
  ScreenBuilder m(
      g,
      {.height = 6, .width = 20, .colour = 0x47, .row = g.long_const(6), .col = g.long_const(16)});
  m.text(1, 1, std::string(20, 'M'), 0x47);
  other = m.finish();
  install([&](DeclBuilder& b) {
    ScreenBuilder a(b, {.height = 6,
                        .width = 20,
                        .colour = 0x17,
                        .row = b.long_const(4),
                        .col = b.long_const(10)});
    a.text(1, 1, std::string(20, 'A'), 0x17);
    own_low = a.finish();
    ScreenBuilder c(b, {.height = 3,
                        .width = 8,
                        .colour = 0x27,
                        .row = b.long_const(20),
                        .col = b.long_const(60)});
    own_top = c.finish();
  });
  fill_pattern();
  ModulePair scr = engine().current;
  open_screen(own_low);  // rows 4-9, columns 10-29
  open_screen(other);    // rows 6-11, columns 16-35, over part of it
  open_screen(own_top);
  hooks().close_procedure_screens(scr.decl_table);
  ASSERT_EQ(open_screen_count(), 1u);
  // Where the closed window showed, the original cells are back.
  EXPECT_EQ(hp->ch(4, 10), pattern(4, 10));
  EXPECT_EQ(hp->attr(4, 10), 0x07);
  EXPECT_EQ(hp->ch(7, 12), pattern(7, 12));
  // The window above is untouched.
  EXPECT_EQ(hp->ch(6, 16), 'M');
  EXPECT_EQ(hp->attr(6, 20), 0x47);
  close_screen();
  EXPECT_TRUE(screen_is_pattern());
}

// A whole screen closes the open windows before it looks at the screen: a
// shadow paint copies the characters that the closed windows had covered.
TEST_F(PaintTest, WholeScreenSnapshotIsTakenAfterTheWindowsClose) {
  Operand w = kOmitted, whole = kOmitted;
  install([&](DeclBuilder& b) {
    ScreenBuilder a(
        b,
        {.height = 5, .width = 10, .colour = 0x17, .row = b.long_const(3), .col = b.long_const(3)});
    a.text(1, 1, std::string(10, 'W'), 0x17);
    w = a.finish();
    ScreenBuilder d(b, {.colour = 0x07});
    d.paint(3, 1, 1, 20, 0x60, 0x0050);
    whole = d.finish();
  });
  fill_pattern();
  open_screen(w);
  ASSERT_EQ(hp->ch(3, 3), 'W');
  open_screen(whole);
  for (int c = 1; c <= 20; ++c) {
    EXPECT_EQ(hp->ch(3, c), pattern(3, c)) << c;
    EXPECT_EQ(hp->attr(3, c), 0x60) << c;
  }
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// A window that keeps what is under it and takes the current colour: the
// attribute map holds the colours that were on the screen, and an element
// with colour flag 0x0001 takes the colour of the cell under it.
TEST_F(PaintTest, KeptWindowInTheCurrentColourMapsTheCellsBeneath) {
  Operand w = kOmitted;
  install([&](DeclBuilder& b) {
    ScreenBuilder a(b, {.height = 4,
                        .width = 10,
                        .colour = 0x17,
                        .flags = kScrKeepUnder | kScrCurrentColour,
                        .row = b.long_const(5),
                        .col = b.long_const(5)});
    a.text(2, 3, "T", 0x00, kElColourUnder);
    w = a.finish();
  });
  fill_pattern();
  hp->cell(6, 7).attr = 0x4E;
  open_screen(w);
  EXPECT_EQ(hp->ch(6, 7), 'T');
  EXPECT_EQ(hp->attr(6, 7), 0x4E);
  EXPECT_EQ(hp->ch(5, 5), pattern(5, 5));  // kept as it was
  EXPECT_EQ(hp->attr(5, 5), 0x07);
  EXPECT_EQ(field_rows(w), 4);
  EXPECT_EQ(field_cols(w), 10);
  EXPECT_EQ(field_row(w), 5);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Closing restores the colour of the screen beneath (a window in the current
// colour takes it); closing the last, whole screen clears the screen.
TEST_F(PaintTest, ClosingRestoresTheColourBeneathAndClearsAfterAWholeScreen) {
  Operand whole = kOmitted, w = kOmitted, inherit = kOmitted;
  install([&](DeclBuilder& b) {
    ScreenBuilder a(b, {.colour = 0x1E});
    a.text(1, 1, "TITLE", 0x1F);
    whole = a.finish();
    ScreenBuilder c(b, {.height = 3, .width = 10, .colour = 0x47, .row = b.long_const(5)});
    w = c.finish();
    ScreenBuilder d(b, {.height = 3,
                        .width = 10,
                        .colour = 0x70,
                        .flags = kScrCurrentColour,
                        .row = b.long_const(10)});
    inherit = d.finish();
  });
  fill_pattern();
  open_screen(whole);
  EXPECT_EQ(hp->attr(25, 80), 0x1E);
  open_screen(w);
  close_screen();
  open_screen(inherit);
  EXPECT_EQ(hp->attr(top_screen()->top, top_screen()->left), 0x1E);
  close_screen();
  close_screen();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(hp->ch(r, c), ' ') << r << "," << c;
      ASSERT_EQ(hp->attr(r, c), 0x07) << r << "," << c;
    }
}

}  // namespace
}  // namespace zv::test
