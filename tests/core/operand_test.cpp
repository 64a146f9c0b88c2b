/*
 * Checks how operand numbers find their table entries, which accesses those entries permit and
 * which error codes failures raise. Global operands resolve through the global table and local
 * ones through the engine's current procedure, so a test must install its program, and make the
 * procedure current, before it touches local data. Special operands stand for the tops of the
 * evaluation stacks instead of table entries.
 */
#include "engine/core/operand.h"

#include "engine/core/arithmetic.h"
#include "engine/core/decl_table.h"
#include "tests/core/core_fixture.h"

namespace zv {
namespace {

using test::CoreTest;
using test::error_of;
using test::long_of;
using test::set_value;

class Operands : public CoreTest {};

TEST_F(Operands, GlobalAndLocalOperandsNameTheirOwnTables) {
  Operand global_count = g.long_var("COUNT");
  Operand local_count = kInvalidOperand;
  // The last member declares the procedure's own variables. It captures local_count by reference,
  // so the operand is usable only once install has run it.
  install({{"MAIN", [] {}, false, 0, [&](DeclBuilder& l) { local_count = l.long_var("COUNT"); }}});
  ModulePair local = procedure_module("MAIN");
  // install leaves the global pair current; without this switch the local operand would not be
  // looked up in MAIN's table.
  engine().current = local;

  EXPECT_EQ(local_count, 7);  // after the procedure header
  EntryRef gl = resolve_operand(global_count);
  EntryRef lo = resolve_operand(local_count);
  EXPECT_EQ(gl.module, engine().global);
  EXPECT_EQ(lo.module, local);
  EXPECT_EQ(gl.code, kLongVariable);
  EXPECT_EQ(lo.offset(), 7u);

  // Both variables are called COUNT, so differing values prove that they have separate storage.
  set_value(global_count, long_value(1));
  set_value(local_count, long_value(2));
  EXPECT_EQ(long_of(global_count), 1);
  EXPECT_EQ(long_of(local_count), 2);

  // Entry address back to the operand number.
  EXPECT_EQ(operand_of(gl.entry), global_count);
  EXPECT_EQ(operand_of(lo.entry), local_count);
  EXPECT_EQ(operand_of(kNoAddress), kInvalidOperand);
}

TEST_F(Operands, InvalidOperandsAndPermissions) {
  Operand k = g.long_const(5);
  Operand proc_table_entry = g.procedure_entry("X", 0);
  Operand v = g.long_var("V");
  install();
  ValueDescriptor d;
  // 1011 means the operand names no entry, 1001 that the entry cannot be written and 1000 that it
  // has no value to read. A constant therefore fails only for writing, while a procedure entry
  // fails both ways with different codes.
  struct Case {
    Operand op;
    Access access;
    int error;
  } cases[] = {
      {kOmitted, Access::kRead, 1011},
      {kInvalidOperand, Access::kRead, 1011},
      {Operand(0x8000 + 0x7000), Access::kRead, 1011},  // beyond the table
      {k, Access::kWrite, 1001},
      {k, Access::kRead, 0},
      {proc_table_entry, Access::kRead, 1000},
      {proc_table_entry, Access::kWrite, 1001},
      {v, Access::kReadWrite, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { fetch_operand(c.op, d, c.access); }), c.error) << std::hex << c.op;
  }
  // Without a current procedure a local operand names nothing.
  engine().current = {};
  EXPECT_EQ(error_of([&] { fetch_operand(0x0000, d, Access::kRead); }), 1011);
}

// Codes whose entry size is 0 end a walk of the table, but an operand still
// names them: code 46 is a BYTE, 38 and codes from 57 name no value.
TEST_F(Operands, EntriesOfSizeZeroAreStillNamedByTheirOperands) {
  const uint8_t byte46[] = {46, 0, 0, 0};
  const uint8_t file38[] = {38, 0, 0, 0};
  const uint8_t code60[] = {60};
  Operand e46 = g.raw_entry(byte46, 1, 1);
  Operand e38 = g.raw_entry(file38, 4, 1);
  Operand e60 = g.raw_entry(code60);
  install();
  set_value(e46, long_value(300));
  // 300 is 256 + 44.
  EXPECT_EQ(long_of(e46), 44);  // the low 8 bits
  ValueDescriptor d;
  fetch_operand(e46, d, Access::kReadWrite);
  EXPECT_EQ(d.type, ValueType::kByteVar);
  struct Case {
    Operand op;
    Access access;
    int error;
  } cases[] = {
      {e38, Access::kRead, 1000},
      {e38, Access::kWrite, 1001},
      {e60, Access::kRead, 1000},
      {e60, Access::kWrite, 1001},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of([&] { fetch_operand(c.op, d, c.access); }), c.error) << std::hex << c.op;
}

TEST_F(Operands, SpecialOperandsGiveTheStackTypes) {
  install();
  ValueDescriptor d;
  // The stacks are empty here, yet the long, real and string operands still give their types; only
  // the element operand below needs something on its stack.
  fetch_operand(kLongTop, d, Access::kRead);
  EXPECT_EQ(d.type, ValueType::kLongStack);
  fetch_operand(kRealTop, d, Access::kRead);
  EXPECT_EQ(d.type, ValueType::kRealStack);
  fetch_operand(kStringTop, d, Access::kRead);
  EXPECT_EQ(d.type, ValueType::kStringStack);
  EXPECT_EQ(error_of([&] { fetch_operand(kElementTop, d, Access::kRead); }), 1005);
}

TEST_F(Operands, EmptyStacksRaiseTheirInternalErrors) {
  install();
  Engine& e = engine();
  // Each stack has its own code, and dup_long and top report the same 1002 as pop_long.
  EXPECT_EQ(error_of([] { pop_long(); }), 1002);
  EXPECT_EQ(error_of([] { pop_real(); }), 1003);
  EXPECT_EQ(error_of([] { pop_string(); }), 1004);
  EXPECT_EQ(error_of([] { pop_element(); }), 1005);
  EXPECT_EQ(error_of([] { pop_condition(); }), 1007);
  EXPECT_EQ(error_of([] { dup_long(); }), 1002);
  EXPECT_EQ(error_of([&] { e.long_stack.top(); }), 1002);
}

TEST_F(Operands, StackElementsKeepTheirAddressesWhenTheStackGrows) {
  install();
  push_long(11);
  // Index 0 is the bottom of the stack, the 11 just pushed. The address is taken before the growth
  // and resolved again after it, so it must not depend on where the storage lay at first.
  FarAddress first = engine().long_stack.address_of(0);
  for (int i = 0; i < 100; ++i) push_long(i);  // far past the first capacity
  EXPECT_EQ(load_i32(far_bytes(first, 4)), 11);
  // Only 101 values were pushed, so index 500 lies outside the stack and gives a null pointer.
  EXPECT_EQ(far_pointer(engine().long_stack.address_of(500), 4), nullptr);
}

}  // namespace
}  // namespace zv
