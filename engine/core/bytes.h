// Little-endian loads and stores and a bounded reader.
//
// Every multi-byte number in the files, declaration tables and in-memory
// byte structures of the engine is little-endian.  All code that takes bytes
// apart goes through these helpers; decoders of file contents use ByteView,
// which never reads outside its bounds and reports a short read instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace zv {

inline uint16_t load_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t load_i16(const uint8_t* p) { return int16_t(load_u16(p)); }
inline uint32_t load_u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t load_i32(const uint8_t* p) { return int32_t(load_u32(p)); }
inline double load_f64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
// 24-bit offset as stored in declaration entries: one byte with bits 16-23,
// then a little-endian word with bits 0-15.
inline uint32_t load_off24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | load_u16(p + 1); }

inline void store_u16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void store_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void store_i32(uint8_t* p, int32_t v) { store_u32(p, uint32_t(v)); }
inline void store_f64(uint8_t* p, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void store_off24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 16);
  store_u16(p + 1, uint16_t(v));
}

// A bounded, read-only view of bytes.  Every accessor checks its range; a
// read outside the view yields std::nullopt (or false), never a stray load.
class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteView(std::span<const uint8_t> s) : data_(s.data()), size_(s.size()) {}

  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  bool has(size_t offset, size_t width) const {
    return offset <= size_ && width <= size_ - offset;
  }
  std::optional<uint8_t> u8(size_t off) const {
    if (!has(off, 1)) return std::nullopt;
    return data_[off];
  }
  std::optional<uint16_t> u16(size_t off) const {
    if (!has(off, 2)) return std::nullopt;
    return load_u16(data_ + off);
  }
  std::optional<uint32_t> u32(size_t off) const {
    if (!has(off, 4)) return std::nullopt;
    return load_u32(data_ + off);
  }
  std::optional<int32_t> i32(size_t off) const {
    if (!has(off, 4)) return std::nullopt;
    return load_i32(data_ + off);
  }
  std::optional<double> f64(size_t off) const {
    if (!has(off, 8)) return std::nullopt;
    return load_f64(data_ + off);
  }
  std::optional<uint32_t> off24(size_t off) const {
    if (!has(off, 3)) return std::nullopt;
    return load_off24(data_ + off);
  }
  // A sub-view; empty optional when it does not fit.
  std::optional<ByteView> sub(size_t off, size_t width) const {
    if (!has(off, width)) return std::nullopt;
    return ByteView(data_ + off, width);
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zv
