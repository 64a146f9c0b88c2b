// The record statements through operands of a declaration table: file and
// key entries, returned errors in error_code, wrong operand kinds.
#include "engine/data/record_operands.h"

#include "engine/core/decl_builder.h"
#include "engine/core/engine.h"
#include "engine/core/error_state.h"
#include "engine/core/procedure_table.h"
#include "engine/core/value.h"
#include "engine/data/file_decl_builder.h"
#include "tests/data/data_fixture.h"
#include "tests/support/operand_values.h"

namespace zv::test {
namespace {

// Runs record statements through operands of a declaration table that SetUp rebuilds for each
// test, on a fresh engine with no file blocks. The tests fill fields of the declared record
// buffer, call a statement, then read its outcome from error_code(), the buffer or POINTER. Two
// kinds of failure are kept apart: errors a statement returns land in error_code(), while an
// operand of the wrong kind raises and is caught by raised_code.
class OperandsTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    reset_engine();
    reset_file_blocks();
    clear_error();
    sales_ = declare_file(g_, sales_layout());
    company_ = declare_file(g_, company_layout());
    one_ = g_.long_const(1);
    two_ = g_.long_const(2);
    counter_ = g_.long_var("COUNTER");
    procedures_.push_back({"MAIN", [] {}});
    install_program(g_, procedures_);
  }
  void TearDown() override {
    reset_file_blocks();
    reset_engine();
    DataTest::TearDown();
  }
  DeclBuilder g_{DeclBuilder::kGlobalTable};
  DeclaredFile sales_, company_;
  Operand one_ = kOmitted, two_ = kOmitted, counter_ = kOmitted;
  std::vector<ProcedureDef> procedures_;
};

TEST_F(OperandsTest, OpenReportsAMissingFileAndCreateMakesIt) {
  OPEN(sales_.file);
  EXPECT_EQ(error_code(), 2);
  EXPECT_EQ(error_text(), "FILE NOT FOUND");
  CREATE(sales_.file);
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(size_of("SALES.DAT"), 373);
  // CREATE leaves the file open, so this OPEN returns 51. The first CLOSE then succeeds and the
  // second, on a file already closed, returns 37.
  OPEN(sales_.file);
  EXPECT_EQ(error_code(), 51);
  CLOSE(sales_.file);
  EXPECT_EQ(error_code(), 0);
  CLOSE(sales_.file);
  EXPECT_EQ(error_code(), 37);
  OPEN(sales_.file);
  EXPECT_EQ(error_code(), 0);
  expect_sound(sales_layout());
}

