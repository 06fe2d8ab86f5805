/*
 * Checks that little-endian reads advance through a buffer and that, after one read past the end,
 * later reads yield zero or null.
 */
#include "framework/core/ByteReader.h"

#include <gtest/gtest.h>

namespace pmk {
namespace {

TEST(ByteReader, ReadsLittleEndianFields) {
    const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF};
    ByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.U8(), 0x01);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.I8(), -1);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteReader, OverrunFailsStickyAndYieldsZero) {
    const uint8_t bytes[] = {0xAA, 0xBB, 0xCC};
    ByteReader r(bytes, sizeof bytes);
    // Four bytes are asked for and three are left, so the result is 0, not a partial value.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.U8(), 0);  // position went to the end, nothing more to read
    EXPECT_EQ(r.Span(1), nullptr);
    EXPECT_FALSE(r.Seek(4));
}

}  // namespace
}  // namespace pmk
