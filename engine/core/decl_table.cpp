/*
 * Decodes entries of a declaration table: how long one is, where its value is stored and how many
 * members follow it. entry_size looks the code up in a rule table, and next_entry uses that to
 * walk from entry to entry. storage_rule tells where an entry keeps its value or the offset of it,
 * and entry_data_offset then reads that offset. Reads that run past the view give no value.
 */
#include "engine/core/decl_table.h"

namespace zv {

// The row index is the entry code, so the order of the list matters.
const EntrySizeRow kEntrySizeRule[kEntryCodeCount] = {
#define ZV_ENTRY_SIZE(code, name, rule, base, at) {SizeRule::rule, base, at},
    ZV_ENTRY_CODES(ZV_ENTRY_SIZE)
#undef ZV_ENTRY_SIZE
};

// The enum list and the table come from the same X list; this checks that
// the list runs 0..56 without a gap.
#define ZV_ENTRY_CHECK(code, name, rule, base, at) static_assert(name == code);
ZV_ENTRY_CODES(ZV_ENTRY_CHECK)
#undef ZV_ENTRY_CHECK
static_assert(sizeof(kEntrySizeRule) / sizeof(kEntrySizeRule[0]) == kEntryCodeCount);
static_assert(kPictureItem + 1 == kEntryCodeCount);

std::optional<size_t> entry_size(ByteView table, size_t offset) {
  auto code = table.u8(offset);
  if (!code) return std::nullopt;
  // Size 0 means an unknown code, as opposed to nullopt for an entry cut off by the table's end.
  if (*code >= kEntryCodeCount) return size_t(0);
  const EntrySizeRow& row = kEntrySizeRule[*code];
  size_t size = row.base;
  switch (row.rule) {
    case SizeRule::kFixed:
      break;
    case SizeRule::kPlusTwiceByte: {
      auto b = table.u8(offset + row.at);
      if (!b) return std::nullopt;
      size += 2 * size_t(*b);
      break;
    }
    case SizeRule::kPlusByte: {
      auto b = table.u8(offset + row.at);
      if (!b) return std::nullopt;
      size += *b;
      break;
    }
    case SizeRule::kTextFlag: {
      auto w = table.u16(offset + 1);
      if (!w) return std::nullopt;
      // Under this rule `at` is not a position but the full size that replaces the base when the
      // flag is set.
      if (*w & 0x20) size = row.at;
      break;
    }
  }
  if (size != 0 && !table.has(offset, size)) return std::nullopt;
  return size;
}

StorageRule storage_rule(ByteView entry) {
  auto code = entry.u8(0);
  if (!code) return {};
  uint8_t c = *code;
  if (c == 1 || c == 6 || c == 7) return {StorageKind::kDataOffset, 3};
  if (c == 4 || c == 5) return {StorageKind::kDataOffset, 4};
  if (c == 10 || c == 11) {
    auto w = entry.u16(1);
    // The same flag bit that changes the size in entry_size.
    if (w && (*w & 0x20)) return {StorageKind::kFarText, uint8_t(c == 10 ? 20 : 10)};
    return {};
  }
  if (c >= 13 && c <= 17) return {StorageKind::kInline, 1};
  if (c == 18) return {StorageKind::kInline, 2};
  if (c == 19) return {StorageKind::kInline, 1};
  if (c == 20) return {StorageKind::kSlot, 2};
  // The offset directly follows the code byte, as DeclBuilder writes it for variables and fields.
  if ((c >= 21 && c <= 36) || (c >= 38 && c <= 43) || (c >= 45 && c <= 48))
    return {StorageKind::kDataOffset, 1};
  if (c == 37) return {StorageKind::kDataOffset, 9};
  if (c == 44) return {StorageKind::kDataOffset, 12};
  return {};
}

std::optional<uint32_t> entry_data_offset(ByteView entry) {
  StorageRule r = storage_rule(entry);
  // Inline values and far text have no place in the data area.
  if (r.kind != StorageKind::kDataOffset && r.kind != StorageKind::kSlot) return std::nullopt;
  return entry.off24(r.at);
}

std::optional<size_t> next_entry(ByteView table, size_t offset) {
  auto size = entry_size(table, offset);
  // Stopping at size 0 keeps a walk from staying on the same entry forever.
  if (!size || *size == 0) return std::nullopt;
  size_t next = offset + *size;
  if (next >= table.size()) return std::nullopt;
  return next;
}

// Nested entries are included in a group's count, so that many next_entry steps from the group
// reach its last member.
uint16_t member_count(ByteView entry) {
  auto code = entry.u8(0);
  if (!code) return 0;
  std::optional<uint16_t> n;
  if (*code == kGroup)
    n = entry.u16(6);
  else if (*code == kRecord)
    n = entry.u16(9);
  else if (*code == kReportLine)
    n = entry.u16(8);  // the number of field entries that follow the line
  return n.value_or(0);
}

}  // namespace zv
