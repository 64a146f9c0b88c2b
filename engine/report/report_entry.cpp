/*
 * Converts report declarations between structs and the packed bytes of a declaration table. Each
 * encode() fills a zeroed array at fixed offsets and the matching decode() reads the same offsets,
 * so a layout change must be made on both sides. Field entries differ in size by code:
 * report_field_size() gives the encoder the length to report and the decoder the length to demand.
 */
#include "engine/report/report_entry.h"

namespace zv {

std::array<uint8_t, kReportEntrySize> ReportEntry::encode() const {
  std::array<uint8_t, kReportEntrySize> b{};
  b[0] = kReportCode;
  store_u16(&b[1], line_count_var);
  store_u16(&b[3], page_count_var);
  store_u16(&b[5], device);
  b[7] = page_length;
  store_u16(&b[8], header_line);
  store_u16(&b[10], footer_line);
  // The high byte goes first, so offset 0x012345 is stored as 01 45 23.
  store_off24(&b[12], block_offset);
  return b;
}

std::optional<ReportEntry> ReportEntry::decode(ByteView v) {
  // The size test runs first and covers each read below, which is why the optionals are
  // dereferenced unchecked.
  if (!v.has(0, kReportEntrySize) || *v.u8(0) != kReportCode) return std::nullopt;
  ReportEntry e;
  e.line_count_var = *v.u16(1);
  e.page_count_var = *v.u16(3);
  e.device = *v.u16(5);
  e.page_length = *v.u8(7);
  e.header_line = *v.u16(8);
  e.footer_line = *v.u16(10);
  e.block_offset = *v.off24(12);
  return e;
}

std::array<uint8_t, kReportBlockSize> ReportBlock::encode() const {
  std::array<uint8_t, kReportBlockSize> b{};
  store_u16(&b[0], handle);
  store_u16(&b[2], lines_on_page);
  return b;
}

std::optional<ReportBlock> ReportBlock::decode(ByteView v) {
  // The block carries no code byte, so only a short view is refused.
  if (!v.has(0, kReportBlockSize)) return std::nullopt;
  return ReportBlock{*v.u16(0), *v.u16(2)};
}

std::array<uint8_t, kReportLineEntrySize> ReportLineEntry::encode() const {
  std::array<uint8_t, kReportLineEntrySize> b{};
  b[0] = kReportLineCode;
  store_off24(&b[1], text_offset);
  store_u16(&b[4], report);
  store_u16(&b[6], printed_lines);
  store_u16(&b[8], field_count);
  store_u16(&b[10], text_length);
  return b;
}

std::optional<ReportLineEntry> ReportLineEntry::decode(ByteView v) {
  if (!v.has(0, kReportLineEntrySize) || *v.u8(0) != kReportLineCode) return std::nullopt;
  ReportLineEntry e;
  e.text_offset = *v.off24(1);
  e.report = *v.u16(4);
  e.printed_lines = *v.u16(6);
  e.field_count = *v.u16(8);
  e.text_length = *v.u16(10);
  return e;
}

// The result 0 is how decode_report_field() recognises a code that starts no field entry.
size_t report_field_size(uint8_t code) {
  switch (code) {
    case kReportStringFieldCode:
      return kReportStringFieldSize;
    case kReportPictureFieldCode:
      return kReportPictureFieldSize;
    case kTextStringCode:
      return kTextStringSize;
    case kTextPictureCode:
      return kTextPictureSize;
    default:
      return 0;
  }
}

// The array fits the largest entry, 8 bytes; shorter ones leave zeros at the end that are not part
// of the entry. A 0x1B entry, for example, reports size 5.
std::array<uint8_t, 8> encode_report_field(const ReportField& f, size_t* size) {
  std::array<uint8_t, 8> b{};
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Each alternative keeps its text offset in bytes 1-3, so this needs no branch.
        store_off24(&b[1], x.text_offset);
        if constexpr (std::is_same_v<T, ReportStringField>) {
          b[0] = kReportStringFieldCode;
          store_u16(&b[4], x.source);
          b[6] = x.length;
        } else if constexpr (std::is_same_v<T, ReportPictureField>) {
          b[0] = kReportPictureFieldCode;
          store_u16(&b[4], x.source);
          store_u16(&b[6], x.picture);
        } else if constexpr (std::is_same_v<T, TextStringField>) {
          b[0] = kTextStringCode;
          b[4] = x.length;
        } else {
          b[0] = kTextPictureCode;
          store_u16(&b[4], x.picture);
        }
      },
      f);
  // Reads the code back from b[0], so it must follow the visit; a null `size` is allowed.
  if (size) *size = report_field_size(b[0]);
  return b;
}

std::optional<ReportField> decode_report_field(ByteView v) {
  std::optional<uint8_t> code = v.u8(0);
  if (!code) return std::nullopt;
  size_t size = report_field_size(*code);
  if (size == 0 || !v.has(0, size)) return std::nullopt;
  uint32_t off = *v.off24(1);
  switch (*code) {
    case kReportStringFieldCode:
      return ReportStringField{off, *v.u16(4), *v.u8(6)};
    case kReportPictureFieldCode:
      return ReportPictureField{off, *v.u16(4), *v.u16(6)};
    case kTextStringCode:
      return TextStringField{off, *v.u8(4)};
    default:
      // Only 0x1C arrives here, since other codes were refused by their size of 0.
      return TextPictureField{off, *v.u16(4)};
  }
}

uint32_t report_field_text_offset(const ReportField& f) {
  return std::visit([](const auto& x) { return x.text_offset; }, f);
}

}  // namespace zv
