// The description streams' integer and string encoding.
#include "runtime/core/image/streamcodec.h"

#include <gtest/gtest.h>

#include <climits>

namespace vx::stream {
namespace {

struct IntCase {
    int32_t value;
    std::vector<uint8_t> bytes;
};

// The expected bytes show the layout: the first byte holds a continuation flag 0x80, a sign flag
// 0x40 and the low six magnitude bits, and each later byte adds seven more bits. For example, 651
// is 11 + 10*64, so it is written as 0x80|11 = 0x8B and then 0x0A.
TEST(StreamCodec, IntegersEncodeAndDecode) {
    const IntCase cases[] = {
        {0, {0x00}},
        {63, {0x3F}},
        {-1, {0x41}},
        {64, {0x80, 0x01}},
        {-64, {0xC0, 0x01}},
        {651, {0x8B, 0x0A}},
        {INT_MAX, {0xBF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {-INT_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {INT_MIN, {0x80, 0x80, 0x80, 0x80, 0x10}},
    };
    for (const IntCase& c : cases) {
        std::vector<uint8_t> out;
        AppendInt(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
        // AtEnd after a single ReadInt shows that decoding used exactly the expected bytes, with
        // none left over.
        StreamReader r(c.bytes.data(), c.bytes.size());
        int32_t back = 0;
        ASSERT_TRUE(r.ReadInt(&back)) << c.value;
        EXPECT_EQ(back, c.value);
        EXPECT_TRUE(r.AtEnd());
    }
}

// 0xC0 sets the sign flag on magnitude 2^31. Negating that magnitude would overflow int32_t, so
// the test expects INT_MIN, the same result as the unsigned form in the table above.
TEST(StreamCodec, MagnitudeOf2Pow31IsNeverNegated) {
    const uint8_t withSign[] = {0xC0, 0x80, 0x80, 0x80, 0x10};
    StreamReader r(withSign, sizeof withSign);
    int32_t v = 0;
    ASSERT_TRUE(r.ReadInt(&v));
    EXPECT_EQ(v, INT_MIN);
}

TEST(StreamCodec, DamagedStreamsFailWithoutReadingPastTheEnd) {
    // Each case must fail in ReadString and leave the reader at its end. In the six-byte case,
    // five bytes already carry 6 + 4*7 = 34 bits, more than a 31-bit magnitude needs.
    const std::vector<std::vector<uint8_t>> damaged = {
        {},                                    // nothing
        {0x80},                                // continuation missing
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x01},  // six bytes
        {0x05, 'a', 'b'},                      // string shorter than its length
    };
    for (const auto& bytes : damaged) {
        StreamReader r(bytes.data(), bytes.size());
        std::string s;
        EXPECT_FALSE(r.ReadString(&s));
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(StreamCodec, StringsWithLengthZeroOrLessAreEmpty) {
    // 0x41 is length -1. Like length 0, it yields an empty string that replaces the earlier "x".
    // The final length 2 matches what AppendString writes.
    const uint8_t bytes[] = {0x00, 0x41, 0x02, 'h', 'i'};
    StreamReader r(bytes, sizeof bytes);
    std::string s = "x";
    ASSERT_TRUE(r.ReadString(&s));
    EXPECT_EQ(s, "");
    ASSERT_TRUE(r.ReadString(&s));
    EXPECT_EQ(s, "");
    ASSERT_TRUE(r.ReadString(&s));
    EXPECT_EQ(s, "hi");
    std::vector<uint8_t> out;
    AppendString(out, "hi");
    EXPECT_EQ(out, (std::vector<uint8_t>{0x02, 'h', 'i'}));
}

}  // namespace
}  // namespace vx::stream
