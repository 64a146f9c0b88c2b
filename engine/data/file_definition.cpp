/*
 * Turns a file description into declaration bytes: a fixed head, then the field descriptors, then
 * each key with its components. The descriptor area is built first because the head stores its
 * size. declare_file finds key descriptors by counting through this order and these sizes, so both
 * must change together.
 */
#include "engine/data/file_definition.h"

namespace zv {

namespace {

// Longer text is cut at n and shorter text blank padded, without a terminating zero; out must
// already reach at + n.
void put_text(std::vector<uint8_t>& out, size_t at, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) out[at + i] = i < s.size() ? uint8_t(s[i]) : ' ';
}

}  // namespace

std::vector<uint8_t> file_declaration_bytes(const FileDescription& definition) {
  std::vector<uint8_t> area;
  for (const RecordFieldDescription& f : definition.fields) {
    std::vector<uint8_t> d(kFieldDescriptorSize, 0);
    d[0] = f.type;
    put_text(d, 1, f.name, 16);
    store_u16(&d[17], f.offset);
    store_u16(&d[19], f.length);
    d[21] = f.digits;
    d[22] = f.decimals;
    area.insert(area.end(), d.begin(), d.end());
  }
  for (const KeyDescription& k : definition.keys) {
    // Two components give 19 + 2 * 6 = 31 bytes.
    std::vector<uint8_t> d(kKeyDescriptorSize + kKeyComponentSize * k.fields.size(), 0);
    d[0] = uint8_t(k.fields.size());
    put_text(d, 1, k.name, 16);
    d[17] = k.attributes;
    unsigned length = 0;
    for (size_t c = 0; c < k.fields.size(); ++c) {
      // Component 1 is fields[0]; at() throws for 0 or a number past the last field.
      const RecordFieldDescription& f = definition.fields.at(size_t(k.fields[c] - 1));
      uint8_t* q = &d[kKeyDescriptorSize + c * kKeyComponentSize];
      q[0] = f.type;
      store_u16(q + 1, uint16_t(k.fields[c]));
      store_u16(q + 3, f.offset);
      q[5] = uint8_t(f.length);
      length += f.length;
    }
    d[18] = uint8_t(length);
    area.insert(area.end(), d.begin(), d.end());
  }
  std::vector<uint8_t> out(kDeclHeadSize, 0);
  store_u16(&out[0], definition.attributes);
  store_u32(&out[2], uint32_t(area.size()));
  store_u16(&out[10], uint16_t(definition.fields.size()));
  store_u16(&out[16], uint16_t(definition.data_length + kRecordPrefixSize));
  out[18] = uint8_t(definition.keys.size());
  put_text(out, 19, definition.record_name, 12);
  put_text(out, 31, definition.memo_name, 12);
  put_text(out, 43, definition.prefix, 3);
  put_text(out, 46, "", 3);
  // Without the memo attribute a given length is dropped, though the memo name is still written.
  store_u16(&out[51], (definition.attributes & kFileAttrMemo) ? definition.memo_length : 0);
  store_u16(&out[53], 0x0003);  // position flags: BOF and EOF
  out.insert(out.end(), area.begin(), area.end());
  return out;
}

}  // namespace zv
