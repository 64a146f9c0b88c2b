// The declaration of a data file, as the program holds it and as the data
// file repeats it.
//
// FileDeclaration (the table in the program's data area), little-endian:
//
//   offset width  meaning
//   0      16     attributes (kFileAttr* below; the same word is stored in the
//                 data file header)
//   2      32     size in bytes of the descriptor area that follows the head
//   6      32     offset of record 1 in the data file (0 in the declaration)
//   10     16     number of fields
//   12     16     number of pictures
//   14     16     number of arrays
//   16     16     record length: the record's data length plus 5
//   18     8      number of keys
//   19     12     record name, blank padded
//   31     12     memo name, blank padded
//   43     3      file prefix ("SAL")
//   46     3      three further name characters, stored unchanged
//   49     16     second memo word, stored unchanged (cleared without a memo)
//   51     16     memo length in bytes
//   53     107    run-time state area; zero except the position flags word
//                 at 53, which holds BOF and EOF (0x0003)
//   160           descriptor area: the field descriptors in field order, then
//                 each key descriptor followed at once by its components,
//                 then the picture descriptors, then the array descriptors
//
// FieldDescriptor, 27 bytes:
//   0 8 type code (1 LONG, 2 REAL, 3 STRING, 8 DECIMAL), 1 16 name with
//   prefix blank padded, 17 16 offset in the record data, 19 16 length,
//   21 8 digits, 22 8 decimals, 23 16 array number, 25 16 picture number
//
// KeyDescriptor, 19 bytes, followed by its KeyComponents:
//   0 8 number of components, 1 16 name with prefix blank padded,
//   17 8 key attributes (low four bits kind: 0 key, 1 index; 0x10 duplicates;
//   0x20 upper-case a-z; 0x40 null values stored), 18 8 key length
//
// KeyComponent, 6 bytes:
//   0 8 field type code, 1 16 field number from 1, 3 16 offset in the record
//   data, 5 8 length
//
// PictureDescriptor: in the declaration a 16-bit text length n and n bytes;
// in the data file the 16-bit value n + 1, the n bytes and one zero byte.
//
// ArrayDescriptor: 6 bytes plus 4 per dimension, the second 16-bit word the
// number of dimensions; stored in the data file exactly as declared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/bytes.h"

namespace zv {

inline constexpr size_t kDeclHeadSize = 160;
inline constexpr size_t kFieldDescriptorSize = 27;
inline constexpr size_t kKeyDescriptorSize = 19;
inline constexpr size_t kKeyComponentSize = 6;
inline constexpr size_t kRecordPrefixSize = 5;

inline constexpr uint16_t kFileAttrLocked = 0x01;
inline constexpr uint16_t kFileAttrScrambled = 0x02;
inline constexpr uint16_t kFileAttrScrambleData = 0x04;
inline constexpr uint16_t kFileAttrMemo = 0x08;
inline constexpr uint16_t kFileAttrNoOpen = 0x10;
inline constexpr uint16_t kFileAttrReuse = 0x20;
inline constexpr uint16_t kFileAttrCreate = 0x80;

inline constexpr uint8_t kKeyKindMask = 0x0F;
inline constexpr uint8_t kKeyKindIndex = 1;
inline constexpr uint8_t kKeyAttrDuplicates = 0x10;
inline constexpr uint8_t kKeyAttrUpperCase = 0x20;
inline constexpr uint8_t kKeyAttrNulls = 0x40;

// Field type codes of the descriptors.
inline constexpr uint8_t kFieldLong = 1;
inline constexpr uint8_t kFieldReal = 2;
inline constexpr uint8_t kFieldString = 3;
inline constexpr uint8_t kFieldDecimal = 8;

// The value kind by which a key component is encoded.  The engine takes it
// from the field's declaration entry; without one it follows from the
// descriptor's type code.
enum class ValueKind : uint8_t { Byte, Short, Long, Real, Decimal, String, Other };

ValueKind value_kind_of_type_code(uint8_t type_code);

struct FieldDescriptor {
  uint8_t type = 0;
  std::string name;  // 16 characters, blank padded
  uint16_t offset = 0;
  uint16_t length = 0;
  uint8_t digits = 0;
  uint8_t decimals = 0;
  uint16_t array = 0;
  uint16_t picture = 0;
};

struct KeyComponent {
  uint8_t type = 0;
  uint16_t field = 0;
  uint16_t offset = 0;
  uint8_t length = 0;
};

struct KeyDescriptor {
  std::string name;  // 16 characters, blank padded
  uint8_t attributes = 0;
  uint8_t length = 0;
  std::vector<KeyComponent> components;
  bool is_index() const { return (attributes & kKeyKindMask) == kKeyKindIndex; }
  bool is_key() const { return (attributes & kKeyKindMask) == 0; }
};

// A file declaration taken apart.  Built only from a declaration whose
// descriptors fit the record (see parse_file_declaration).
struct FileLayout {
  uint16_t attributes = 0;
  uint32_t descriptor_size = 0;
  uint16_t field_count = 0;
  uint16_t picture_count = 0;
  uint16_t array_count = 0;
  uint16_t record_length = 0;
  uint8_t key_count = 0;
  std::string record_name;  // 12
  std::string memo_name;    // 12
  std::string prefix;       // 3
  std::string further;      // 3
  uint16_t memo_word2 = 0;
  uint16_t memo_length = 0;
  std::vector<FieldDescriptor> fields;
  std::vector<KeyDescriptor> keys;
  // Raw descriptor bytes, declaration form, split per descriptor.
  std::vector<std::vector<uint8_t>> field_bytes;
  std::vector<std::vector<uint8_t>> key_bytes;  // descriptor and components
  std::vector<std::string> pictures;
  std::vector<std::vector<uint8_t>> array_bytes;

  bool has_memo() const { return attributes & kFileAttrMemo; }
  uint16_t data_length() const { return uint16_t(record_length - kRecordPrefixSize); }
  // 85 + descriptor area + one byte per picture.
  uint32_t first_record_offset() const;
};

// Takes a FileDeclaration apart.  Nothing is trusted: counts that run past
// the bytes, fields or key components outside the record, key lengths that
// do not match their components or leave fewer than two entries per key
// node give std::nullopt and a reason.
std::optional<FileLayout> parse_file_declaration(ByteView decl, std::string* why = nullptr);

// The scrambling key of a file whose declaration gives this password: a
// fixed start value plus the sum of the password's little-endian words (an
// odd last character does not count).
uint16_t scramble_key_of(const std::string& password);
// XORs every whole 16-bit word of the area with the key; an odd last byte
// stays.  Scrambling and unscrambling are the same operation.
void scramble(uint8_t* p, size_t len, uint16_t key);

// The descriptors in their data file form, each descriptor scrambled when
// attribute 0x02 is set (array descriptors stay plain).
std::vector<uint8_t> file_form_descriptors(const FileLayout& layout, uint16_t key);

}  // namespace zv
