/*
 * Turns an array field and its subscripts into the address of one element, and pushes that on the
 * element stack for a later fetch. The field is found first, through the parameter slot when it
 * was passed by reference, then its dimension table in the module's data area is checked against
 * the subscripts. Errors are raised before the element is pushed.
 */
#include "engine/core/subscript.h"

#include <vector>

#include "engine/core/decl_table.h"
#include "engine/core/engine.h"
#include "engine/core/run_error.h"
#include "engine/core/value.h"

namespace zv {

void subscript(Operand array, std::span<const Operand> subscripts) {
  EntryRef field = resolve_operand(array);
  FarAddress base = kNoAddress;
  if (field.code == kReferenceParameter) {
    // A reference parameter bound to the caller's array field.
    const uint8_t* slot = far_bytes(storage_address(field), 16);
    if (load_u32(slot) == kNoAddress) raise_error(kExternalParameterNotPassed);
    ModulePair pair{load_u32(slot + 8), load_u32(slot + 12)};
    if (pair.decl_table == kNoAddress) raise_error(kInternalNotAField);  // a temporary
    field = entry_at(load_u32(slot), pair);
    base = load_u32(slot + 4);
  }
  if (base == kNoAddress) base = storage_address(field);
  if (field.code < kRecord || field.code > kPictureField) raise_error(kInternalNotAField);
  uint32_t descriptor = field.bytes.off24(4).value_or(0xFFFFFF);
  size_t dimensions = 0;
  const uint8_t* dims = nullptr;
  if (descriptor != 0xFFFFFF) {
    FarAddress at = far_add(field.module.data_area, descriptor);
    dimensions = *far_bytes(at, 1);
    dims = far_bytes(at, 1 + 4 * dimensions) + 1;
  }
  if (dimensions != subscripts.size()) raise_error(kSubscriptOutOfRange);

  uint32_t offset = 0;
  // Read from last to first, since subscripts left on an evaluation stack pop in that order. Each
  // dimension has a count and a byte stride: subscript 3 with stride 10 adds (3 - 1) * 10 = 20.
  for (size_t i = dimensions; i-- > 0;) {
    ValueDescriptor d;
    fetch_operand(subscripts[i], d, Access::kRead);
    int32_t v = value_as_long(d);
    uint16_t count = load_u16(dims + 4 * i), stride = load_u16(dims + 4 * i + 2);
    if (v < 1 || v > count) raise_error(kSubscriptOutOfRange);
    offset += uint32_t(v - 1) * stride;
  }
  push_element(
      {field.entry, far_add(base, offset), field.module.decl_table, field.module.data_area});
}

}  // namespace zv
