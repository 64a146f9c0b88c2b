// Operand numbers and their resolution to declaration entries.
//
// Every statement operand is a 16-bit number:
//   0x8000 + n       the entry at byte offset n of the global table
//   0 .. 0x7FFF      the entry at that offset of the current procedure's table
//   0xFFFF           nothing (operand omitted)
//   0xFFFE           the top of the long stack
//   0xFFFD           the top of the real stack
//   0xFFFC           the top of the string stack
//   0xFFFB           the element made by the last subscript (element stack)
//   0xFFFA           invalid (internal error 1011)
#pragma once

#include <cstdint>

#include "engine/core/bytes.h"
#include "engine/core/engine.h"

namespace zv {

using Operand = uint16_t;

inline constexpr Operand kOmitted = 0xFFFF;
// The same omitted operand where a declaration entry stores "none".
inline constexpr Operand kNoOperand = kOmitted;
inline constexpr Operand kLongTop = 0xFFFE;
inline constexpr Operand kRealTop = 0xFFFD;
inline constexpr Operand kStringTop = 0xFFFC;
inline constexpr Operand kElementTop = 0xFFFB;
inline constexpr Operand kInvalidOperand = 0xFFFA;
inline constexpr Operand kGlobalBit = 0x8000;

inline constexpr bool is_special_operand(Operand op) {
  return op >= kInvalidOperand;
}
inline constexpr bool is_global_operand(Operand op) {
  return !is_special_operand(op) && (op & kGlobalBit) != 0;
}

// A resolved declaration entry.
struct EntryRef {
  FarAddress entry = kNoAddress;  // address of the entry's first byte
  ModulePair module;              // the table it belongs to and its data area
  uint8_t code = 0;
  ByteView bytes;  // the entry's bytes (exactly its size)

  bool valid() const { return entry != kNoAddress; }
  uint32_t offset() const;  // byte offset of the entry in its table
};

// Resolves an operand to its entry in the global or the current table.
// Special operands and operands outside their table raise internal error
// 1011.
EntryRef resolve_operand(Operand op);
// Resolves an operand with `local` standing for the current pair (operands
// stored inside an entry are relative to that entry's table).
EntryRef resolve_operand_in(Operand op, const ModulePair& local);
// Resolves the entry at a far address inside the table of `module`; internal
// error 1011 when it is not inside.
EntryRef entry_at(FarAddress entry, const ModulePair& module);

// The reverse mapping: 0x8000 + offset for an entry inside the global
// table, the plain offset for one inside the current table, 0xFFFA when
// neither.
Operand operand_of(FarAddress entry);

// Far address of the entry's storage by the data-address rule: the data area
// plus its 24-bit offset, or the first inline value byte of a constant;
// kNoAddress for entries without storage.
FarAddress storage_address(const EntryRef& e);

}  // namespace zv
