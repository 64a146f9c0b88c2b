/*
 * Turns a record's fields into one byte string whose unsigned byte order is the order of the
 * values, so entries can be compared with no knowledge of types. The builder and the null test
 * walk the components in the same order and pick each kind the same way. The null test looks for
 * encoded zeros, so it has to change along with the builder's encodings.
 */
#include "engine/data/key_value.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zv {

std::vector<uint8_t> build_key_value(const KeyDescriptor& key, const std::vector<ValueKind>& kinds,
                                     std::span<const uint8_t> record) {
  std::vector<uint8_t> out;
  build_key_value(key, kinds, record, out);
  return out;
}

void build_key_value(const KeyDescriptor& key, const std::vector<ValueKind>& kinds,
                     std::span<const uint8_t> record, std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(key.length);
  for (size_t c = 0; c < key.components.size(); ++c) {
    const KeyComponent& kc = key.components[c];
    // A kinds list shorter than the components is accepted: the rest take their kind from the type
    // code.
    ValueKind kind = c < kinds.size() ? kinds[c] : value_kind_of_type_code(kc.type);
    const size_t n = kc.length;
    // A component is at most 255 bytes: built on the stack.
    std::array<uint8_t, 256> buf;
    std::span<uint8_t> v(buf.data(), n);
    std::fill(v.begin(), v.end(), uint8_t(' '));
    // A component that runs past the record's end keeps its blanks and is still encoded by its
    // kind: a missing 2-byte Short becomes A0 20.
    if (size_t(kc.offset) + n <= record.size()) std::memcpy(v.data(), record.data() + kc.offset, n);
    auto big_endian = [&](size_t width) {
      // Stored little-endian; reversed so the most significant byte leads.
      if (n != width) return;
      for (size_t i = 0; i < width / 2; ++i) std::swap(v[i], v[width - 1 - i]);
    };
    switch (kind) {
      case ValueKind::Short:
        big_endian(2);
        // The flip puts negatives first: -1 is stored FF FF and becomes 7F FF, while 1 is stored
        // 01 00 and becomes 80 01.
        if (n == 2) v[0] ^= 0x80;
        break;
      case ValueKind::Long:
        big_endian(4);
        if (n == 4) v[0] ^= 0x80;
        break;
      case ValueKind::Real:
        big_endian(8);
        if (n == 8) {
          // Among negatives a larger magnitude has larger bytes, so the complement reverses their
          // order: -2.0 starts 3F FF and -1.0 starts 40 0F, both below the positives, whose top
          // bit gets set.
          if (v[0] & 0x80) {
            for (auto& b : v) b = uint8_t(~b);
          } else {
            v[0] |= 0x80;
          }
        }
        break;
      case ValueKind::Decimal:
        if (n > 0) {
          if (v[0] & 0x80) {
            for (auto& b : v) b = uint8_t(~b);
          } else {
            v[0] |= 0x80;
          }
        }
        break;
      case ValueKind::String:
        if (key.attributes & kKeyAttrUpperCase) {
          for (auto& b : v)
            if (b >= 'a' && b <= 'z') b = uint8_t(b - 32);
        }
        break;
      case ValueKind::Byte:
      case ValueKind::Other:
        break;
    }
    out.insert(out.end(), v.begin(), v.end());
  }
}

bool is_null_key_value(const KeyDescriptor& key, const std::vector<ValueKind>& kinds,
                       std::span<const uint8_t> value) {
  size_t at = 0;
  for (size_t c = 0; c < key.components.size(); ++c) {
    const KeyComponent& kc = key.components[c];
    ValueKind kind = c < kinds.size() ? kinds[c] : value_kind_of_type_code(kc.type);
    const size_t n = kc.length;
    // A value that ends before its components do counts as not null.
    if (at + n > value.size()) return false;
    const uint8_t* v = value.data() + at;
    at += n;
    bool null = true;
    switch (kind) {
      case ValueKind::Short:
      case ValueKind::Long:
        // Zero encodes as 0x80 followed by zeros.
        for (size_t i = 0; i < n; ++i) null = null && v[i] == (i == 0 ? 0x80 : 0);
        break;
      case ValueKind::Real:
        // +0.0 encodes as 0x80 then zeros; -0.0 complemented as 0x7F then 0xFF.
        {
          bool plus = true, minus = true;
          for (size_t i = 0; i < n; ++i) {
            plus = plus && v[i] == (i == 0 ? 0x80 : 0);
            minus = minus && v[i] == (i == 0 ? 0x7F : 0xFF);
          }
          null = plus || minus;
        }
        break;
      case ValueKind::Decimal:
        for (size_t i = 0; i < n; ++i) null = null && v[i] == (i == 0 ? 0x80 : 0);
        break;
      case ValueKind::Byte:
        for (size_t i = 0; i < n; ++i) null = null && v[i] == 0;
        break;
      case ValueKind::String:
      case ValueKind::Other:
        for (size_t i = 0; i < n; ++i) null = null && v[i] == ' ';
        break;
    }
    if (!null) return false;
  }
  return true;
}

// memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1. Both buffers must
// hold at least len bytes.
int compare_key_values(const uint8_t* a, const uint8_t* b, size_t len) {
  int r = std::memcmp(a, b, len);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace zv
