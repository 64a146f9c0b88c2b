/*
 * Converts the data file header between its 85 stored bytes and DataFileHeader. Both directions
 * spell out the same offsets, so a change to one needs the same change in the other. Encoding sums
 * the plain bytes and then scrambles; decoding undoes this in reverse order.
 */
#include "engine/data/data_file_header.h"

#include "engine/data/file_declaration.h"

namespace zv {

namespace {

// Pads with blanks or cuts to exactly n bytes, without a terminator: "AB" in a field of 3 is
// stored as "AB" and one blank.
void put_text(uint8_t* p, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = i < s.size() ? uint8_t(s[i]) : ' ';
}

uint16_t byte_sum(const uint8_t* p, size_t n) {
  uint16_t s = 0;
  for (size_t i = 0; i < n; ++i) s = uint16_t(s + p[i]);
  return s;
}

}  // namespace

std::array<uint8_t, kDataHeaderSize> encode_data_header(const DataFileHeader& h, uint16_t key) {
  // Starts as zeros, so the checksum field counts as 0 in the sum and stays 0 when the header is
  // not scrambled.
  std::array<uint8_t, kDataHeaderSize> b{};
  uint8_t* p = b.data();
  p[0] = 'T';
  p[1] = '3';
  store_u16(p + 2, h.attributes);
  p[4] = h.key_count;
  store_u32(p + 5, h.slot_count);
  store_u32(p + 9, h.deleted_count);
  store_u16(p + 13, h.field_count);
  store_u16(p + 15, h.picture_count);
  store_u16(p + 17, h.array_count);
  store_u16(p + 19, h.record_length);
  store_u32(p + 21, h.first_record_offset);
  store_u32(p + 25, h.last_live);
  store_u32(p + 29, h.first_live);
  store_u32(p + 33, h.first_deleted);
  put_text(p + 37, h.record_name, 12);
  put_text(p + 49, h.memo_name, 12);
  put_text(p + 61, h.prefix, 3);
  put_text(p + 64, h.further, 3);
  store_u16(p + 67, h.memo_length);
  store_u16(p + 69, h.memo_word2);
  store_u32(p + 71, h.transaction_mark);
  store_u32(p + 75, h.change_time);
  store_u32(p + 79, h.change_date);
  if (h.attributes & kFileAttrScrambled) {
    store_u16(p + 83, byte_sum(p, kDataHeaderSize));
    // Starts after the signature and attributes: decoding must read the attributes plain to learn
    // whether to unscramble.
    scramble(p + 4, kDataHeaderSize - 4, key);
  }
  return b;
}

// The caller may use h only on HeaderFault::None; a checksum fault comes after the attributes are
// already set.
HeaderFault decode_data_header(ByteView bytes, uint16_t key, DataFileHeader& h) {
  if (!bytes.has(0, kDataHeaderSize)) return HeaderFault::Short;
  std::array<uint8_t, kDataHeaderSize> b;
  std::copy(bytes.data(), bytes.data() + kDataHeaderSize, b.begin());
  uint8_t* p = b.data();
  if (p[0] != 'T' || p[1] != '3') return HeaderFault::Signature;
  h.attributes = load_u16(p + 2);
  if (h.attributes & kFileAttrScrambled) {
    scramble(p + 4, kDataHeaderSize - 4, key);
    uint16_t stored = load_u16(p + 83);
    // The stored sum was taken with this field at 0, so it is cleared before summing again.
    store_u16(p + 83, 0);
    if (byte_sum(p, kDataHeaderSize) != stored) return HeaderFault::Checksum;
  }
  h.key_count = p[4];
  h.slot_count = load_u32(p + 5);
  h.deleted_count = load_u32(p + 9);
  h.field_count = load_u16(p + 13);
  h.picture_count = load_u16(p + 15);
  h.array_count = load_u16(p + 17);
  h.record_length = load_u16(p + 19);
  h.first_record_offset = load_u32(p + 21);
  h.last_live = load_u32(p + 25);
  h.first_live = load_u32(p + 29);
  h.first_deleted = load_u32(p + 33);
  // Names keep their full width with trailing blanks, so encoding them again gives the same bytes.
  h.record_name.assign(reinterpret_cast<char*>(p + 37), 12);
  h.memo_name.assign(reinterpret_cast<char*>(p + 49), 12);
  h.prefix.assign(reinterpret_cast<char*>(p + 61), 3);
  h.further.assign(reinterpret_cast<char*>(p + 64), 3);
  h.memo_length = load_u16(p + 67);
  h.memo_word2 = load_u16(p + 69);
  h.transaction_mark = load_u32(p + 71);
  h.change_time = load_u32(p + 75);
  h.change_date = load_u32(p + 79);
  return HeaderFault::None;
}

}  // namespace zv
