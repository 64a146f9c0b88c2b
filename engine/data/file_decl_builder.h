// Declaring a data file in a declaration table: the record with its fields,
// the memo, the file entry with its FileDeclaration, and the key entries.
//
// File entry (code 37, 12 bytes), little-endian:
//   0  1  code 37
//   1  2  operand of the file's record entry (code 29)
//   3  2  operand of the memo entry (code 41), 0xFFFF without a memo
//   5  2  operand of the string constant holding the DOS file name
//   7  1  number of keys
//   8  1  zero
//   9  3  data offset of the FileDeclaration (head and descriptors)
//
// Key entry (code 39; 40 for an index; 10 + 2n bytes):
//   0  1  code
//   1  3  data offset of the key's descriptor inside the FileDeclaration
//   4  2  operand of the file entry
//   6  1  key number among the file's keys, from 1
//   7  1  key attributes
//   8  1  key length
//   9  1  number of components n
//   10 2n operands of the component fields, in order
//
// Memo entry (code 41, 18 bytes):
//   0  1  code 41
//   1  3  data offset of the memo buffer (blank)
//   4  2  memo length
//   6  12 memo name, blank padded
//
// The operands stored inside an entry belong to the same table.
#pragma once

#include <string>
#include <vector>

#include "engine/core/decl_builder.h"
#include "engine/data/file_definition.h"

namespace zv {

inline constexpr size_t kFileEntrySize = 12;
inline constexpr size_t kMemoEntrySize = 18;

struct DeclaredFile {
  Operand file = kOmitted;
  Operand record = kOmitted;
  Operand memo = kOmitted;
  std::vector<Operand> fields;  // in field order
  std::vector<Operand> keys;    // in key order
};

// Declares the file of `definition`: every name of the definition (fields, keys, the
// record as PREFIX:RECORD, the memo as PREFIX:NOTES, the file as its prefix)
// becomes a name of the builder.
DeclaredFile declare_file(DeclBuilder& b, const FileDescription& definition);

}  // namespace zv
