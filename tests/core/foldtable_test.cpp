// The fixed fold table used for names and the comparisons built on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "runtime/core/text/foldtable.h"

namespace {

// Every one of the 256 bytes is checked: a-z fold to A-Z, each listed byte folds to its partner,
// and every other byte folds to itself. No partner is itself listed, so the table maps one way
// only.
TEST(FoldTable, MapsAsciiLettersAndTheThirtyPairsOnly) {
    const std::map<int, int> pairs = {
        {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81}, {0x8D, 0x82}, {0x8E, 0x83},
        {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA}, {0x93, 0xED}, {0x94, 0xEB}, {0x95, 0xEC}, {0x96, 0x84},
        {0x97, 0xEE}, {0x98, 0xF1}, {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD}, {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3},
        {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE}, {0xD8, 0xD9}, {0xF5, 0x49},
    };
    for (int c = 0; c < 256; ++c) {
        int expected = c;
        if (c >= 'a' && c <= 'z') expected = c - 'a' + 'A';
        auto pair = pairs.find(c);
        if (pair != pairs.end()) expected = pair->second;
        EXPECT_EQ(vx::FoldByte(uint8_t(c)), expected) << "byte " << c;
    }
}

TEST(FoldTable, ComparesFoldedBytesUnsignedThenLengths) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Window", "WINDOW", 0}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"", "", 0},       {"", "a", -1},
        {"\x87", "\xE7", 0},     {"\xF5", "i", 0},  {"\x80", "a", 1}, {"abd", "ABC", 1}, {"\x8F", "\xC9", 1},
    };
    for (const Case& c : cases) {
        const int32_t na = int32_t(std::char_traits<char>::length(c.a));
        const int32_t nb = int32_t(std::char_traits<char>::length(c.b));
        const int result = vx::FoldCompare(c.a, na, c.b, nb);
        // Only the sign is compared, and FoldEqual must agree with a zero sign in each case.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(vx::FoldEqual(c.a, na, c.b, nb), c.sign == 0) << c.a << " / " << c.b;
    }
}

}  // namespace
