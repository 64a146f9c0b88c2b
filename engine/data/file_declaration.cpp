/*
 * Turns the raw bytes of a file declaration into a checked FileLayout, and turns that layout back
 * into the descriptor bytes a data file carries. Parsing walks the descriptor area once with a
 * single cursor, through fields, keys, pictures and arrays in that order, and keeps both decoded
 * values and raw bytes. The raw bytes are what the file form is later built from, scrambled with a
 * key that the caller derives from the password beforehand. No state is kept between calls.
 */
#include "engine/data/file_declaration.h"

namespace zv {

namespace {

constexpr uint16_t kScrambleStart = 0x5A3C;

std::string text_at(const uint8_t* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

bool fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

// Byte and Short never come from here, because no descriptor type code stands for them; an unknown
// code gives Other instead of an error.
ValueKind value_kind_of_type_code(uint8_t type_code) {
  switch (type_code) {
    case kFieldLong:
      return ValueKind::Long;
    case kFieldReal:
      return ValueKind::Real;
    case kFieldString:
      return ValueKind::String;
    case kFieldDecimal:
      return ValueKind::Decimal;
    default:
      return ValueKind::Other;
  }
}

// The extra byte per picture is the zero that file_form_descriptors puts after each text. With a
// 200-byte area and 2 pictures, record 1 starts at 85 + 200 + 2 = 287.
uint32_t FileLayout::first_record_offset() const {
  return 85 + descriptor_size + picture_count;
}

std::optional<FileLayout> parse_file_declaration(ByteView decl, std::string* why) {
  FileLayout l;
  auto head = [&]() -> bool {
    if (!decl.has(0, kDeclHeadSize)) return fail(why, "declaration head is short");
    const uint8_t* p = decl.data();
    l.attributes = load_u16(p);
    l.descriptor_size = load_u32(p + 2);
    l.field_count = load_u16(p + 10);
    l.picture_count = load_u16(p + 12);
    l.array_count = load_u16(p + 14);
    l.record_length = load_u16(p + 16);
    l.key_count = p[18];
    l.record_name = text_at(p + 19, 12);
    l.memo_name = text_at(p + 31, 12);
    l.prefix = text_at(p + 43, 3);
    l.further = text_at(p + 46, 3);
    l.memo_word2 = load_u16(p + 49);
    l.memo_length = load_u16(p + 51);
    // Keeps data_length() at 1 or more; a smaller value would wrap round in its unsigned result.
    if (l.record_length <= kRecordPrefixSize) return fail(why, "record length too small");
    // The unchecked dereference of the sub-view after head() relies on this test.
    if (!decl.has(kDeclHeadSize, l.descriptor_size)) return fail(why, "descriptor area is short");
    return true;
  };
  if (!head()) return std::nullopt;
  ByteView area = *decl.sub(kDeclHeadSize, l.descriptor_size);
  size_t at = 0;
  const size_t data_len = l.data_length();
  for (unsigned i = 0; i < l.field_count; ++i) {
    auto v = area.sub(at, kFieldDescriptorSize);
    // The comma operator stores the reason first, then makes nullopt the returned value.
    if (!v) return fail(why, "field descriptors run past the area"), std::nullopt;
    const uint8_t* p = v->data();
    FieldDescriptor f;
    f.type = p[0];
    f.name = text_at(p + 1, 16);
    f.offset = load_u16(p + 17);
    f.length = load_u16(p + 19);
    f.digits = p[21];
    f.decimals = p[22];
    f.array = load_u16(p + 23);
    f.picture = load_u16(p + 25);
    if (size_t(f.offset) + f.length > data_len)
      return fail(why, "field outside the record"), std::nullopt;
    l.fields.push_back(f);
    l.field_bytes.emplace_back(p, p + kFieldDescriptorSize);
    at += kFieldDescriptorSize;
  }
  for (unsigned i = 0; i < l.key_count; ++i) {
    // The fixed part is read first because its component count gives the full size: 2 components
    // make 19 + 12 = 31 bytes.
    auto v = area.sub(at, kKeyDescriptorSize);
    if (!v) return fail(why, "key descriptors run past the area"), std::nullopt;
    const uint8_t* p = v->data();
    KeyDescriptor k;
    unsigned n = p[0];
    k.name = text_at(p + 1, 16);
    k.attributes = p[17];
    k.length = p[18];
    size_t total = kKeyDescriptorSize + n * kKeyComponentSize;
    auto whole = area.sub(at, total);
    if (!whole) return fail(why, "key components run past the area"), std::nullopt;
    unsigned sum = 0;
    for (unsigned c = 0; c < n; ++c) {
      const uint8_t* q = whole->data() + kKeyDescriptorSize + c * kKeyComponentSize;
      KeyComponent kc{q[0], load_u16(q + 1), load_u16(q + 3), q[5]};
      if (size_t(kc.offset) + kc.length > data_len) {
        return fail(why, "key component outside the record"), std::nullopt;
      }
      sum += kc.length;
      k.components.push_back(kc);
    }
    // The sum is wider than the one-byte key length, so components adding up to 300 can't match by
    // wrapping.
    if (n == 0 || sum != k.length)
      return fail(why, "key length differs from its components"), std::nullopt;
    // The longest key accepted is 245 bytes: 499 / 249 is 2, while 246 gives 499 / 250 = 1.
    if (499 / (k.length + 4) < 2) return fail(why, "key too long for its nodes"), std::nullopt;
    l.keys.push_back(k);
    l.key_bytes.emplace_back(whole->data(), whole->data() + total);
    at += total;
  }
  for (unsigned i = 0; i < l.picture_count; ++i) {
    auto n = area.u16(at);
    if (!n || !area.has(at + 2, *n)) return fail(why, "pictures run past the area"), std::nullopt;
    l.pictures.push_back(text_at(area.data() + at + 2, *n));
    at += 2 + *n;
  }
  for (unsigned i = 0; i < l.array_count; ++i) {
    auto dims = area.u16(at + 2);
    if (!dims) return fail(why, "arrays run past the area"), std::nullopt;
    size_t size = 6 + 4 * size_t(*dims);
    auto v = area.sub(at, size);
    if (!v) return fail(why, "arrays run past the area"), std::nullopt;
    l.array_bytes.emplace_back(v->data(), v->data() + size);
    at += size;
  }
  // Leftover bytes are refused too. first_record_offset() counts with descriptor_size while the
  // file form is rebuilt from the parts, so the two must agree.
  if (at != l.descriptor_size)
    return fail(why, "descriptor area size does not match"), std::nullopt;
  if (l.has_memo() && l.memo_length == 0) return fail(why, "memo without a length"), std::nullopt;
  return l;
}

uint16_t scramble_key_of(const std::string& password) {
  uint16_t key = kScrambleStart;
  for (size_t i = 0; i + 1 < password.size(); i += 2) {
    // The sum wraps at 16 bits. "AB" adds 0x4241 to 0x5A3C, giving 0x9C7D, and "ABC" gives the
    // same key.
    key = uint16_t(key + (uint8_t(password[i]) | (uint8_t(password[i + 1]) << 8)));
  }
  return key;
}

void scramble(uint8_t* p, size_t len, uint16_t key) {
  for (size_t i = 0; i + 1 < len; i += 2) {
    p[i] ^= uint8_t(key);
    p[i + 1] ^= uint8_t(key >> 8);
  }
}

std::vector<uint8_t> file_form_descriptors(const FileLayout& l, uint16_t key) {
  std::vector<uint8_t> out;
  bool scr = l.attributes & kFileAttrScrambled;
  // Takes its bytes by value, so scrambling leaves the layout's own copy plain.
  auto put = [&](std::vector<uint8_t> d, bool s) {
    if (s) scramble(d.data(), d.size(), key);
    out.insert(out.end(), d.begin(), d.end());
  };
  for (auto& f : l.field_bytes) put(f, scr);
  for (auto& k : l.key_bytes) {
    // The key descriptor and each of its components are scrambled apart.
    put(std::vector<uint8_t>(k.begin(), k.begin() + kKeyDescriptorSize), scr);
    // A key descriptor has an odd size, 19 bytes, so one run over the whole key would shift the
    // byte pairs of the components and give different bytes.
    for (size_t c = kKeyDescriptorSize; c + kKeyComponentSize <= k.size(); c += kKeyComponentSize) {
      put(std::vector<uint8_t>(k.begin() + c, k.begin() + c + kKeyComponentSize), scr);
    }
  }
  for (auto& pic : l.pictures) {
    // The zero fill supplies the closing byte: a 3-character text is stored with length 4 and
    // takes 6 bytes.
    std::vector<uint8_t> d(2 + pic.size() + 1, 0);
    store_u16(d.data(), uint16_t(pic.size() + 1));
    std::copy(pic.begin(), pic.end(), d.begin() + 2);
    put(std::move(d), scr);
  }
  for (auto& a : l.array_bytes) put(a, false);
  return out;
}

}  // namespace zv
