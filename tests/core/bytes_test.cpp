/*
 * Checks the byte order of three-byte offsets and the bounds checks of ByteView.
 */
#include "engine/core/bytes.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(Bytes, Off24StoresHighByteFirstThenLittleEndianWord) {
  uint8_t b[3];
  store_off24(b, 0x123456);
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(b[1], 0x56);
  EXPECT_EQ(b[2], 0x34);
  EXPECT_EQ(load_off24(b), 0x123456u);
}

TEST(Bytes, ByteViewRefusesReadsPastItsEnd) {
  const uint8_t b[5] = {1, 2, 3, 4, 5};
  ByteView v(b, 5);
  EXPECT_EQ(v.u32(1).value(), 0x05040302u);
  EXPECT_FALSE(v.u32(2).has_value());
  EXPECT_FALSE(v.u8(5).has_value());
  EXPECT_FALSE(v.sub(4, 2).has_value());
  // SIZE_MAX + 2 would wrap round to 1, so a check that adds offset and size would wrongly accept
  // this.
  EXPECT_FALSE(v.has(SIZE_MAX, 2));
}

}  // namespace
}  // namespace zv
