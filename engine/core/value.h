// Values: the 18 value types, the ValueDescriptor, fetching an operand into
// a descriptor, the conversion matrix, comparison and truth.
//
// Storage of the value kinds (little-endian):
//   BYTE     1 byte unsigned         SHORT  2 bytes signed
//   LONG     4 bytes signed          REAL   8 bytes IEEE 754 double
//   DECIMAL(d, p)  (d + p + 2) / 2 bytes packed: byte 0 bit 7 sign
//            (1 = negative), bits 0-3 the first digit; every further byte
//            two digits, the earlier in the high nibble; the d integer digits
//            then the p decimals; with d + p even the last low nibble is 0.
//            Zero has the sign bit clear.
//   STRING(n)  n bytes, blank padded, no terminator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/operand.h"

namespace zv {

enum class ValueType : uint8_t {
  kDecimalTemp = 0,
  kDecimalVar = 1,
  kRealTemp = 2,
  kRealStack = 3,
  kRealVar = 4,
  kLongTemp = 5,
  kLongStack = 6,
  kLongVar = 7,
  kShortTemp = 8,
  kShortVar = 9,
  kByteTemp = 10,
  kByteVar = 11,
  kStringTemp = 12,
  kStringStack = 13,
  kScreenString = 14,
  kStringVar = 15,
  kScreenPicture = 16,
  kPictureVar = 17,
};
inline constexpr int kValueTypeCount = 18;

// Classes of value types.
inline constexpr bool is_decimal_type(ValueType t) {
  return uint8_t(t) <= 1;
}
inline constexpr bool is_real_type(ValueType t) {
  return uint8_t(t) >= 2 && uint8_t(t) <= 4;
}
inline constexpr bool is_long_type(ValueType t) {
  return uint8_t(t) >= 5 && uint8_t(t) <= 7;
}
inline constexpr bool is_short_type(ValueType t) {
  return uint8_t(t) == 8 || uint8_t(t) == 9;
}
inline constexpr bool is_byte_type(ValueType t) {
  return uint8_t(t) == 10 || uint8_t(t) == 11;
}
inline constexpr bool is_integer_type(ValueType t) {
  return uint8_t(t) >= 5 && uint8_t(t) <= 11;
}
inline constexpr bool is_number_type(ValueType t) {
  return uint8_t(t) <= 11;
}
inline constexpr bool is_string_type(ValueType t) {
  return uint8_t(t) >= 12;
}
inline constexpr bool is_picture_type(ValueType t) {
  return uint8_t(t) >= 16;
}
// A variable of a data area or a record buffer: its descriptor (where its
// value is) stays what it is while its declarations do.
inline constexpr bool is_variable_type(ValueType t) {
  switch (t) {
    case ValueType::kDecimalVar:
    case ValueType::kRealVar:
    case ValueType::kLongVar:
    case ValueType::kShortVar:
    case ValueType::kByteVar:
    case ValueType::kStringVar:
    case ValueType::kPictureVar:
      return true;
    default:
      return false;
  }
}

// The working record of one operand for one statement.  Temporaries hold
// their value in `value` (little-endian, as stored); variables hold the far
// address of their storage in `address`.
struct ValueDescriptor {
  ValueType type = ValueType::kStringTemp;
  FarAddress entry = kNoAddress;       // declaration entry, or none
  FarAddress decl_table = kNoAddress;  // the table the entry belongs to
  FarAddress data_area = kNoAddress;   // that table's data area
  uint16_t length = 0;                 // bytes; string length for strings
  FarAddress picture = kNoAddress;     // picture entry of types 16 and 17
  uint8_t row = 0, column = 0;         // screen position of types 14 and 16
  uint8_t attribute = 0;               // screen colour of types 14 and 16
  bool on_screen = false;              // 14, 16: field of the innermost screen
  uint8_t digits = 0, decimals = 0;    // DECIMAL d and p
  FarAddress address = kNoAddress;     // storage of variable types
  std::array<uint8_t, 257> value{};    // temporaries; the last field (fetch_entry)

  ModulePair module() const { return {decl_table, data_area}; }
};

// Temporaries.
ValueDescriptor long_value(int32_t v);
ValueDescriptor short_value(int16_t v);
ValueDescriptor byte_value(uint8_t v);
ValueDescriptor real_value(double v);
ValueDescriptor string_value(std::string_view text);  // cut to 255
ValueDescriptor decimal_value(uint8_t digits, uint8_t decimals, double v);

enum class Access : uint8_t { kRead, kWrite, kReadWrite };

// Fills `d` for the operand: -2, -3, -4 give the stack types, -5 pops the
// element stack, -1 and -6 raise internal error 1011; an entry whose code
// lacks the permission raises 1000 (read) or 1001 (write); a reference
// parameter that was not passed raises 25.
void fetch_operand(Operand op, ValueDescriptor& d, Access access);
// The same for a resolved entry; `storage` overrides the storage address
// (an array element) when not kNoAddress.
void fetch_entry(const EntryRef& e, ValueDescriptor& d, Access access,
                 FarAddress storage = kNoAddress);

// True when the entry's code names a value that may be read / written.
bool entry_readable(uint8_t code);
bool entry_writable(uint8_t code);

// Converts the value of `src` into `dst` by the conversion matrix.  Reading
// a stack type pops, writing one pushes; 3->3, 6->6 and 13->13 leave the
// stack alone.  Never fails.
void convert(ValueDescriptor& src, ValueDescriptor& dst);

using ConversionRoutine = void (*)(ValueDescriptor& src, ValueDescriptor& dst);
// The conversion matrix: one row per source type, one column per
// destination type.
extern const ConversionRoutine kConversionMatrix[kValueTypeCount][kValueTypeCount];

// Reading a descriptor as one kind (through the matrix rules).  Each call
// reads the value once: a stack type is popped.
double value_as_real(ValueDescriptor& d);
int32_t value_as_long(ValueDescriptor& d);
int16_t value_as_short(ValueDescriptor& d);
uint8_t value_as_byte(ValueDescriptor& d);
std::string value_as_text(ValueDescriptor& d);

// Sets the compare result of `left` against `right` (-1, 0, 1) and returns it.
int8_t compare(ValueDescriptor& left, ValueDescriptor& right);
// Sets the compare result from the value: sign for numbers, 1/0 for
// strings (some non-blank character / none); returns it.
int8_t truth(ValueDescriptor& d);

}  // namespace zv
