#include "engine/data/file_decl_builder.h"

#include "engine/core/bytes.h"
#include "engine/core/decl_table.h"
#include "engine/core/hooks.h"

namespace zv {

namespace {

// The record and memo entries of a file entry, for clear_record: the
// operands at bytes 1 and 3 of the file entry, in the file entry's table.
FileParts file_parts_of(const EntryRef& file) {
  FileParts parts;
  auto record = file.bytes.u16(1);
  auto memo = file.bytes.u16(3);
  if (record && *record != kOmitted) parts.record = resolve_operand_in(*record, file.module).entry;
  if (memo && *memo != kOmitted) parts.memo = resolve_operand_in(*memo, file.module).entry;
  return parts;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

DeclaredFile declare_file(DeclBuilder& b, const FileDescription& definition) {
  // A program that declares files clears them through clear_record.
  hooks().file_parts = file_parts_of;
  DeclaredFile d;
  Operand name = b.string_const(definition.dos_name);
  d.record = b.begin_record(definition.prefix + ":" + trimmed(definition.record_name),
                            definition.data_length);
  for (const RecordFieldDescription& f : definition.fields) {
    switch (f.type) {
      case kFieldLong:
        d.fields.push_back(b.long_field(f.name, f.offset));
        break;
      case kFieldReal:
        d.fields.push_back(b.real_field(f.name, f.offset));
        break;
      case kFieldDecimal:
        d.fields.push_back(b.decimal_field(f.name, f.offset, f.digits, f.decimals));
        break;
      default:
        d.fields.push_back(b.string_field(f.name, f.offset, uint8_t(f.length)));
        break;
    }
  }
  b.end_record();
  // The record buffer starts cleared, as clear_record leaves it: strings
  // blank, numbers (LONG, REAL, DECIMAL) zero, so that a record never read
  // shows no figures made of blanks.
  const uint32_t record_data = load_off24(&b.table()[d.record & 0x7FFF] + 1);
  for (const RecordFieldDescription& f : definition.fields) {
    if (f.type == kFieldString) continue;
    std::vector<uint8_t> zero(f.length, 0);
    b.write_data(record_data + f.offset, zero);
  }
  const bool memo = definition.attributes & kFileAttrMemo;
  if (memo) {
    std::vector<uint8_t> e(kMemoEntrySize, ' ');
    e[0] = kMemo;
    store_u16(&e[4], definition.memo_length);
    for (size_t i = 0; i < 12; ++i)
      e[6 + i] = i < definition.memo_name.size() ? uint8_t(definition.memo_name[i]) : ' ';
    d.memo = b.raw_entry(e, definition.memo_length, 1,
                         definition.prefix + ":" + trimmed(definition.memo_name), ' ');
  }
  std::vector<uint8_t> decl = file_declaration_bytes(definition);
  uint32_t decl_at = b.reserve_data(decl.size());
  b.write_data(decl_at, decl);
  std::vector<uint8_t> fe(kFileEntrySize, 0);
  fe[0] = kFile;
  store_u16(&fe[1], d.record);
  store_u16(&fe[3], memo ? d.memo : kOmitted);
  store_u16(&fe[5], name);
  fe[7] = uint8_t(definition.keys.size());
  store_off24(&fe[9], decl_at);
  d.file = b.raw_entry(fe, 0, {}, definition.prefix);
  // Key descriptors lie after the field descriptors in the declaration.
  uint32_t desc = uint32_t(decl_at + 160 + 27 * definition.fields.size());
  for (size_t k = 0; k < definition.keys.size(); ++k) {
    const KeyDescription& ks = definition.keys[k];
    std::vector<uint8_t> e(10 + 2 * ks.fields.size(), 0);
    e[0] = (ks.attributes & kKeyKindMask) == kKeyKindIndex ? kIndex : kKey;
    store_off24(&e[1], desc);
    store_u16(&e[4], d.file);
    e[6] = uint8_t(k + 1);
    e[7] = ks.attributes;
    unsigned length = 0;
    for (size_t c = 0; c < ks.fields.size(); ++c) {
      store_u16(&e[10 + 2 * c], d.fields.at(size_t(ks.fields[c] - 1)));
      length += definition.fields.at(size_t(ks.fields[c] - 1)).length;
    }
    e[8] = uint8_t(length);
    e[9] = uint8_t(ks.fields.size());
    d.keys.push_back(b.raw_entry(e, 0, {}, ks.name));
    desc += uint32_t(19 + 6 * ks.fields.size());
  }
  return d;
}

}  // namespace zv
