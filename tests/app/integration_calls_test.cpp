// End to end: procedure calls with screens, records and the evaluation
// stacks.  RETURN closes the screens the returning procedure opened and the
// caller's screen is whole again; function results reach the caller's
// screen variables and record fields; a call with more arguments than the
// procedure has parameters ends in the Program Halt window.

#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

class CallsTest : public IntegrationTest {
 protected:
  // A window of rows x cols at row, col with a title on its first row.
  static Operand window(DeclBuilder& b, uint8_t rows, uint8_t cols, int32_t row, int32_t col,
                        uint8_t colour, std::string_view title, Operand* cell = nullptr) {
    ScreenBuilder s(b, {.height = rows,
                        .width = cols,
                        .colour = colour,
                        .row = b.long_const(row),
                        .col = b.long_const(col)});
    s.text(1, 3, title, colour);
    if (cell) *cell = s.string_var(3, 3, 20, 0x1F);
    return s.finish();
  }

  // TOTAL(A, B): a REAL function giving A + B.
  ProcedureDef total_function() {
    return {"TOTAL",
            [this] {
              add_to(total_b, total_a);
              RETURN(0, total_a);
            },
            true, 2,
            [this](DeclBuilder& l) {
              total_a = l.real_var("A");
              total_b = l.real_var("B");
              l.set_parameter(0, 0, total_a);
              l.set_parameter(0, 1, total_b);
            }};
  }
  Operand total_a = kOmitted, total_b = kOmitted;
};

TEST_F(CallsTest, ReturnClosesTheCalleesWindowAndTheCallersScreenIsWholeAgain) {
  Operand outer = kOmitted, inner = kOmitted;
  std::string before, inside, after;
  size_t open_inside = 0, open_after = 0;
  uint8_t after_attr = 0;
  const std::string blank = hp->screen_text();
  install(
      {{"OUTER",
        [&] {
          open_screen(outer);
          before = hp->screen_text();
          call("INNER");
          after = hp->screen_text();
          open_after = open_screen_count();
          after_attr = hp->attr(6, 11);
          RETURN();
        },
        false, 0, [&](DeclBuilder& b) { outer = window(b, 10, 40, 3, 5, 0x17, "OUTER"); }},
       {"INNER",
        [&] {
          open_screen(inner);
          inside = hp->screen_text();
          open_inside = open_screen_count();
          RETURN();  // the window is left open: RETURN closes it
        },
        false, 0, [&](DeclBuilder& b) { inner = window(b, 6, 30, 5, 10, 0x4F, "INNER WINDOW"); }}});
  call("OUTER");
  EXPECT_NE(inside.find("INNER WINDOW"), std::string::npos);
  EXPECT_EQ(open_inside, 2u);
  EXPECT_EQ(open_after, 1u);
  EXPECT_EQ(after, before);
  EXPECT_EQ(after_attr, 0x17);  // under the inner window: the outer's colour again
  EXPECT_EQ(hp->screen_text(), blank);
  EXPECT_EQ(open_screen_count(), 0u);
  EXPECT_TRUE(engine().call_stack.empty());
}

TEST_F(CallsTest, FunctionResultsReachTheCallersScreenVariableAndRecord) {
  Operand form = kOmitted, cell = kOmitted, pick = kOmitted, picked = kOmitted;
  Operand quantity = g.real_var("QUANTITY");
  std::string shown;
  install({{"FORM",
            [&] {
              open_or_create(op("ITM"));
              clear_record(op("ITM:RECORD"));
              open_screen(form);
              // A STRING function that opens a window of its own.
              call_procedure({}, procedure_operand("PICK"), kCallStringFunction);
              assign(kStringTop, cell);
              assign(cell, op("ITM:DESCRIPTION"));
              // A REAL function with two value parameters.
              set_real(op("ITM:PRICE"), 2.25);
              set_real(quantity, 4);
              Operand args[] = {op("ITM:PRICE"), quantity};
              call_procedure(args, procedure_operand("TOTAL"), kCallRealFunction);
              assign(kRealTop, op("ITM:AMTYTD"));
              ADD(op("ITM"));
              shown = cells(5, 8, 20);
              RETURN();
            },
            false, 0, [&](DeclBuilder& b) { form = window(b, 10, 40, 3, 6, 0x17, "FORM", &cell); }},
           {"PICK",
            [&] {
              open_screen(pick);
              RETURN(0, picked);
            },
            true, 0,
            [&](DeclBuilder& b) {
              picked = b.string_const("Chosen Product");
              pick = window(b, 6, 30, 5, 10, 0x4F, "PICK");
            }},
           total_function()});
  call("FORM");
  // The string came back after PICK's window closed and went into the
  // form's screen variable, then from the screen into the record.
  EXPECT_EQ(shown, "Chosen Product      ");
  EXPECT_TRUE(engine().string_stack.empty());
  EXPECT_TRUE(engine().real_stack.empty());
  clear_record(op("ITM:RECORD"));
  set_text(op("ITM:DESCRIPTION"), "chosen product");
  GET(op("ITM"), op("ITM:ITEMKEY"));
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(trimmed(op("ITM:DESCRIPTION")), "Chosen Product");
  EXPECT_DOUBLE_EQ(real_of(op("ITM:AMTYTD")), 6.25);
  for (auto& p : check_program_file(4)) ADD_FAILURE() << p;
}

TEST_F(CallsTest, TooManyArgumentsEndsInTheHaltWindow) {
  capture_boxes(false);
  Operand form = kOmitted;
  Operand one = g.real_const(1);
  install({{"MAIN",
            [&] {
              open_screen(form);
              Operand args[] = {one, one, one};
              call_procedure(args, procedure_operand("TOTAL"), kCallRealFunction);
              RETURN();
            },
            false, 0, [&](DeclBuilder& b) { form = window(b, 10, 40, 3, 6, 0x17, "FORM"); }},
           total_function()});
  EXPECT_EQ(run_main(), 255);
  EXPECT_EQ(error.code, 22);
  EXPECT_EQ(error.text, "2 DEFINED - 3 PASSED");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Program Halt"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("2 DEFINED - 3 PASSED"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("ERROR CODE:22 INCORRECT NUMBER OF PARAMETERS"), std::string::npos)
      << boxes[0];
  std::string d = slurp("TAMBRIX.DMP");
  EXPECT_NE(d.find("\r\n2 DEFINED - 3 PASSED\r\nERROR CODE:22 INCORRECT NUMBER OF PARAMETERS\r\n"),
            std::string::npos)
      << d;
  EXPECT_EQ(d.size() - d.rfind(std::string(kDumpSeparator)), kDumpSeparator.size());
}

}  // namespace
}  // namespace zv::test
