// Report declarations: the report entry, its line entries and the field
// entries inside a line, as they stand in a declaration table, and the
// report's run-time block in the data area.
//
// Byte order: little-endian, except that every 24-bit data offset is stored
// as one byte with bits 16-23 followed by a little-endian word with bits
// 0-15 (load_off24/store_off24).  Operands are 16-bit operand numbers
// (0xFFFF: none).
//
// Report entry (code 0x2C, 15 bytes):
//   offset  width  meaning
//   0       1      code 0x2C
//   1       2      operand of the line-count variable (0xFFFF: none)
//   3       2      operand of the page-count variable (0xFFFF: none)
//   5       2      operand of the device or file name, a string
//                  (0xFFFF: the printer)
//   7       1      page length: lines between the end of the page header and
//                  the end of the page body; 0 = no page breaks
//   8       2      operand of the page header line (0xFFFF: none)
//   10      2      operand of the page footer line (0xFFFF: none)
//   12      3      data offset of the report's run-time block
//
// Report run-time block (4 bytes in the data area of the report's table):
//   0       2      output handle: 0xFFFF not open, 4 the printer, any other
//                  value the file descriptor of the report's output file
//   2       2      lines printed on the current page below the header
//   Initial value: 0xFFFF, 0.
//
// Line entry (code 0x2D, 12 bytes):
//   0       1      code 0x2D
//   1       3      data offset of the line's text
//   4       2      operand of the report entry the line belongs to
//                  (0xFFFF: a line written straight to the printer)
//   6       2      number of printed lines the text produces
//   8       2      number of field entries that follow the line entry
//   10      2      length of the text in bytes
// The text is the exact byte sequence sent to the device, line feeds and
// carriage returns included.
//
// Field entries, following their line entry; each data offset points at the
// field's first byte inside the line's text:
//   code  size  layout
//   0x2F  7     1-3 text offset, 4-5 source variable operand, 6 length:
//               filled with the source's text, cut or padded with blanks
//   0x30  8     1-3 text offset, 4-5 source variable operand, 6-7 picture
//               operand: filled with the source formatted by the picture
//   0x1B  5     1-3 text offset, 4 length: a string variable stored in the
//               text (the literal words of a line are such entries)
//   0x1C  6     1-3 text offset, 4-5 picture operand: a picture-string
//               variable stored in the text (totals are such entries)
// 0x2F and 0x30 are filled from their sources each time the line is
// printed; 0x1B and 0x1C print whatever the program last stored in them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

#include "engine/core/bytes.h"
#include "engine/core/operand.h"

namespace zv {

inline constexpr uint8_t kReportCode = 0x2C;
inline constexpr uint8_t kReportLineCode = 0x2D;
inline constexpr uint8_t kReportStringFieldCode = 0x2F;
inline constexpr uint8_t kReportPictureFieldCode = 0x30;
inline constexpr uint8_t kTextStringCode = 0x1B;
inline constexpr uint8_t kTextPictureCode = 0x1C;

inline constexpr size_t kReportEntrySize = 15;
inline constexpr size_t kReportLineEntrySize = 12;
inline constexpr size_t kReportStringFieldSize = 7;
inline constexpr size_t kReportPictureFieldSize = 8;
inline constexpr size_t kTextStringSize = 5;
inline constexpr size_t kTextPictureSize = 6;
inline constexpr size_t kReportBlockSize = 4;

inline constexpr uint16_t kReportNotOpen = 0xFFFF;
inline constexpr uint16_t kPrinterHandle = 4;

struct ReportEntry {
  uint16_t line_count_var = kNoOperand;
  uint16_t page_count_var = kNoOperand;
  uint16_t device = kNoOperand;
  uint8_t page_length = 0;
  uint16_t header_line = kNoOperand;
  uint16_t footer_line = kNoOperand;
  uint32_t block_offset = 0;

  std::array<uint8_t, kReportEntrySize> encode() const;
  // None when the bytes are short or do not hold a report entry.
  static std::optional<ReportEntry> decode(ByteView bytes);
};

struct ReportBlock {
  uint16_t handle = kReportNotOpen;
  uint16_t lines_on_page = 0;

  bool open() const { return handle != kReportNotOpen; }
  std::array<uint8_t, kReportBlockSize> encode() const;
  static std::optional<ReportBlock> decode(ByteView bytes);
};

struct ReportLineEntry {
  uint32_t text_offset = 0;
  uint16_t report = kNoOperand;
  uint16_t printed_lines = 0;
  uint16_t field_count = 0;
  uint16_t text_length = 0;

  std::array<uint8_t, kReportLineEntrySize> encode() const;
  static std::optional<ReportLineEntry> decode(ByteView bytes);
};

// 0x2F: the source's text, cut or padded to `length`.
struct ReportStringField {
  uint32_t text_offset = 0;
  uint16_t source = kNoOperand;
  uint8_t length = 0;
};

// 0x30: the source formatted through the picture.
struct ReportPictureField {
  uint32_t text_offset = 0;
  uint16_t source = kNoOperand;
  uint16_t picture = kNoOperand;
};

// 0x1B: a string variable whose storage is the text.
struct TextStringField {
  uint32_t text_offset = 0;
  uint8_t length = 0;
};

// 0x1C: a picture-string variable whose storage is the text.
struct TextPictureField {
  uint32_t text_offset = 0;
  uint16_t picture = kNoOperand;
};

using ReportField =
    std::variant<ReportStringField, ReportPictureField, TextStringField, TextPictureField>;

// The size of a field entry by its code; 0 for a code that is not one.
size_t report_field_size(uint8_t code);
// Encodes a field entry (its size by report_field_size of its code).
std::array<uint8_t, 8> encode_report_field(const ReportField& f, size_t* size);
// Decodes the field entry at the start of `bytes`; none when short or not a
// field entry.
std::optional<ReportField> decode_report_field(ByteView bytes);
uint32_t report_field_text_offset(const ReportField& f);

}  // namespace zv