TEST_F(OperandsTest, StatementsWorkOnTheDeclaredRecordBuffer) {
  CREATE(company_.file);
  ASSERT_EQ(error_code(), 0);
  for (const char* name : {"Zeta", "alpha", "Mid"}) {
    set_text(company_.record, "");
    set_text(company_.fields[0], name);
    set_text(company_.fields[2], "TOWN");
    ADD(company_.file);
    ASSERT_EQ(error_code(), 0) << name;
  }
  // Differs from "Zeta" in case alone, and the key ignores case, so ADD returns 40 and the count
  // stays 3.
  set_text(company_.fields[0], "ZETA");
  ADD(company_.file);
  EXPECT_EQ(error_code(), 40);
  EXPECT_EQ(error_text(), "CREATES DUPLICATE KEY");
  EXPECT_EQ(record_count(company_.keys[0]), 3);
  SET(company_.keys[0]);
  std::vector<std::string> order;
  while (true) {
    NEXT(company_.file);
    // Tested before the push, so the fourth NEXT, which returns 33, adds no name.
    if (error_code()) break;
    order.push_back(trimmed(company_.fields[0]));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"alpha", "Mid", "Zeta"}));
  EXPECT_EQ(error_code(), 33);
  EXPECT_EQ(file_eof(company_.file), 1);
  // SET(key, key) with the same key: from the value in the buffer.
  set_text(company_.fields[0], "b");
  // "b" falls between alpha and Mid, so NEXT reads Mid: record 3 by order of adding, but position
  // 2 in the key.
  SET(company_.keys[0], company_.keys[0]);
  NEXT(company_.file);
  EXPECT_EQ(trimmed(company_.fields[0]), "Mid");
  EXPECT_EQ(POINTER(company_.file), 3);
  EXPECT_EQ(POINTER(company_.keys[0]), 2);
  // GET by number and by key; POINTER leaves error_code alone.
  GET(company_.file, two_);
  EXPECT_EQ(trimmed(company_.fields[0]), "alpha");
  // Record 9 is beyond the three added. The failed GET also drops the current record, which is why
  // POINTER gives 0.
  set_long(counter_, 9);
  GET(company_.file, counter_);
  EXPECT_EQ(error_code(), 35);
  EXPECT_EQ(POINTER(company_.file), 0);
  EXPECT_EQ(error_code(), 35);
  set_text(company_.fields[0], "zeta");
  GET(company_.file, company_.keys[0]);
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(POINTER(company_.file), 1);
  // A number with a key operand counts key positions, not records: position 1 is alpha, which is
  // record 2.
  GET(company_.keys[0], one_);
  EXPECT_EQ(trimmed(company_.fields[0]), "alpha");
  // PUT and DELETE.
  set_text(company_.fields[2], "CITY");
  PUT(company_.file);
  EXPECT_EQ(error_code(), 0);
  DELETE(company_.file);
  EXPECT_EQ(error_code(), 0);
  // The first DELETE took away the current record, so the second returns 33.
  DELETE(company_.file);
  EXPECT_EQ(error_code(), 33);
  // Record order and SKIP with a number operand.
  SET(company_.file);
  // Record 2 (alpha) is deleted, leaving Zeta as 1 and Mid as 3. SKIP passes Zeta and NEXT steps
  // over the deleted slot to Mid.
  SKIP(company_.file, one_);
  NEXT(company_.file);
  EXPECT_EQ(trimmed(company_.fields[0]), "Mid");
  EXPECT_EQ(file_bof(company_.file), 0);
  expect_sound(company_layout());
}

TEST_F(OperandsTest, EveryStatementButPointerEofAndBofClearsTheErrorCode) {
  CREATE(company_.file);
  set_text(company_.fields[0], "ONE");
  ADD(company_.file);
  struct Case {
    const char* name;
    std::function<void()> statement;
    bool clears;
  };
  const Case cases[] = {
      {"SET", [&] { SET(company_.keys[0]); }, true},
      {"SKIP", [&] { SKIP(company_.file, one_); }, true},
      {"GET", [&] { GET(company_.file, one_); }, true},
      {"record_count", [&] { record_count(company_.keys[0]); }, true},
      {"POINTER", [&] { POINTER(company_.file); }, false},
      {"EOF", [&] { file_eof(company_.file); }, false},
      {"BOF", [&] { file_bof(company_.file); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file holds one record, so this GET fails with 35 and sets the error afresh for each
    // case, whatever the case before it cleared.
    GET(company_.file, two_);
    ASSERT_EQ(error_code(), 35);
    c.statement();
    EXPECT_EQ(error_code(), c.clears ? 0 : 35);
  }
}

TEST_F(OperandsTest, OperandsOfTheWrongKindRaise) {
  CREATE(sales_.file);
  struct Case {
    const char* name;
    std::function<void()> statement;
    int code;
  };
  // OPEN raises 1013 where the others raise 47. In the last case both operands are of a usable
  // kind, but the key belongs to another file.
  const Case cases[] = {
      {"OPEN of a field", [&] { OPEN(sales_.fields[0]); }, 1013},
      {"NEXT of a key", [&] { NEXT(sales_.keys[0]); }, 47},
      {"ADD of a constant", [&] { ADD(one_); }, 47},
      {"GET of a field", [&] { GET(sales_.fields[1], one_); }, 47},
      {"SET of a variable", [&] { SET(counter_); }, 47},
      {"EOF of a key", [&] { file_eof(sales_.keys[1]); }, 47},
      {"SET(file, key of another file)", [&] { SET(sales_.file, company_.keys[0]); }, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raised_code(c.statement), c.code);
  }
  EXPECT_EQ(POINTER(one_), 0);
  EXPECT_EQ(record_count(sales_.file), 0);
}

}  // namespace
}  // namespace zv::test
