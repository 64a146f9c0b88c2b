#include "engine/core/operand.h"

#include <algorithm>

#include "engine/core/decl_table.h"
#include "engine/core/run_error.h"

namespace zv {

namespace {
constexpr size_t kSizeZeroEntryBytes = 4;
}

uint32_t EntryRef::offset() const {
  return far_offset(entry) - far_offset(module.decl_table);
}

EntryRef entry_at(FarAddress entry, const ModulePair& module) {
  if (entry == kNoAddress || module.decl_table == kNoAddress ||
      far_region(entry) != far_region(module.decl_table) ||
      far_offset(entry) < far_offset(module.decl_table))
    raise_error(kInternalInvalidOperand);
  ByteView table = far_view(module.decl_table);
  size_t off = far_offset(entry) - far_offset(module.decl_table);
  auto size = entry_size(table, off);
  if (!size) raise_error(kInternalInvalidOperand);
  // A code of size 0 (38, 46, 57 and up) only ends a walk of the table; the
  // entry itself is its code and, where the data-address rule gives one, the
  // 24-bit data offset behind it.
  size_t width = *size ? *size : std::min<size_t>(kSizeZeroEntryBytes, table.size() - off);
  EntryRef e;
  e.entry = entry;
  e.module = module;
  e.code = *table.u8(off);
  e.bytes = *table.sub(off, width);
  return e;
}

EntryRef resolve_operand_in(Operand op, const ModulePair& local) {
  if (is_special_operand(op)) raise_error(kInternalInvalidOperand);
  const ModulePair& pair = (op & kGlobalBit) ? engine().global : local;
  if (pair.decl_table == kNoAddress) raise_error(kInternalInvalidOperand);
  uint32_t off = op & 0x7FFF;
  return entry_at(far_add(pair.decl_table, off), pair);
}

EntryRef resolve_operand(Operand op) {
  return resolve_operand_in(op, engine().current);
}

Operand operand_of(FarAddress entry) {
  auto inside = [&](const ModulePair& p) {
    if (p.decl_table == kNoAddress || entry == kNoAddress) return false;
    if (far_region(entry) != far_region(p.decl_table)) return false;
    if (far_offset(entry) < far_offset(p.decl_table)) return false;
    // The offset must fit in 15 bits, as the top bit selects the table.
    return far_offset(entry) - far_offset(p.decl_table) <= 0x7FFF &&
           far_offset(entry) < far_offset(p.decl_table) + far_view(p.decl_table).size();
  };
  const Engine& e = engine();
  // The global table is tried first, so an entry inside both pairs gets the global form.
  if (inside(e.global))
    return Operand(kGlobalBit | (far_offset(entry) - far_offset(e.global.decl_table)));
  if (inside(e.current)) return Operand(far_offset(entry) - far_offset(e.current.decl_table));
  return kInvalidOperand;
}

FarAddress storage_address(const EntryRef& e) {
  StorageRule r = storage_rule(e.bytes);
  switch (r.kind) {
    case StorageKind::kDataOffset:
    case StorageKind::kSlot: {
      auto off = e.bytes.off24(r.at);
      if (!off || e.module.data_area == kNoAddress) return kNoAddress;
      return far_add(e.module.data_area, *off);
    }
    case StorageKind::kInline:
      // Inline values lie in the declaration table itself, so no data area is needed.
      return far_add(e.entry, r.at);
    case StorageKind::kFarText: {
      auto a = e.bytes.u32(r.at);
      return a ? *a : kNoAddress;
    }
    case StorageKind::kNone:
      break;
  }
  return kNoAddress;
}

}  // namespace zv
