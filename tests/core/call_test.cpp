/*
 * Checks procedure calls in the engine: switching to the callee's module and back, binding
 * arguments by value or by reference, returning function results on the stacks, and the errors for
 * calls that cannot be made. Procedures are C++ lambdas handed to install(), with a second lambda
 * that declares their variables and parameters. A call binds the arguments, runs the body and
 * relies on the body's RETURN to pop the call stack and any temporaries. Tests that provoke an
 * error and then call again empty the engine's stacks by hand, because the exception skips that
 * RETURN.
 */
#include "engine/core/call.h"

#include <string>
#include <vector>

#include "engine/core/arithmetic.h"
#include "engine/core/compare.h"
#include "engine/core/decl_table.h"
#include "engine/core/picture.h"
#include "engine/core/subscript.h"
#include "tests/core/core_fixture.h"

namespace zv {
namespace {

using test::CoreTest;
using test::error_of;
using test::error_text_of;
using test::long_of;
using test::set_value;
using test::text_of;

class Calls : public CoreTest {
 protected:
  // Looks the procedure up by name and passes on call_procedure's result, which for a function
  // names the stack that holds its value (see FunctionsLeaveTheirResultOnTheStacks).
  int call(std::string_view name, std::vector<Operand> args = {}, uint8_t kind = kCallProcedure) {
    return call_procedure(args, procedure_operand(name), kind);
  }
};

TEST_F(Calls, CallSwitchesToTheCalleeAndReturnRestoresTheCaller) {
  Operand shared = g.long_var("SHARED");
  // Filled in by SUB's declaration lambda, so the bodies must capture it by reference; a copy
  // would still hold kInvalidOperand.
  Operand local = kInvalidOperand;
  std::vector<std::string> log;
  ModulePair seen;
  install({
      {"MAIN",
       [&] {
         log.push_back("main");
         call("SUB");
         log.push_back("main again");
         EXPECT_EQ(engine().current, procedure_module("MAIN"));
         RETURN();
       }},
      {"SUB",
       [&] {
         // Taken while SUB runs, because the module is switched back once it returns.
         seen = engine().current;
         assign_constant(7, local);  // the callee's own variable
         assign_constant(1, shared);
         log.push_back("sub");
         RETURN();
       },
       false, 0, [&](DeclBuilder& l) { local = l.long_var("LOCAL"); }},
  });
  std::vector<FarAddress> closed;
  hooks().close_procedure_screens = [&](FarAddress table) { closed.push_back(table); };

  // The start module ends through its own RETURN, which gives -1, the same value as a plain
  // procedure call.
  EXPECT_EQ(run_start_module(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"main", "sub", "main again"}));
  EXPECT_EQ(seen, procedure_module("SUB"));
  EXPECT_EQ(long_of(shared), 1);
  // Each RETURN closed the screens of the returning procedure's table.
  EXPECT_EQ(closed, (std::vector<FarAddress>{procedure_module("SUB").decl_table,
                                             procedure_module("MAIN").decl_table}));
  // After the last RETURN no frame is left and the global module is current again, as before the
  // run.
  EXPECT_TRUE(engine().call_stack.empty());
  EXPECT_EQ(engine().current, engine().global);
}

TEST_F(Calls, MoreArgumentsThanParametersIsError22) {
  Operand arg = g.long_const(1);
  install({{"MAIN", [] { RETURN(); }},
           {"TWO", [] { RETURN(); }, false, 2,
            [](DeclBuilder& l) {
              // Operand 0 is the procedure's own header; the next number is the parameter's
              // position, counted from 0.
              l.set_parameter(0, 0, l.long_var("A"));
              l.set_parameter(0, 1, l.long_var("B"));
            }}});
  std::vector<Operand> one = {arg};
  EXPECT_EQ(error_of([&] { call("MAIN", one); }), 22);
  // The error leaves the call before any RETURN, so the call stack is emptied here to give the
  // next call a clean start.
  engine().call_stack.clear();
  EXPECT_EQ(error_text_of([&] { call("MAIN", one); }), "0 DEFINED - 1 PASSED");
  engine().call_stack.clear();
  EXPECT_EQ(error_text_of([&] { call("TWO", {arg, arg, arg}); }), "2 DEFINED - 3 PASSED");
}

TEST_F(Calls, ValueParametersAreConvertedAndMissingOnesCleared) {
  Operand text = g.string_const("12.75");
  Operand caller_local = kInvalidOperand;
  Operand a = kInvalidOperand, b = kInvalidOperand, header = 0;
  int32_t got_a = -1;
  std::string got_b;
  std::vector<uint8_t> flags;
  install({
      {"MAIN",
       [&] {
         assign_constant(5, caller_local);
         call("SUB", {text});  // the second parameter is not passed
         call("SUB", {text, caller_local});
         RETURN();
       },
       false, 0, [&](DeclBuilder& l) { caller_local = l.long_var("N"); }},
      {"SUB",
       [&] {
         got_a = long_of(a);
         got_b = text_of(b);
         // Read inside the body, where operand 0 means SUB's header. Its storage holds one byte
         // for each parameter: 1 if an argument was passed, 0 if not, which is how a cleared
         // parameter differs from a passed blank or zero.
         EntryRef h = resolve_operand(header);
         const uint8_t* f = far_bytes(storage_address(h), 2);
         flags.assign(f, f + 2);
         RETURN();
       },
       false, 2,
       [&](DeclBuilder& l) {
         a = l.long_var("A");
         b = l.string_var("B", 3);
         l.set_parameter(header, 0, a);
         l.set_parameter(header, 1, b);
       }},
  });
  // The first call: A from the text, B cleared.
  engine().current = procedure_module("MAIN");
  call("SUB", {text});
  // The text "12.75" is converted to the LONG parameter and loses its fraction.
  EXPECT_EQ(got_a, 12);
  EXPECT_EQ(got_b, "   ");
  EXPECT_EQ(flags, (std::vector<uint8_t>{1, 0}));
  // A caller's local variable is read in the caller's context.
  assign_constant(5, caller_local);
  call("SUB", {text, caller_local});
  // The LONG 5 becomes text, padded with blanks to the three characters of B.
  EXPECT_EQ(got_b, "5  ");
  EXPECT_EQ(flags, (std::vector<uint8_t>{1, 1}));
}

// A procedure with one reference parameter: the entry right after its
// header (7 + 2 bytes), operand 9 of its table.
ProcedureDef by_reference(std::string_view name, std::function<void()> body) {
  return {name, std::move(body), false, 1,
          [](DeclBuilder& l) { l.set_parameter(0, 0, l.reference_parameter("X")); }};
}
// The number is looked up in the table of whichever procedure is running, so it fits only
// procedures made by by_reference; one with another header size has its parameter elsewhere.
constexpr Operand kParameter = 9;

TEST_F(Calls, ReferenceParametersReachTheCallersStorage) {
  Operand total = g.long_var("TOTAL");
  Operand five = g.long_const(5);
  Operand word = g.string_const("HELLO");
  std::string shown;
  int unpassed_error = 0;
  int32_t from_stack = 0;
  install({{"MAIN", [] { RETURN(); }},
           by_reference("ADDONE",
                        [] {
                          // There is no copy to write back: the increment lands in TOTAL itself,
                          // 41 to 42.
                          increment(kParameter);
                          RETURN();
                        }),
           by_reference("SHOW",
                        [&] {
                          // A constant argument lives on its stack while the
                          // procedure runs.
                          EXPECT_EQ(engine().string_stack.size(), 1u);
                          shown = text_of(kParameter);
                          assign(five, kParameter);  // writes the temporary only
                          RETURN();
                        }),
           by_reference("NOTHING",
                        [&] {
                          // The error is caught inside the body, so that RETURN still runs and the
                          // call ends normally.
                          unpassed_error = error_of([] { long_of(kParameter); });
                          RETURN();
                        }),
           by_reference("TOP", [&] {
             from_stack = long_of(kParameter);
             RETURN();
           })});
  assign_constant(41, total);
  call("ADDONE", {total});
  EXPECT_EQ(long_of(total), 42);

  call("SHOW", {word});
  EXPECT_EQ(shown, "HELLO");
  EXPECT_TRUE(engine().string_stack.empty());  // popped at the return

  call("NOTHING", {});
  EXPECT_EQ(unpassed_error, 25);

  // The top of the long stack passed by reference is popped at the return.
  push_long(3);
  // A stack top is passed as an operand like any other; the callee reads the 3 through its
  // parameter and does not pop it itself.
  call("TOP", {kLongTop});
  EXPECT_EQ(from_stack, 3);
  EXPECT_TRUE(engine().long_stack.empty());
}

// Several arguments taken from the top of one stack: the caller pushed them
// first argument first, so each parameter gets its own element, whether it
// is bound by reference or receives the value.
TEST_F(Calls, ArgumentsFromTheTopOfAStackEachTakeTheirOwnElement) {
  struct Seen {
    std::vector<std::string> values;
  } seen;
  Operand x = kInvalidOperand, y = kInvalidOperand, v = kInvalidOperand, w = kInvalidOperand;
  // Appends the text of each operand to seen.values, so one list records the successive views of
  // the parameters.
  auto show = [&](std::vector<Operand*> ops) {
    for (Operand* op : ops) seen.values.push_back(text_of(*op));
  };
  install({{"MAIN", [] { RETURN(); }},
           {"REFS",
            [&] {
              show({&x, &y});
              increment(y);  // reaches its own temporary only
              show({&x, &y});
              RETURN();
            },
            false, 2,
            [&](DeclBuilder& l) {
              x = l.reference_parameter("X");
              y = l.reference_parameter("Y");
              l.set_parameter(0, 0, x);
              l.set_parameter(0, 1, y);
            }},
           {"MIXED",
            [&] {
              // With 77 now on top, a W bound to "the top of the stack" would read 77; it must
              // stay bound to the element it was given.
              push_long(77);  // the callee's own use of the stack
              show({&v, &w});
              // Takes the 77 off again, so that RETURN finds the stack as it was when the body
              // began.
              pop_long();
              RETURN();
            },
            false, 2,
            [&](DeclBuilder& l) {
              v = l.long_var("V");
              w = l.reference_parameter("W");
              l.set_parameter(0, 0, v);
              l.set_parameter(0, 1, w);
            }}});
  push_long(1);
  push_long(2);
  call_procedure(std::vector<Operand>{kLongTop, kLongTop}, procedure_operand("REFS"), 0);
  // X is 1 and Y is 2 although both arguments name the stack top; the increment then turns Y into
  // 3 and leaves X at 1.
  EXPECT_EQ(seen.values, (std::vector<std::string>{"1", "2", "1", "3"}));
  EXPECT_TRUE(engine().long_stack.empty());

  seen.values.clear();
  push_long(1);
  push_long(2);
  call_procedure(std::vector<Operand>{kLongTop, kLongTop}, procedure_operand("MIXED"), 0);
  EXPECT_EQ(seen.values, (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(engine().long_stack.empty());
}

// The argument has to be resolved in OUTER's table before the switch to INNER. Both procedures use
// operand 9, so resolving it afterwards would bind INNER's parameter to itself instead of to
// TOTAL.
TEST_F(Calls, ReferenceParameterPassedOnReachesTheFirstCaller) {
  Operand total = g.long_var("TOTAL");
  install({{"MAIN", [] { RETURN(); }},
           by_reference("OUTER",
                        [&] {
                          call("INNER", {kParameter});
                          RETURN();
                        }),
           by_reference("INNER", [] {
             assign_constant(99, kParameter);
             RETURN();
           })});
  call("OUTER", {total});
  EXPECT_EQ(long_of(total), 99);
}

TEST_F(Calls, ParameterKindMismatches) {
  Operand k = g.long_const(1);
  Operand pic = g.picture(compile_picture("@S3"));
  Operand file = g.raw_entry(std::vector<uint8_t>{37, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 9);
  Operand v = g.long_var("V");
  install(
      {{"MAIN", [] { RETURN(); }},
       {"TYPED", [] { RETURN(); }, false, 1,
        [](DeclBuilder& l) { l.set_parameter(0, 0, l.reference_parameter("X", kStringVariable)); }},
       {"ANYREF", [] { RETURN(); }, false, 1,
        [](DeclBuilder& l) { l.set_parameter(0, 0, l.reference_parameter("X")); }},
       {"BYVALUE", [] { RETURN(); }, false, 2,
        [](DeclBuilder& l) {
          l.set_parameter(0, 0, l.long_var("A"));
          l.set_parameter(0, 1, l.long_var("B"));
        }}});
  // An error of 0 means that the call must return normally; otherwise both the code and the text
  // must match.
  struct Case {
    const char* procedure;
    std::vector<Operand> args;
    int error;
    const char* text;
  } cases[] = {
      {"TYPED", {v}, 57, "PARAMETER 1"},
      {"ANYREF", {pic}, 57, "PARAMETER 1"},  // a picture cannot be a temporary
      {"BYVALUE", {k, file}, 61, "PARAMETER 2"},
      {"ANYREF", {file}, 0, ""},  // files are bound as they are
      {"ANYREF", {k}, 0, ""},
  };
  for (const auto& c : cases) {
    try {
      call(c.procedure, c.args);
      // Reached only when nothing was thrown, so it fails for a case that expects an error.
      EXPECT_EQ(c.error, 0) << c.procedure;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, c.error) << c.procedure;
      EXPECT_EQ(e.text, c.text) << c.procedure;
    }
    // A refused call may leave its frame, pushed arguments or a switched module behind; all are
    // reset so that no case depends on the one before.
    engine().call_stack.clear();
    engine().long_stack.clear();
    engine().current = engine().global;
  }
}

TEST_F(Calls, FunctionsLeaveTheirResultOnTheStacks) {
  Operand n = g.long_var("N");
  install({{"MAIN", [] { RETURN(); }},
           {"F", [&] { RETURN(0, n); }, true},
           {"FLAG", [] { RETURN(1, 0x1234); }, true}});
  assign_constant(12, n);
  // The kind of call, not the type of N, decides the stack and the conversion: LONG gives 0 and
  // 12, REAL gives 1 and 12.0, STRING gives 2 and "12".
  EXPECT_EQ(call("F", {}, kCallLongFunction), 0);
  EXPECT_EQ(pop_long(), 12);
  EXPECT_EQ(call("F", {}, kCallRealFunction), 1);
  EXPECT_DOUBLE_EQ(pop_real(), 12.0);
  EXPECT_EQ(call("F", {}, kCallStringFunction), 2);
  EXPECT_EQ(pop_string(), "12");
  call("FLAG", {}, kCallLongFunction);  // a non-zero flag returns the operand itself
  EXPECT_EQ(pop_long(), 0x1234);
  // Called as a procedure, F has its result dropped: the call gives -1 and nothing stays on the
  // long stack.
  EXPECT_EQ(call("F", {}, kCallProcedure), -1);
  EXPECT_TRUE(engine().long_stack.empty());
}

TEST_F(Calls, EndsAndBrokenReturns) {
  install({{"MAIN", [] { RETURN(); }}, {"NORETURN", [] {}}, {"TWICE", [] {
                                                               RETURN();
                                                               RETURN();
                                                             }}});
  // The body comes to its end without RETURN, which the call reports as error 50.
  EXPECT_EQ(error_of([&] { call("NORETURN"); }), 50);
  engine().call_stack.clear();
  // The second RETURN pops an empty call stack: the program ends with 0.
  try {
    call("TWICE");
    // Reached only if the call comes back, which it must not: the end of the program arrives as a
    // ProgramExit exception.
    ADD_FAILURE() << "no program end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

// D exists once for all the nested calls of REC, so each level goes on from the last count: 1, 2,
// 3. With storage of its own, each level would see 1 and the recursion would not stop by itself.
TEST_F(Calls, RecursionSharesTheStaticDataArea) {
  Operand depth = kInvalidOperand;
  std::vector<int32_t> seen;
  std::function<void()> body = [&] {
    increment(depth);
    seen.push_back(long_of(depth));
    // The comparison leaves its sign in compare_result: negative at 1 and 2, so REC calls itself,
    // and zero at 3, which ends the recursion.
    compare_immediate(depth, 3);
    if (engine().compare_result < 0) call("REC");
    RETURN();
  };
  install({{"MAIN", [] { RETURN(); }},
           {"REC", [&] { body(); }, false, 0, [&](DeclBuilder& l) { depth = l.long_var("D"); }}});
  call("REC");
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Calls, ArrayFieldPassedByReferenceIsSubscriptedInTheCallersStorage) {
  const std::pair<uint16_t, uint16_t> dims[] = {{3, 1}};
  uint32_t array = g.array_descriptor(dims);
  g.begin_record("R", 3);
  Operand cells = g.byte_field("CELLS", 0, array);
  // CELLS and WHOLE both start at offset 0 of the record, so a byte written through the array
  // shows up in the string.
  Operand whole = g.string_field("WHOLE", 0, 3);
  g.end_record();
  Operand two = g.long_const(2);
  install({{"MAIN", [] { RETURN(); }}, by_reference("SETSECOND", [&] {
             const Operand subs[] = {two};
             // Subscripting comes first: it leaves the chosen element as kElementTop, which the
             // assignment then writes to. Elements count from 1, so 2 is the middle byte and "abc"
             // becomes "axc".
             subscript(kParameter, subs);
             assign_constant('x', kElementTop);
             RETURN();
           })});
  set_value(whole, string_value("abc"));
  call("SETSECOND", {cells});
  EXPECT_EQ(text_of(whole), "axc");
}

// FOREVER has no stopping condition, so only the engine's limit on nested calls ends it. The C++
// stack grows with every level too, so that limit has to be reached first for this to arrive as
// error 8.
TEST_F(Calls, RunawayRecursionIsError8) {
  install({{"MAIN", [] { RETURN(); }}, {"FOREVER", [&] {
                                          call("FOREVER");
                                          RETURN();
                                        }}});
  EXPECT_EQ(error_of([&] { call("FOREVER"); }), 8);
}

}  // namespace
}  // namespace zv
