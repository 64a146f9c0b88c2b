// The declaration builder: writes a declaration table and its data area
// entry by entry, by name, and hands out the operand numbers.
//
//   DeclBuilder g(DeclBuilder::kGlobalTable);
//   Operand ACTION = g.long_var("ACTION");
//   Operand title = g.string_const("SALES");
//   g.begin_group("MEMORY"); ... g.end_group();
//
// Operands of a global builder carry bit 15 (0x8000 + offset); those of a
// procedure builder are the plain offsets.  The entry layouts are those of
// decl_table.h.  Other layers add their own entry kinds with raw_entry().
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/operand.h"

namespace zv {

class DeclBuilder {
 public:
  enum Scope { kGlobalTable, kProcedureTable };
  explicit DeclBuilder(Scope scope);

  Scope scope() const { return scope_; }

  // Variables (codes 21-28); storage is reserved in the data area and
  // initialised (strings blank, numbers zero) unless told otherwise.
  Operand byte_var(std::string_view name);
  Operand short_var(std::string_view name);
  Operand long_var(std::string_view name);
  Operand real_var(std::string_view name);
  Operand decimal_var(std::string_view name, uint8_t digits, uint8_t decimals);
  Operand string_var(std::string_view name, uint8_t length);
  // A picture string variable as wide as its picture; `width` is needed
  // when the picture stands in another table (a global picture used by a
  // procedure's variable).
  Operand picture_var(std::string_view name, Operand picture, uint8_t width = 0);
  // A GROUP (21): entries added until end_group() are its members and their
  // storage lies inside the group's.  Groups nest.
  Operand begin_group(std::string_view name);
  void end_group();

  // Record fields (codes 29-36): a record with its fields laid over one
  // buffer.  begin_record reserves `length` bytes of data; fields name
  // their offset inside the record.  `array` (optional) is the data offset
  // of an array descriptor made by array_descriptor().
  Operand begin_record(std::string_view name, uint16_t length);
  void end_record();
  Operand byte_field(std::string_view name, uint16_t offset, std::optional<uint32_t> array = {});
  Operand short_field(std::string_view name, uint16_t offset, std::optional<uint32_t> array = {});
  Operand long_field(std::string_view name, uint16_t offset, std::optional<uint32_t> array = {});
  Operand real_field(std::string_view name, uint16_t offset, std::optional<uint32_t> array = {});
  Operand decimal_field(std::string_view name, uint16_t offset, uint8_t digits, uint8_t decimals,
                        std::optional<uint32_t> array = {});
  Operand string_field(std::string_view name, uint16_t offset, uint8_t length,
                       std::optional<uint32_t> array = {});
  Operand picture_field(std::string_view name, uint16_t offset, Operand picture,
                        std::optional<uint32_t> array = {});
  // An array descriptor in the data area: (count, stride) per dimension.
  uint32_t array_descriptor(std::span<const std::pair<uint16_t, uint16_t>> dims);

  // Constants (codes 13-19); unnamed unless a name is given.
  Operand byte_const(uint8_t v, std::string_view name = {});
  Operand short_const(int16_t v, std::string_view name = {});
  Operand long_const(int32_t v, std::string_view name = {});
  Operand real_const(double v, std::string_view name = {});
  Operand decimal_const(double v, std::string_view name = {});
  Operand string_const(std::string_view text, std::string_view name = {});
  // A picture entry from its complete bytes (code 19 first).
  Operand picture(std::span<const uint8_t> bytes, std::string_view name = {});

  // Procedure / function header (code 4 / 5) with p parameter slots and its
  // passed-flag array; set_parameter() fills the operands later.
  Operand procedure_header(bool function, uint8_t parameter_count);
  void set_parameter(Operand header, uint8_t index, Operand parameter);
  // A procedure entry (code 7) naming a ProcedureEntry at `entry_offset` of
  // the global data area.
  Operand procedure_entry(std::string_view name, uint32_t entry_offset);
  // A reference parameter (code 20) with its 16-byte slot (not passed).
  Operand reference_parameter(std::string_view name, uint8_t required_code = 0);

  // Any entry: `bytes` as given; when `data_size` > 0, that many bytes of
  // data area are reserved (filled with `fill`) and their 24-bit offset is
  // written into the entry at `offset_at`.  Returns the operand.
  Operand raw_entry(std::span<const uint8_t> bytes, size_t data_size = 0,
                    std::optional<size_t> offset_at = {}, std::string_view name = {},
                    uint8_t fill = 0);
  // Reserves data without an entry; returns its offset.
  uint32_t reserve_data(size_t size, uint8_t fill = 0);
  // Copies bytes into the data area (at an offset from reserve_data).
  void write_data(uint32_t offset, std::span<const uint8_t> bytes);

  // Table offset of the next entry (its operand without the scope bit).
  uint32_t next_offset() const { return uint32_t(table_.size()); }
  Operand operand_at(uint32_t table_offset) const;

  // Names: lookup for tests and tools; nullopt when unknown.
  std::optional<Operand> find(std::string_view name) const;
  Operand operand(std::string_view name) const;  // internal error 1011 when unknown
  const std::map<std::string, Operand, std::less<>>& names() const { return names_; }

  std::vector<uint8_t>& table() { return table_; }
  std::vector<uint8_t>& data() { return data_; }
  const std::vector<uint8_t>& table() const { return table_; }
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  Operand add_entry(std::span<const uint8_t> bytes, std::string_view name);
  Operand variable(uint8_t code, std::string_view name, size_t size, size_t entry_size,
                   uint8_t fill);
  Operand field(uint8_t code, std::string_view name, uint16_t offset, size_t entry_size,
                std::optional<uint32_t> array, std::span<const uint8_t> tail);
  void count_member();

  struct OpenGroup {
    uint32_t entry;       // table offset of the group entry
    uint32_t data_start;  // data offset of the group's storage
    uint16_t members = 0;
    bool record = false;
  };

  Scope scope_;
  std::vector<uint8_t> table_;
  std::vector<uint8_t> data_;
  std::vector<OpenGroup> groups_;
  std::map<std::string, Operand, std::less<>> names_;
};

}  // namespace zv
