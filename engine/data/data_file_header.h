// The header at offset 0 of a data file and the prefix of each record slot.
//
// DataFileHeader, 85 bytes, little-endian:
//
//   offset width  meaning
//   0      2      signature "T3"
//   2      16     attributes (as in the FileDeclaration)
//   4      8      number of keys
//   5      32     number of record slots (the highest record number used)
//   9      32     number of deleted records
//   13     16     number of fields
//   15     16     number of pictures
//   17     16     number of arrays
//   19     16     record length (data length + 5)
//   21     32     offset of record 1
//   25     32     last live record in record order (0: none)
//   29     32     first live record in record order (0: none)
//   33     32     first record of the deleted chain (0: empty)
//   37     12     record name
//   49     12     memo name
//   61     3      file prefix
//   64     3      three further name characters
//   67     16     memo length
//   69     16     second memo word
//   71     32     transaction mark (written as 0)
//   75     32     time of the last change (engine time value)
//   79     32     date of the last change (day number)
//   83     16     checksum when attribute 0x02 is set, else 0: the 16-bit sum
//                 of all 85 plain bytes with this field counted as 0; bytes 4
//                 to 84 are then stored scrambled
//
// Layout of the data file: the header, the descriptors in their file form,
// then the record slots; slot n starts at (n - 1) x record length + offset
// of record 1.
//
// RecordPrefix, 5 bytes at the start of each slot:
//   0 8 status (kStatus* below), 1 32 link: the next record of the deleted
//   chain in a deleted record; the first memo block in a live record of a
//   file with a memo (0: no memo text)
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/bytes.h"

namespace zv {

inline constexpr size_t kDataHeaderSize = 85;

inline constexpr uint8_t kStatusAdded = 0x01;
inline constexpr uint8_t kStatusChanged = 0x04;
inline constexpr uint8_t kStatusDeleted = 0x10;
inline constexpr uint8_t kStatusHeld = 0x40;

struct DataFileHeader {
  uint16_t attributes = 0;
  uint8_t key_count = 0;
  uint32_t slot_count = 0;
  uint32_t deleted_count = 0;
  uint16_t field_count = 0;
  uint16_t picture_count = 0;
  uint16_t array_count = 0;
  uint16_t record_length = 0;
  uint32_t first_record_offset = 0;
  uint32_t last_live = 0;
  uint32_t first_live = 0;
  uint32_t first_deleted = 0;
  std::string record_name = std::string(12, ' ');
  std::string memo_name = std::string(12, ' ');
  std::string prefix = std::string(3, ' ');
  std::string further = std::string(3, ' ');
  uint16_t memo_length = 0;
  uint16_t memo_word2 = 0;
  uint32_t transaction_mark = 0;
  uint32_t change_time = 0;
  uint32_t change_date = 0;
};

enum class HeaderFault { None, Short, Signature, Checksum };

// The 85 bytes as stored: checksum computed and bytes 4 to 84 scrambled when
// attribute 0x02 is set.
std::array<uint8_t, kDataHeaderSize> encode_data_header(const DataFileHeader& h, uint16_t key);
// Reads a stored header; unscrambles and checks the checksum under 0x02.
HeaderFault decode_data_header(ByteView bytes, uint16_t key, DataFileHeader& out);

}  // namespace zv
