// A data file declared by name: fields, keys and memo, from which the
// FileDeclaration bytes are made.  The application's declarations and the
// tools both describe files this way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/file_declaration.h"

namespace zv {

struct RecordFieldDescription {
  std::string name;  // with prefix, "SAL:COMPANY"
  uint8_t type = kFieldString;
  uint16_t offset = 0;
  uint16_t length = 0;
  uint8_t digits = 0;
  uint8_t decimals = 0;
};

struct KeyDescription {
  std::string name;         // with prefix, "SAL:COMSALESKEY"
  uint8_t attributes = 0;   // kind and kKeyAttr* bits
  std::vector<int> fields;  // component fields, numbered from 1
};

struct FileDescription {
  std::string dos_name;  // "SALES.DAT"
  std::string prefix;    // "SAL"
  uint16_t attributes = kFileAttrCreate | kFileAttrReuse;
  uint16_t data_length = 0;
  std::string record_name = "RECORD";
  std::string memo_name;     // slot text, also without a memo
  uint16_t memo_length = 0;  // with kFileAttrMemo
  std::vector<RecordFieldDescription> fields;
  std::vector<KeyDescription> keys;
};

// The FileDeclaration bytes (head and descriptor area) of a file.
std::vector<uint8_t> file_declaration_bytes(const FileDescription& definition);

}  // namespace zv
