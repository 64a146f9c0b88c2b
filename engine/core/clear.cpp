// clear_record: walks the members of x and assigns the empty string to each
// value.
#include "engine/core/clear.h"

#include <vector>

#include "engine/core/decl_table.h"
#include "engine/core/engine.h"
#include "engine/core/hooks.h"
#include "engine/core/run_error.h"
#include "engine/core/value.h"

namespace zv {

namespace {

// The destination's type decides the result. fetch_entry describes the storage for writing, and
// convert then turns one and the same text into whatever type that descriptor has, so this code
// needs no case per field type.
void assign_blank(const EntryRef& e, FarAddress storage) {
  ValueDescriptor d;
  fetch_entry(e, d, Access::kWrite, storage);
  ValueDescriptor blank = string_value("");
  convert(blank, d);
}

bool is_field(uint8_t code) {
  return code >= kByteField && code <= kPictureField;
}

// A value entry: every array element in order (first dimension fastest), or
// the value itself.
void clear_value(const EntryRef& e, FarAddress storage = kNoAddress) {
  if (!entry_writable(e.code)) return;
  // Bytes 4 to 6 of a field entry hold the offset of its dimension table within the data area.
  // 0xFFFFFF means no dimensions, and an entry too short to hold the offset is treated the same
  // way.
  uint32_t descriptor = is_field(e.code) ? e.bytes.off24(4).value_or(0xFFFFFF) : 0xFFFFFF;
  // A storage address given by the caller already names one element, so the walk over the
  // dimensions is skipped even for an array field.
  if (descriptor == 0xFFFFFF || storage != kNoAddress) {
    assign_blank(e, storage);
    return;
  }
  FarAddress at = far_add(e.module.data_area, descriptor);
  // The table is one count byte followed by 4 bytes per dimension: a 16-bit extent, then a 16-bit
  // step in bytes. The count is read first because the second far_bytes call needs it for its
  // length.
  size_t k = *far_bytes(at, 1);
  const uint8_t* dims = far_bytes(at, 1 + 4 * k) + 1;
  FarAddress base = storage_address(e);
  std::vector<uint16_t> index(k, 0);
  // An extent of 0 means there are no elements. The loop below assigns before it tests the index,
  // so it would write one element without this return.
  for (size_t i = 0; i < k; ++i)
    if (load_u16(dims + 4 * i) == 0) return;
  // With extents 2 and 3 and steps 8 and 16, the offsets are 0, 8, 16, 24, 32, 40.
  for (;;) {
    uint32_t offset = 0;
    for (size_t i = 0; i < k; ++i) offset += uint32_t(index[i]) * load_u16(dims + 4 * i + 2);
    assign_blank(e, far_add(base, offset));
    size_t i = 0;
    // Counts like an odometer: an index that reaches its extent goes back to 0 and carries into
    // the next dimension. A carry out of the last dimension leaves i at k, which ends the walk.
    for (; i < k; ++i) {
      if (++index[i] < load_u16(dims + 4 * i)) break;
      index[i] = 0;
    }
    if (i == k) return;
  }
}

// A record, group or report line: its members one by one; nested groups are
// not assigned themselves, the walk reaches their members.
void clear_members(const EntryRef& group) {
  uint16_t members = member_count(group.bytes);
  ByteView table = far_view(group.module.decl_table);
  size_t off = group.offset();
  for (uint16_t i = 0; i < members; ++i) {
    auto next = next_entry(table, off);
    if (!next) raise_error(kInternalInvalidOperand);
    off = *next;
    EntryRef m = entry_at(far_add(group.module.decl_table, uint32_t(off)), group.module);
    if (m.code == kGroup || m.code == kRecord || m.code == kReportLine) continue;
    clear_value(m);
  }
}

void clear_entry(const EntryRef& e);

// The parameter's slot holds four 32-bit addresses: the bound entry, its storage, and the
// declaration table and data area of the module it belongs to. The target is resolved and cleared
// with that module current, not the called procedure's.
void clear_bound(const EntryRef& parameter) {
  const uint8_t* slot = far_bytes(storage_address(parameter), 16);
  FarAddress entry = load_u32(slot), storage = load_u32(slot + 4);
  ModulePair pair{load_u32(slot + 8), load_u32(slot + 12)};
  if (entry == kNoAddress) raise_error(kExternalParameterNotPassed);
  if (pair.decl_table == kNoAddress) {  // a temporary on an evaluation stack
    assign_blank(parameter, kNoAddress);
    return;
  }
  ModuleContextScope scope(pair);
  EntryRef target = entry_at(entry, pair);
  if (target.code == kGroup || target.code == kRecord || target.code == kReportLine ||
      target.code == kFile)
    clear_entry(target);
  else
    clear_value(target, storage == storage_address(target) ? kNoAddress : storage);
}

void clear_entry(const EntryRef& e) {
  switch (e.code) {
    case kFile: {
      FileParts parts;
      if (hooks().file_parts) parts = hooks().file_parts(e);
      if (parts.memo != kNoAddress) clear_value(entry_at(parts.memo, e.module));
      if (parts.record != kNoAddress) clear_entry(entry_at(parts.record, e.module));
      break;
    }
    case kGroup:
    case kRecord:
    case kReportLine:
      clear_members(e);
      break;
    case kReferenceParameter:
      clear_bound(e);
      break;
    default:
      clear_value(e);
  }
}

}  // namespace

void clear_record(Operand x) {
  if (x == kElementTop) {
    ElementRef el = pop_element();
    ModulePair pair{el.decl_table, el.data_area};
    ModuleContextScope scope(pair);
    clear_value(entry_at(el.entry, pair), el.storage);
    return;
  }
  // These operands are values on an evaluation stack. They are left there, not popped.
  if (x == kLongTop || x == kRealTop || x == kStringTop) return;
  clear_entry(resolve_operand(x));
}

}  // namespace zv
