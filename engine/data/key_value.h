// Key values: the bytes a key file orders its entries by.
//
// A key value is the key's components concatenated in declaration order,
// each encoded so that comparing encodings byte by byte as unsigned bytes
// orders them as their values:
//   SHORT, LONG  most significant byte first, sign bit inverted
//   REAL         most significant byte first; negative: all bytes
//                complemented, else only the sign bit set
//   DECIMAL      the stored bytes; negative (high bit of byte 0): all bytes
//                complemented, else the high bit of byte 0 set
//   STRING       the stored bytes, a-z upper-cased under key attribute 0x20
//   other        the stored bytes unchanged
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/data/file_declaration.h"

namespace zv {

// Builds the key value of a record's data bytes.  kinds holds one value
// kind per component.  The second form builds it into `out` (reusing its
// storage).
std::vector<uint8_t> build_key_value(const KeyDescriptor& key, const std::vector<ValueKind>& kinds,
                                     std::span<const uint8_t> record);
void build_key_value(const KeyDescriptor& key, const std::vector<ValueKind>& kinds,
                     std::span<const uint8_t> record, std::vector<uint8_t>& out);

// True when every component is zero or blank: SHORT, LONG, REAL and BYTE 0,
// DECIMAL 0 (encoded 0x80 then zeros), STRING and others all blanks.
bool is_null_key_value(const KeyDescriptor& key, const std::vector<ValueKind>& kinds,
                       std::span<const uint8_t> value);

// Unsigned byte order over the key length: <0, 0, >0.
int compare_key_values(const uint8_t* a, const uint8_t* b, size_t len);

}  // namespace zv
