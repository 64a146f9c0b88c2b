// End to end: record fields of every type shown through the sales program's
// pictures in screen picture variables (as the browse lists and forms show
// them), and read back from the screen into the fields.

#include "engine/core/arithmetic.h"
#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

struct DisplayCase {
  const char* field;    // record field
  const char* picture;  // picture of the screen variable
  double value;
  const char* shown;
  double read_back;  // the value assigned from the screen back to the field
};

class DisplayTest : public IntegrationTest {};

TEST_F(DisplayTest, RecordFieldsThroughPicturesOnTheScreenAndBack) {
  const double date = date_to_day(1, 5, 2026);
  const double time = time_to_value(14, 5, 0, 0);
  const double morning = time_to_value(9, 5, 0, 0);
  const DisplayCase cases[] = {
      {"COM:ZIP", "@P#####-####P", 123456789, "12345-6789", 123456789},
      {"COM:ZIP", "@P#####-####P", 2134, "00000-2134", 2134},
      {"COM:PHONE", "@P(###)###-####P", 2125551234, "(212)555-1234", 2125551234},
      {"CON:OTHER_PHONE", "@P(###)###-####P", 5551234, "(000)555-1234", 5551234},
      {"SAL:DATE", "@D1", date, " 1/05/26", date},
      {"SAL:DATE", "@D1", 0, "  /  /  ", 0},
      {"LOG:TIME", "@T1", time, "14:05", time},
      {"LOG:TIME", "@T1", morning, " 9:05", morning},
      {"SAL:AMOUNT", "@N11.2", 1234.5, "    1234.50", 1234.5},
      {"SAL:AMOUNT", "@N11.2", 0.005, "       0.01", 0.01},
      {"ITM:PRICE", "@N10.3", 12345678.9, "**********", 0},
      {"ITM:QTYTD", "@N12.3", -17.25, "      17.250", 17.25},
      {"SAL:QUANTITY", "@N10.3", 5, "     5.000", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.picture + " " + c.shown);
    TearDown();
    SetUp();
    Operand cell = kOmitted, screen = kOmitted;
    std::string shown;
    double back = -1;
    install({{"SHOW",
              [&] {
                open_screen(screen);
                assign(op(c.field), cell);
                shown = cells(5, 10, int(std::string_view(c.shown).size()));
                set_real(op(c.field), -1);
                assign(cell, op(c.field));
                back = real_of(op(c.field));
                RETURN();
              },
              false, 0,
              [&](DeclBuilder& b) {
                Operand pic = picture(b, c.picture);
                ScreenBuilder s(b, {.height = 8,
                                    .width = 40,
                                    .colour = 0x17,
                                    .row = b.long_const(3),
                                    .col = b.long_const(5)});
                cell = s.picture_display(3, 6, pic, 0x1F);
                screen = s.finish();
              }}});
    set_real(op(c.field), c.value);
    call("SHOW");
    EXPECT_EQ(shown, c.shown);
    EXPECT_DOUBLE_EQ(back, c.read_back);
  }
}

}  // namespace
}  // namespace zv::test
