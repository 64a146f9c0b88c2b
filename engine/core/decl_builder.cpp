/*
 * Appends encoded entries to one byte vector and their storage to another, so an operand is the
 * place where its entry starts. The declaring methods take storage from reserve_data where their
 * kind needs it and end in add_entry, which checks the limit, counts the entry and files its name.
 * The groups_ stack pairs begin and end calls: member counts are written back into the opening
 * entry at its close, and fields take their base from the record on top. Nothing here removes
 * bytes, so offsets handed out stay valid, but pointers into the vectors may not outlive the next
 * append.
 */
#include "engine/core/decl_builder.h"

#include <cstring>

#include "engine/core/bytes.h"
#include "engine/core/decl_table.h"
#include "engine/core/run_error.h"

namespace zv {

namespace {
// Cannot clash with a real descriptor: reserve_data keeps the data area within 0xFFFFFF bytes and
// a descriptor takes at least one, so its offset is lower.
constexpr uint32_t kNoArray = 0xFFFFFF;
}

DeclBuilder::DeclBuilder(Scope scope) : scope_(scope) {}

Operand DeclBuilder::operand_at(uint32_t table_offset) const {
  return scope_ == kGlobalTable ? Operand(kGlobalBit | table_offset) : Operand(table_offset);
}

// Raises the count of every open group, not just the innermost, because an outer group also counts
// the members of nested ones.
void DeclBuilder::count_member() {
  for (auto& g : groups_) ++g.members;
}

Operand DeclBuilder::add_entry(std::span<const uint8_t> bytes, std::string_view name) {
  uint32_t off = next_offset();
  if (off + bytes.size() > 0x8000)
    raise_error(kInsufficientMemory);  // beyond what an operand can name
  // Runs before the caller pushes a new group, so a group or record counts in those around it but
  // not in itself.
  count_member();
  table_.insert(table_.end(), bytes.begin(), bytes.end());
  Operand op = operand_at(off);
  // A repeated name points to the newest entry; the older one stays in the table and its operand
  // still works.
  if (!name.empty()) names_[std::string(name)] = op;
  return op;
}

uint32_t DeclBuilder::reserve_data(size_t size, uint8_t fill) {
  uint32_t off = uint32_t(data_.size());
  // Entries have only 24 bits for a data offset, which sets this limit.
  if (off + size > 0xFFFFFF) raise_error(kInsufficientMemory);
  data_.insert(data_.end(), size, fill);
  return off;
}

void DeclBuilder::write_data(uint32_t offset, std::span<const uint8_t> bytes) {
  // The first test keeps the subtraction from wrapping, and subtracting instead of adding avoids
  // an overflow of offset plus size.
  if (offset > data_.size() || bytes.size() > data_.size() - offset)
    raise_error(kInternalInvalidOperand);
  if (!bytes.empty()) std::memcpy(data_.data() + offset, bytes.data(), bytes.size());
}

Operand DeclBuilder::variable(uint8_t code, std::string_view name, size_t size, size_t entry_size,
                              uint8_t fill) {
  std::vector<uint8_t> e(entry_size, 0);
  e[0] = code;
  store_off24(e.data() + 1, reserve_data(size, fill));
  return add_entry(e, name);
}

Operand DeclBuilder::byte_var(std::string_view name) {
  return variable(kByteVariable, name, 1, 4, 0);
}
Operand DeclBuilder::short_var(std::string_view name) {
  return variable(kShortVariable, name, 2, 4, 0);
}
Operand DeclBuilder::long_var(std::string_view name) {
  return variable(kLongVariable, name, 4, 4, 0);
}
Operand DeclBuilder::real_var(std::string_view name) {
  return variable(kRealVariable, name, 8, 4, 0);
}

Operand DeclBuilder::decimal_var(std::string_view name, uint8_t digits, uint8_t decimals) {
  std::vector<uint8_t> e(6, 0);
  e[0] = kDecimalVariable;
  // Half a byte per digit plus one extra half, rounded up: 7 digits and 2 decimals give 11 / 2 = 5
  // bytes, and so do 6 and 2.
  store_off24(e.data() + 1, reserve_data((size_t(digits) + decimals + 2) / 2, 0));
  e[4] = digits;
  e[5] = decimals;
  return add_entry(e, name);
}

Operand DeclBuilder::string_var(std::string_view name, uint8_t length) {
  std::vector<uint8_t> e(5, 0);
  e[0] = kStringVariable;
  store_off24(e.data() + 1, reserve_data(length, ' '));
  e[4] = length;
  return add_entry(e, name);
}

Operand DeclBuilder::picture_var(std::string_view name, Operand picture, uint8_t width_given) {
  // The storage is as long as the picture is wide.
  size_t width = width_given;
  uint32_t poff = picture & 0x7FFF;
  // Only this builder's own table can be read here, so a picture from the other scope needs
  // width_given. A nonzero width_given wins without being compared with the picture.
  bool same_scope = ((picture & kGlobalBit) != 0) == (scope_ == kGlobalTable);
  if (width == 0 && same_scope && poff + 1 < table_.size() && table_[poff] == kPicture)
    width = table_[poff + 1];
  if (width == 0)
    raise_error(kInternalInvalidOperand, std::string(name));  // the picture's width is unknown
  std::vector<uint8_t> e(6, 0);
  e[0] = kPictureVariable;
  store_off24(e.data() + 1, reserve_data(width, ' '));
  store_u16(e.data() + 4, picture);
  return add_entry(e, name);
}

Operand DeclBuilder::begin_group(std::string_view name) {
  std::vector<uint8_t> e(8, 0);
  e[0] = kGroup;
  // Reserves nothing: the group starts at the current end of the data, and the storage its members
  // reserve later falls inside it.
  uint32_t data = uint32_t(data_.size());
  store_off24(e.data() + 1, data);
  uint32_t off = next_offset();
  Operand op = add_entry(e, name);
  groups_.push_back({off, data, 0, false});
  return op;
}

void DeclBuilder::end_group() {
  if (groups_.empty() || groups_.back().record) raise_error(kInternalInvalidOperand);
  OpenGroup g = groups_.back();
  groups_.pop_back();
  // The length is all data reserved since begin_group. A group starting at 10 with a LONG and a
  // 20-byte string ends at 34, giving length 24 and 2 members.
  store_u16(table_.data() + g.entry + 4, uint16_t(data_.size() - g.data_start));
  store_u16(table_.data() + g.entry + 6, g.members);
}

Operand DeclBuilder::begin_record(std::string_view name, uint16_t length) {
  std::vector<uint8_t> e(11, 0);
  e[0] = kRecord;
  // Unlike a group, a record takes its whole buffer at once. Fields reserve nothing, so they may
  // overlap, and a descriptor made between them lands behind the buffer without shifting them.
  uint32_t data = reserve_data(length, ' ');
  store_off24(e.data() + 1, data);
  store_off24(e.data() + 4, kNoArray);
  store_u16(e.data() + 7, length);
  uint32_t off = next_offset();
  Operand op = add_entry(e, name);
  groups_.push_back({off, data, 0, true});
  return op;
}

void DeclBuilder::end_record() {
  if (groups_.empty() || !groups_.back().record) raise_error(kInternalInvalidOperand);
  OpenGroup g = groups_.back();
  groups_.pop_back();
  store_u16(table_.data() + g.entry + 9, g.members);
}

Operand DeclBuilder::field(uint8_t code, std::string_view name, uint16_t offset, size_t entry_size,
                           std::optional<uint32_t> array, std::span<const uint8_t> tail) {
  if (groups_.empty() || !groups_.back().record) raise_error(kInternalInvalidOperand);
  std::vector<uint8_t> e(entry_size, 0);
  e[0] = code;
  // The given offset counts from the start of the record: offset 6 in a record at data offset 100
  // is stored as 106. The record must be the innermost open group.
  store_off24(e.data() + 1, groups_.back().data_start + offset);
  store_off24(e.data() + 4, array.value_or(kNoArray));
  if (!tail.empty()) std::memcpy(e.data() + 7, tail.data(), std::min(tail.size(), entry_size - 7));
  return add_entry(e, name);
}

Operand DeclBuilder::byte_field(std::string_view name, uint16_t offset,
                                std::optional<uint32_t> array) {
  return field(kByteField, name, offset, 7, array, {});
}
Operand DeclBuilder::short_field(std::string_view name, uint16_t offset,
                                 std::optional<uint32_t> array) {
  return field(kShortField, name, offset, 7, array, {});
}
Operand DeclBuilder::long_field(std::string_view name, uint16_t offset,
                                std::optional<uint32_t> array) {
  return field(kLongField, name, offset, 7, array, {});
}
Operand DeclBuilder::real_field(std::string_view name, uint16_t offset,
                                std::optional<uint32_t> array) {
  return field(kRealField, name, offset, 7, array, {});
}
Operand DeclBuilder::decimal_field(std::string_view name, uint16_t offset, uint8_t digits,
                                   uint8_t decimals, std::optional<uint32_t> array) {
  const uint8_t tail[2] = {digits, decimals};
  return field(kDecimalField, name, offset, 9, array, tail);
}
Operand DeclBuilder::string_field(std::string_view name, uint16_t offset, uint8_t length,
                                  std::optional<uint32_t> array) {
  const uint8_t tail[1] = {length};
  return field(kStringField, name, offset, 8, array, tail);
}
// Stores the picture operand without looking up its width, so a picture from either table will do.
Operand DeclBuilder::picture_field(std::string_view name, uint16_t offset, Operand picture,
                                   std::optional<uint32_t> array) {
  uint8_t tail[2];
  store_u16(tail, picture);
  return field(kPictureField, name, offset, 9, array, tail);
}

// Two dimensions (12, 4) and (3, 48) take 9 bytes: the count 2, then 12, 4, 3 and 48 as words.
uint32_t DeclBuilder::array_descriptor(std::span<const std::pair<uint16_t, uint16_t>> dims) {
  std::vector<uint8_t> d(1 + 4 * dims.size());
  d[0] = uint8_t(dims.size());
  for (size_t i = 0; i < dims.size(); ++i) {
    store_u16(d.data() + 1 + 4 * i, dims[i].first);
    store_u16(d.data() + 3 + 4 * i, dims[i].second);
  }
  uint32_t off = reserve_data(d.size());
  write_data(off, d);
  return off;
}

// Constants carry their value in the entry and use no data area. Equal values are not shared: each
// call adds an entry.
Operand DeclBuilder::byte_const(uint8_t v, std::string_view name) {
  const uint8_t e[2] = {kByteConstant, v};
  return add_entry(e, name);
}

Operand DeclBuilder::short_const(int16_t v, std::string_view name) {
  uint8_t e[3] = {kShortConstant};
  store_u16(e + 1, uint16_t(v));
  return add_entry(e, name);
}

Operand DeclBuilder::long_const(int32_t v, std::string_view name) {
  uint8_t e[5] = {kLongConstant};
  store_i32(e + 1, v);
  return add_entry(e, name);
}

Operand DeclBuilder::real_const(double v, std::string_view name) {
  uint8_t e[9] = {kRealConstant};
  store_f64(e + 1, v);
  return add_entry(e, name);
}

Operand DeclBuilder::decimal_const(double v, std::string_view name) {
  uint8_t e[9] = {kDecimalConstant};
  store_f64(e + 1, v);
  return add_entry(e, name);
}

Operand DeclBuilder::string_const(std::string_view text, std::string_view name) {
  // The length must fit the single byte at 1, so longer text is cut.
  if (text.size() > 255) text = text.substr(0, 255);
  std::vector<uint8_t> e(2 + text.size());
  e[0] = kStringConstant;
  e[1] = uint8_t(text.size());
  if (!text.empty()) std::memcpy(e.data() + 2, text.data(), text.size());
  return add_entry(e, name);
}

Operand DeclBuilder::picture(std::span<const uint8_t> bytes, std::string_view name) {
  // The size test comes first so that bytes 0 and 1 can be read. The total must match the
  // entry-size rule, or a table walk would lose its place; width 10 needs 45 bytes.
  if (bytes.size() < 25 || bytes[0] != kPicture || bytes.size() != 25 + 2 * size_t(bytes[1]))
    raise_error(kInternalInvalidOperand);
  return add_entry(bytes, name);
}

Operand DeclBuilder::procedure_header(bool function, uint8_t parameter_count) {
  std::vector<uint8_t> e(7 + 2 * size_t(parameter_count), 0);
  e[0] = function ? kFunctionHeader : kProcedureHeader;
  e[3] = parameter_count;
  store_off24(e.data() + 4, reserve_data(parameter_count, 0));
  // The parameters' own entries normally follow the header, so their operands are not known yet;
  // each slot holds kOmitted until set_parameter fills it.
  for (size_t i = 0; i < parameter_count; ++i) store_u16(e.data() + 7 + 2 * i, kOmitted);
  return add_entry(e, {});
}

void DeclBuilder::set_parameter(Operand header, uint8_t index, Operand parameter) {
  uint32_t off = header & 0x7FFF;
  // The checks run in this order so that byte 3, the parameter count, is read only from a real
  // header. An index below that count keeps the write inside the entry; index 2 goes to byte 11.
  if (off + 7 > table_.size() ||
      (table_[off] != kProcedureHeader && table_[off] != kFunctionHeader) ||
      index >= table_[off + 3])
    raise_error(kInternalInvalidOperand);
  store_u16(table_.data() + off + 7 + 2 * index, parameter);
}

Operand DeclBuilder::procedure_entry(std::string_view name, uint32_t entry_offset) {
  uint8_t e[8] = {kProcedure};
  store_off24(e + 3, entry_offset);
  return add_entry(e, name);
}

Operand DeclBuilder::reference_parameter(std::string_view name, uint8_t required_code) {
  uint8_t e[5] = {kReferenceParameter, required_code};
  // The 0xFF fill is what marks the slot as not passed.
  store_off24(e + 2, reserve_data(16, 0xFF));
  return add_entry(e, name);
}

Operand DeclBuilder::raw_entry(std::span<const uint8_t> bytes, size_t data_size,
                               std::optional<size_t> offset_at, std::string_view name,
                               uint8_t fill) {
  std::vector<uint8_t> e(bytes.begin(), bytes.end());
  if (data_size > 0) {
    uint32_t off = reserve_data(data_size, fill);
    // Without offset_at the data is still reserved, but the entry does not refer to it. With
    // data_size 0, offset_at is ignored.
    if (offset_at) {
      if (*offset_at + 3 > e.size()) raise_error(kInternalInvalidOperand);
      store_off24(e.data() + *offset_at, off);
    }
  }
  return add_entry(e, name);
}

std::optional<Operand> DeclBuilder::find(std::string_view name) const {
  auto it = names_.find(name);
  if (it == names_.end()) return std::nullopt;
  return it->second;
}

// For names that must exist: where find gives nullopt, this raises an error carrying the name.
Operand DeclBuilder::operand(std::string_view name) const {
  auto op = find(name);
  if (!op) raise_error(kInternalInvalidOperand, std::string(name));
  return *op;
}

}  // namespace zv
