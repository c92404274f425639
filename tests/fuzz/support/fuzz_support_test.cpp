// The typed reader of the fuzz harnesses: fields are little-endian and read
// in the order of the calls, in every build, and reads past the end give 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/fuzz_support.h"

namespace {

TEST(FuzzReader, FieldsAreLittleEndianAndReadInCallOrder) {
  const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                          0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  evfuzz::Reader in(data, sizeof data);
  EXPECT_EQ(in.U8(), 0x01u);
  EXPECT_EQ(in.U16(), 0x0302u);
  EXPECT_EQ(in.U32(), 0x07060504u);
  EXPECT_EQ(in.U64(), 0x0F0E0D0C0B0A0908ull);
  EXPECT_FALSE(in.Bool());  // 0x10: bit 0 clear
  EXPECT_TRUE(in.Bool());   // 0x11
  EXPECT_EQ(in.Left(), 6u);
}

TEST(FuzzReader, AFieldIsItsLengthThenItsBytesAndTheEndGivesZeros) {
  const uint8_t data[] = {0x03, 0x00, 'a', 'b', 'c', 0x05, 0x00, 'x', 'y'};
  evfuzz::Reader in(data, sizeof data);
  EXPECT_EQ(in.Field(), "abc");
  // A length past the end gives what is left.
  EXPECT_EQ(in.Field(), "xy");
  EXPECT_TRUE(in.Empty());
  EXPECT_EQ(in.U8(), 0u);
  EXPECT_EQ(in.U16(), 0u);
  EXPECT_EQ(in.U32(), 0u);
  EXPECT_EQ(in.U64(), 0u);
  EXPECT_EQ(in.Rest(), "");
}

// A field cut by the end keeps the bytes it got in their places.
TEST(FuzzReader, AWideFieldCutByTheEndKeepsItsLowBytes) {
  const uint8_t data[] = {0xAA, 0xBB, 0xCC};
  evfuzz::Reader in(data, sizeof data);
  EXPECT_EQ(in.U32(), 0x00CCBBAAu);
}

}  // namespace
