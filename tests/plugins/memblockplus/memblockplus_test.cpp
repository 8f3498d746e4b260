// The memory block plug-in's logic over views of test buffers. Sized views
// sit inside a larger guarded buffer, so a test sees any byte written
// outside the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plugins/memblockplus/blockaccess.h"
#include "plugins/memblockplus/blocksearch.h"
#include "plugins/memblockplus/blocktransfer.h"
#include "plugins/memblockplus/int64text.h"

namespace {

using namespace memblockplus;

// Extremes of int32_t, used below as offsets and counts whose sum with a width or a count would
// overflow 32 bits if the code under test added them in int32_t.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
// The byte every guard position holds; GuardsIntact compares each one against it, so any stray
// write next to a view shows up as a changed guard.
constexpr uint8_t kGuard = 0xA5;
// Guard bytes on each side of a block: the view starts 16 bytes into the vector and 16 more follow
// its last byte.
constexpr int32_t kGuardBytes = 16;

// A block of `size` bytes 0, 1, 2, ... between guard bytes.
class GuardedBlock {
public:
    // The vector holds size + 32 bytes, all set to kGuard first, and then the interior gets 0, 1,
    // 2, ... truncated to uint8_t; for size 4 that is 16 guards, 0 1 2 3, then 16 guards.
    explicit GuardedBlock(int32_t size) : bytes_(size_t(size + 2 * kGuardBytes), kGuard), size_(size) {
        for (int32_t i = 0; i < size; ++i) bytes_[size_t(kGuardBytes + i)] = uint8_t(i);
    }
    // The view's pointer skips the front guard and carries the real size, so bounds checks in the
    // code under test see exactly the interior.
    BlockView View() { return {bytes_.data() + kGuardBytes, size_}; }
    // Wrapped: the same bytes with an unknown size.
    BlockView Wrapped() { return {bytes_.data() + kGuardBytes, 0}; }
    // Copies only the interior, so comparing two Contents ignores the guards; GuardsIntact checks
    // those separately.
    std::vector<uint8_t> Contents() const {
        return std::vector<uint8_t>(bytes_.begin() + kGuardBytes, bytes_.begin() + kGuardBytes + size_);
    }
    // Copies at most size_ bytes: a longer text is cut, and a shorter one leaves the rest of the
    // 0, 1, 2, ... pattern in place.
    void Fill(const std::string& text) { std::memcpy(View().data, text.data(), std::min(text.size(), size_t(size_))); }
    // Each pass checks one front guard at i and its mirror after the interior at kGuardBytes +
    // size_ + i.
    bool GuardsIntact() const {
        for (int32_t i = 0; i < kGuardBytes; ++i)
            if (bytes_[size_t(i)] != kGuard || bytes_[size_t(kGuardBytes + size_ + i)] != kGuard) return false;
        return true;
    }

private:
    // Front guard, interior, back guard, in that order.
    std::vector<uint8_t> bytes_;
    // Interior length; only the interior is exposed through View and Contents.
    int32_t size_;
};

// The default BlockView; the tests expect every call on it to be refused, even Fits(0, 0) and a
// zero-byte compare.
const BlockView kNil;

// offset and n are int64_t so cases such as kMax + 4 stay exact in the table; a sized view needs 0
// <= offset, 0 <= n and offset + n <= 8, so {8, 0} fits and {1, 8} needs 9 bytes and fails, while
// a wrapped view accepts any non-negative pair.
TEST(BlockViewTest, BoundsRule) {
    uint8_t bytes[8] = {};
    const BlockView sized{bytes, 8}, wrapped{bytes, 0};
    struct Case {
        BlockView b;
        int64_t offset, n;
        bool fits;
    } cases[] = {
        {sized, 0, 8, true},     {sized, 8, 0, true},     {sized, 1, 8, false},    {sized, -1, 1, false},
        {sized, 0, -1, false},   {sized, kMax, 4, false}, {sized, 4, kMax, false}, {wrapped, 1 << 30, 8, true},
        {wrapped, -1, 1, false}, {wrapped, 0, -1, false}, {kNil, 0, 0, false},
    };
    // Streams offset and n so a failing case can be told apart from the others.
    for (const Case& c : cases) EXPECT_EQ(c.fits, c.b.Fits(c.offset, c.n)) << c.offset << " " << c.n;
}

// One past the end (offset 10 of 10) still has an address, and 11 does not.
TEST(BlockAccessTest, AddressAllowsOnePastTheEnd) {
    GuardedBlock g(10);
    EXPECT_EQ(g.View().data, Address(g.View(), 0));
    EXPECT_EQ(g.View().data + 10, Address(g.View(), 10));
    EXPECT_EQ(nullptr, Address(g.View(), 11));
    EXPECT_EQ(nullptr, Address(g.View(), -1));
    EXPECT_EQ(g.View().data + 5000, Address(g.Wrapped(), 5000));  // not dereferenced
    EXPECT_EQ(nullptr, Address(kNil, 0));
}

// A refused write must leave the block as it was and a refused read must answer false, for every
// member and every offset listed.
TEST(BlockAccessTest, TypedMembersAtTheEdges) {
    // Each member at the last offset that fits, the first that does not,
    // negative and far offsets, on a sized and a wrapped block.
    struct Member {
        // Passed to SCOPED_TRACE so a failure names the member.
        const char* name;
        // Bytes the member occupies; kSize - width is the last offset where it fits.
        int32_t width;
        // Captureless lambdas convert to these plain function pointers.
        void (*write)(BlockView, int32_t);
        // For Bool, GetBool is checked before b.data[o] is read, and && short-circuits, so the raw
        // byte is read only at offsets the accessor accepted.
        bool (*readsBack)(BlockView, int32_t);
    } members[] = {
        {"DoubleValue", 8, [](BlockView b, int32_t o) { SetDouble(b, o, -2.5); },
         [](BlockView b, int32_t o) { return GetDouble(b, o) == -2.5; }},
        {"Bool", 1, [](BlockView b, int32_t o) { SetBool(b, o, true); },
         [](BlockView b, int32_t o) { return GetBool(b, o) && b.data[o] == 1; }},
        {"OSType", 4, [](BlockView b, int32_t o) { SetOSType(b, o, "TEXTx", 5); },
         [](BlockView b, int32_t o) { return GetOSType(b, o) == "TEXT"; }},
        {"ULong", 4, [](BlockView b, int32_t o) { SetULong(b, o, 4000000000.0); },
         [](BlockView b, int32_t o) { return GetULong(b, o) == 4000000000.0; }},
        {"Int64Str", 8, [](BlockView b, int32_t o) { SetInt64Str(b, o, "-9000000000", 11); },
         [](BlockView b, int32_t o) { return GetInt64Str(b, o) == "-9000000000"; }},
    };
    // 12 bytes: a Double fits at 0..4 and a Bool at 0..11.
    constexpr int32_t kSize = 12;
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        GuardedBlock g(kSize);
        // The last offset that fits: a Double at 4 covers bytes 4 to 11.
        m.write(g.View(), kSize - m.width);
        EXPECT_TRUE(m.readsBack(g.View(), kSize - m.width));
        // The write at 0 may overlap the one at the end; only its own read-back is checked.
        m.write(g.View(), 0);
        EXPECT_TRUE(m.readsBack(g.View(), 0));
        // Snapshot after the legitimate writes; none of the refused writes below may change it.
        const std::vector<uint8_t> before = g.Contents();
        // For a Double these are 5 (would end at 13), 12, -1, and kMax and kMin, which wrap if
        // offset and width are added in int32_t.
        for (int32_t offset : {kSize - m.width + 1, kSize, -1, kMax, kMin}) {
            m.write(g.View(), offset);
            EXPECT_FALSE(m.readsBack(g.View(), offset)) << offset;
        }
        // A nil view refuses both the write and the read.
        m.write(kNil, 0);
        EXPECT_FALSE(m.readsBack(kNil, 0));
        EXPECT_EQ(before, g.Contents());
        EXPECT_TRUE(g.GuardsIntact());

        // A wrapped block passes every offset >= 0.
        GuardedBlock w(64);
        m.write(w.Wrapped(), 40);
        EXPECT_TRUE(m.readsBack(w.Wrapped(), 40));
        // Offset -1 on the wrapped view would land on the last front guard byte, so GuardsIntact
        // fails if it is accepted.
        m.write(w.Wrapped(), -1);
        EXPECT_TRUE(w.GuardsIntact());
    }
}

// Every read here is past the end of a 4-byte block: a Double needs 8, an OSType or ULong at 1
// needs bytes 1 to 4, an Int64Str needs 8.
TEST(BlockAccessTest, FailedReadsAnswerTheEmptyValue) {
    GuardedBlock g(4);
    EXPECT_EQ(0.0, GetDouble(g.View(), 0));
    EXPECT_FALSE(GetBool(g.View(), 4));
    EXPECT_EQ("", GetOSType(g.View(), 1));
    EXPECT_EQ(0.0, GetULong(g.View(), 1));
    EXPECT_EQ("", GetInt64Str(g.View(), 0));
}

// Two bytes of text are padded with two zero bytes, and the read answers all four, zeros included,
// as a string of length 4.
TEST(BlockAccessTest, OSTypeIsFilledWithZeroBytes) {
    GuardedBlock g(4);
    SetOSType(g.View(), 0, "ab", 2);
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 0, 0}), g.Contents());
    EXPECT_EQ(std::string("ab\0\0", 4), GetOSType(g.View(), 0));
}

// The read is clamped to the block's end, so {4, kMax} yields the 6 bytes after offset 4 without
// overflow; an offset at or past the end, or a negative offset or count, yields an empty string.
TEST(BlockAccessTest, GetStringIsCutAtTheEnd) {
    GuardedBlock g(10);
    g.Fill("0123456789");
    struct Case {
        int32_t offset, numBytes;
        std::string text;
    } cases[] = {
        {2, 100, "23456789"}, {0, 0, ""}, {10, 5, ""}, {11, 1, ""}, {-1, 2, ""}, {3, -1, ""}, {4, kMax, "456789"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, GetString(g.View(), c.offset, c.numBytes)) << c.offset;
    EXPECT_EQ("2345", GetString(g.Wrapped(), 2, 4));
    EXPECT_EQ("", GetString(kNil, 0, 4));
}

// SetString takes text, length and offset; SwapBytes reverses count bytes from offset, so (1, 4)
// turns 1234 into 4321 and (4, kMax) is cut to the 3 bytes 456.
TEST(BlockAccessTest, SetStringAndSwapBytesAreCutAtTheEnd) {
    struct Case {
        const char* name;
        void (*apply)(BlockView);
        std::string after;
    } cases[] = {
        {"set inside", [](BlockView b) { SetString(b, "xy", 2, 1); }, "0xy3456"},
        {"set cut", [](BlockView b) { SetString(b, "xyz", 3, 5); }, "01234xy"},
        {"set at the end", [](BlockView b) { SetString(b, "xy", 2, 7); }, "0123456"},
        {"set empty", [](BlockView b) { SetString(b, "", 0, 0); }, "0123456"},
        {"set negative", [](BlockView b) { SetString(b, "xy", 2, -1); }, "0123456"},
        {"swap four", [](BlockView b) { SwapBytes(b, 1, 4); }, "0432156"},
        {"swap cut", [](BlockView b) { SwapBytes(b, 4, kMax); }, "0123654"},
        {"swap none", [](BlockView b) { SwapBytes(b, 0, 0); }, "0123456"},
        {"swap at the end", [](BlockView b) { SwapBytes(b, 7, 2); }, "0123456"},
        {"swap negative", [](BlockView b) { SwapBytes(b, 2, -3); }, "0123456"},
    };
    // Each case gets a fresh block so the results do not carry over.
    for (const Case& c : cases) {
        GuardedBlock g(7);
        g.Fill("0123456");
        c.apply(g.View());
        const std::vector<uint8_t> bytes = g.Contents();
        EXPECT_EQ(c.after, std::string(bytes.begin(), bytes.end())) << c.name;
        EXPECT_TRUE(g.GuardsIntact()) << c.name;
    }
}

// The table matches truncating toward zero, clamping to the int64_t range and keeping the low 32
// bits: -1.5 becomes -1, or 0xFFFFFFFF, and 2^63 and +inf clamp to INT64_MAX, whose low word is
// 0xFFFFFFFF.
TEST(BlockAccessTest, ULongStoresTheLow32BitsOfTheTruncatedValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        uint32_t bits;
    } cases[] = {
        {4294967295.9, 0xFFFFFFFFu},
        {-1.5, 0xFFFFFFFFu},
        {4294967296.0, 0},
        {0.9, 0},
        {nan, 0},
        {inf, 0xFFFFFFFFu},
        {-inf, 0},
        {1e300, 0xFFFFFFFFu},
        {-1e300, 0},
        {9223372036854775808.0, 0xFFFFFFFFu},
        {-9223372036854775808.0, 0},
    };
    for (const Case& c : cases) {
        // Checks the pure conversion and then what SetULong actually stores.
        EXPECT_EQ(c.bits, ULongBits(c.value)) << c.value;
        uint8_t bytes[4];
        SetULong({bytes, 4}, 0, c.value);
        uint32_t stored;
        // memcpy reads the four bytes in host byte order, so the stored word must equal ULongBits
        // in that order.
        std::memcpy(&stored, bytes, 4);
        EXPECT_EQ(c.bits, stored) << c.value;
    }
}

// A round trip over both int64_t extremes, where INT64_MIN has no positive counterpart, with the
// text compared against std::to_string.
TEST(Int64TextTest, FormatsAndParsesTheWholeRange) {
    for (int64_t v : {int64_t(0), int64_t(-1), int64_t(42), int64_t(-9000000000), INT64_MAX, INT64_MIN}) {
        const std::string text = FormatInt64(v);
        EXPECT_EQ(std::to_string(v), text);
        // A non-zero start value, so a parse that succeeds without writing would show.
        int64_t back = 7;
        EXPECT_TRUE(ParseInt64(text.data(), int32_t(text.size()), &back)) << text;
        EXPECT_EQ(v, back);
    }
}

// Leading whitespace and a sign are accepted, and the scan stops at the first non-digit ("12abc"
// gives 12); no digit at all, a space after the sign or a value outside int64_t fails.
TEST(Int64TextTest, ParsingAcceptsWhatADecimalScanDoes) {
    struct Case {
        std::string text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"  \t+17", true, 17},
        {"-0", true, 0},
        {"12abc", true, 12},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"abc", false, 0},
        {"- 5", false, 0},
    };
    for (const Case& c : cases) {
        // 99 must survive every failed parse: a failure writes nothing to the out value.
        int64_t value = 99;
        EXPECT_EQ(c.ok, ParseInt64(c.text.data(), int32_t(c.text.size()), &value)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 99, value) << c.text;
    }
}

// "x1" fails to parse and leaves the 0 to 7 pattern; -1 is eight 0xFF bytes in either byte order,
// so the expected contents need no assumption about layout.
TEST(BlockAccessTest, FailedInt64StrParseWritesNothing) {
    GuardedBlock g(8);
    SetInt64Str(g.View(), 0, "x1", 2);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}), g.Contents());
    SetInt64Str(g.View(), 0, "-1", 2);
    EXPECT_EQ(std::vector<uint8_t>(8, 0xFF), g.Contents());
    EXPECT_EQ("-1", GetInt64Str(g.View(), 0));
}

// Every call must answer false and leave both blocks equal to freshly made ones, their guards
// intact, and the outside array untouched; p points at outside, so a refused copy to an address
// must not write through it.
TEST(BlockTransferTest, CopiesWithHostileArgumentsTouchNothing) {
    GuardedBlock a(16), b(8);
    uint8_t outside[4] = {9, 9, 9, 9};
    struct Case {
        const char* name;
        bool (*copy)(BlockView, BlockView, uint8_t*);
    } refused[] = {
        {"negative count", [](BlockView s, BlockView d, uint8_t*) { return CopyBytes(s, 0, -1, d, 0); }},
        {"past the source", [](BlockView s, BlockView d, uint8_t*) { return CopyBytes(s, 10, 7, s, 0); }},
        {"past the destination", [](BlockView s, BlockView d, uint8_t*) { return CopyBytes(s, 0, 9, d, 0); }},
        {"negative source", [](BlockView s, BlockView d, uint8_t*) { return CopyBytes(s, -4, 4, d, 0); }},
        {"negative destination", [](BlockView s, BlockView d, uint8_t*) { return CopyBytes(s, 0, 4, d, -4); }},
        {"32-bit wrap", [](BlockView s, BlockView d, uint8_t*) { return CopyBytes(s, kMax, 2, d, 0); }},
        {"nil source", [](BlockView, BlockView d, uint8_t*) { return CopyBytes(kNil, 0, 1, d, 0); }},
        {"nil destination", [](BlockView s, BlockView, uint8_t*) { return CopyBytes(s, 0, 1, kNil, 0); }},
        {"to a null address", [](BlockView s, BlockView, uint8_t*) { return CopyBytesToAddress(s, 0, 4, nullptr); }},
        {"to an address, past the block",
         [](BlockView s, BlockView, uint8_t* p) { return CopyBytesToAddress(s, 14, 4, p); }},
        {"to an address, negative count",
         [](BlockView s, BlockView, uint8_t* p) { return CopyBytesToAddress(s, 0, -4, p); }},
        {"from a null address",
         [](BlockView, BlockView d, uint8_t*) { return CopyBytesFromAddress(nullptr, 4, d, 0); }},
        {"from an address, past the block",
         [](BlockView, BlockView d, uint8_t* p) { return CopyBytesFromAddress(p, 4, d, 6); }},
        {"from an address, nil block",
         [](BlockView, BlockView, uint8_t* p) { return CopyBytesFromAddress(p, 4, kNil, 0); }},
        {"to a null handle",
         [](BlockView s, BlockView, uint8_t*) { return CopyBytesToAddress(s, 0, 4, HandleTarget(0)); }},
    };
    // Comparing with a new GuardedBlock of the same size checks the whole original 0, 1, 2, ...
    // pattern.
    for (const Case& c : refused) {
        EXPECT_FALSE(c.copy(a.View(), b.View(), outside)) << c.name;
        EXPECT_EQ(GuardedBlock(16).Contents(), a.Contents()) << c.name;
        EXPECT_EQ(GuardedBlock(8).Contents(), b.Contents()) << c.name;
        EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact()) << c.name;
        EXPECT_EQ(9, outside[0]) << c.name;
    }
}

// Overlapping copies behave like memmove: copying 012345 to offset 2 gives 0101234589, not a
// smeared repeat of the first bytes.
TEST(BlockTransferTest, CopiesWithinAndBetweenBlocks) {
    struct Case {
        const char* name;
        int32_t srcOfs, numBytes, destOfs;
        std::string after;
    } within[] = {
        {"upward overlap", 0, 6, 2, "0101234589"},       {"downward overlap", 2, 6, 0, "2345676789"},
        {"to the last byte", 0, 1, 9, "0123456780"},     {"the whole block onto itself", 0, 10, 0, "0123456789"},
        {"nothing at the end", 10, 0, 10, "0123456789"},
    };
    for (const Case& c : within) {
        GuardedBlock g(10);
        g.Fill("0123456789");
        EXPECT_TRUE(CopyBytes(g.View(), c.srcOfs, c.numBytes, g.View(), c.destOfs)) << c.name;
        const std::vector<uint8_t> bytes = g.Contents();
        EXPECT_EQ(c.after, std::string(bytes.begin(), bytes.end())) << c.name;
        EXPECT_TRUE(g.GuardsIntact()) << c.name;
    }

    // b keeps its constructor byte 0 at offset 0, since only bytes 1 to 3 are copied.
    GuardedBlock a(4), b(4);
    a.Fill("abcd");
    EXPECT_TRUE(CopyBytes(a.View(), 1, 3, b.View(), 1));
    EXPECT_EQ((std::vector<uint8_t>{0, 'b', 'c', 'd'}), b.Contents());

    // Addresses and handles: the block side is checked, the address is the caller's.
    uint8_t buffer[4] = {};
    uint8_t* handle = buffer;
    // HandleTarget takes the address of a pointer to the buffer, so the bytes land in buffer
    // through that pointer.
    EXPECT_TRUE(CopyBytesToAddress(a.View(), 0, 4, HandleTarget(reinterpret_cast<uintptr_t>(&handle))));
    EXPECT_EQ(0, std::memcmp(buffer, "abcd", 4));
    // Into the wrapped view of b at offset 2; the view has no size, so only the offset is checked.
    EXPECT_TRUE(CopyBytesFromAddress(reinterpret_cast<const uint8_t*>("xy"), 2, b.Wrapped(), 2));
    EXPECT_EQ((std::vector<uint8_t>{0, 'b', 'x', 'y'}), b.Contents());
}

// BytesEqual answers true when the ranges differ or the arguments are refused, and false only when
// the compared bytes match or there are none to compare.
TEST(BlockTransferTest, BytesEqualAnswersTrueForADifference) {
    GuardedBlock a(8), b(8);
    a.Fill("abcdefgh");
    b.Fill("abcdXfgh");
    struct Case {
        int32_t srcOfs, numBytes;
        BlockView dest;
        int32_t destOfs;
        bool answer;
    } cases[] = {
        {0, 4, b.View(), 0, false},                              // identical
        {0, 8, b.View(), 0, true},                               // one byte differs
        {4, 1, b.View(), 4, true},  {0, 0, b.View(), 0, false},  // nothing compared
        {5, 3, b.View(), 5, false}, {0, 9, b.View(), 0, true},   // refused: past both ends
        {0, 4, b.View(), 6, true},                               // refused: past the destination
        {0, -1, b.View(), 0, true}, {-1, 2, b.View(), 0, true}, {0, 4, kNil, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, BytesEqual(a.View(), c.srcOfs, c.numBytes, c.dest, c.destOfs))
            << c.srcOfs << " " << c.numBytes << " " << c.destOfs;
    // A nil source is refused even with zero bytes, so the answer is true.
    EXPECT_TRUE(BytesEqual(kNil, 0, 0, b.View(), 0));
    // A negative byte difference still counts as a difference.
    GuardedBlock hi(1), lo(1);
    hi.Fill("\x80");
    // lo keeps its byte 0 and hi holds 0x80; compared as signed chars the difference would be
    // negative, and it must still count as a difference.
    EXPECT_TRUE(BytesEqual(lo.View(), 0, 1, hi.View(), 0));
}

// FindString answers the match offset from the block's start, -1 when there is no match and -2 for
// refused arguments; a maxBytes of 0 searches to the end, so {0, 7} stops before the Z at offset
// 7.
TEST(BlockSearchTest, FindString) {
    GuardedBlock g(12);
    g.Fill("abcdeXYZabXY");
    struct Case {
        int32_t srcOfs, maxBytes;
        std::string target;
        int32_t found;
    } cases[] = {
        {0, 0, "XYZ", 5},                      // the whole block
        {3, 0, "XYZ", 5},                      // an offset from the block's start
        {6, 0, "XY", 10},  {0, 0, "xyz", -1},  // case matters
        {0, 7, "XYZ", -1},                     // the match would end past maxBytes
        {0, 8, "XYZ", 5},  {10, 0, "XY", 10},  // the last two bytes
        {11, 0, "XY", -1}, {0, 0, "abcdeXYZabXY", 0}, {0, 0, "abcdeXYZabXYZ", -1},
        {12, 0, "XY", -2}, {-1, 0, "XY", -2},         {0, -4, "XY", -2},
        {0, 0, "", -2},    {4, kMax, "XY", 5},  // a far end stops at the block's
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, FindString(g.View(), c.srcOfs, c.maxBytes, c.target.data(), int32_t(c.target.size())))
            << c.srcOfs << " " << c.maxBytes << " " << c.target;

    // A wrapped block is searched over [srcOfs, srcOfs + maxBytes) only.
    EXPECT_EQ(5, FindString(g.Wrapped(), 0, 8, "XYZ", 3));
    EXPECT_EQ(-1, FindString(g.Wrapped(), 0, 7, "XYZ", 3));
    EXPECT_EQ(-2, FindString(g.Wrapped(), 0, 0, "XYZ", 3));
    EXPECT_EQ(-2, FindString(kNil, 0, 4, "XY", 2));
}

// The pattern is targLen bytes of the target from targOfs, where a targLen of 0 means up to the
// target's end; so {2, 0} searches for XYZ- and finds none, while an empty pattern at offset 6 is
// refused.
TEST(BlockSearchTest, FindBytesTakesItsPatternFromTheTarget) {
    GuardedBlock g(12), t(6);
    g.Fill("abcdeXYZabXY");
    t.Fill("--XYZ-");
    struct Case {
        int32_t srcOfs, maxBytes;
        BlockView target;
        int32_t targOfs, targLen, found;
    } cases[] = {
        {0, 0, t.View(), 2, 3, 5},     {0, 0, t.View(), 2, 2, 5},    {6, 0, t.View(), 2, 2, 10},
        {0, 0, t.View(), 2, 0, -1},                                   // targLen 0: "XYZ-"
        {0, 0, t.View(), 5, 0, -1},                                   // "-"
        {0, 0, t.View(), 6, 0, -2},                                   // at the target's end
        {0, 0, t.View(), 4, 3, -2},                                   // past the target's end
        {0, 0, t.View(), -1, 2, -2},                                  // negative offset
        {0, 0, t.View(), 1, kMax, -2}, {0, 0, t.Wrapped(), 2, 3, 5},  // a wrapped target needs a length
        {0, 0, t.Wrapped(), 2, 0, -2}, {0, 0, kNil, 0, 1, -2},       {12, 0, t.View(), 2, 3, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, FindBytes(g.View(), c.srcOfs, c.maxBytes, c.target, c.targOfs, c.targLen))
            << c.srcOfs << " " << c.targOfs << " " << c.targLen;
    GuardedBlock rest(4);
    rest.Fill("ZabX");
    // The whole 4-byte block ZabX, matched across the XYZ and ab runs at offset 7.
    EXPECT_EQ(7, FindBytes(g.View(), 0, 0, rest.View(), 0, 0));
    EXPECT_TRUE(g.GuardsIntact() && t.GuardsIntact());
}

TEST(BlockSearchTest, AgreesWithTheLibrarySearchOnRandomInput) {
    // Short patterns go by their first byte, longer ones by a skip table:
    // both against std::search over the window the arguments select.
    std::mt19937 random(7);
    // A fixed seed makes all 3000 rounds repeat exactly; small alphabets of 2 to 4 letters make
    // partial matches frequent.
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 2 + int(random() % 3);
        const int32_t size = 1 + int32_t(random() % 64);
        GuardedBlock g(size);
        std::string hay(size_t(size), 'a');
        for (char& c : hay) c = char('a' + random() % unsigned(alphabet));
        g.Fill(hay);
        std::string pattern(1 + random() % 8, 'a');
        for (char& c : pattern) c = char('a' + random() % unsigned(alphabet));
        const int32_t srcOfs = int32_t(random() % unsigned(size));
        // maxBytes runs from 0 to size inclusive, where 0 stands for the rest of the block.
        const int32_t maxBytes = int32_t(random() % unsigned(size + 1));
        // The window the code should search: srcOfs 6, maxBytes 8, size 10 gives min(10, 14) = 10.
        const size_t end = std::min(size_t(size), size_t(srcOfs) + size_t(maxBytes == 0 ? size : maxBytes));
        const auto at = std::search(hay.begin() + srcOfs, hay.begin() + end, pattern.begin(), pattern.end());
        // std::search answers the window's end when there is no match, and that maps to -1.
        const int32_t expected = at == hay.begin() + end ? -1 : int32_t(at - hay.begin());
        // ASSERT stops at the first mismatch, so the streamed hay, pattern and arguments are those
        // of the failing round.
        ASSERT_EQ(expected, FindString(g.View(), srcOfs, maxBytes, pattern.data(), int32_t(pattern.size())))
            << hay << " " << pattern << " " << srcOfs << " " << maxBytes;
    }
}

// A wrapped view of a 32-byte block: offset 16 holds the constructor's byte 16, so the three bytes
// read are 0x10 0x11 0x12.
TEST(BlockAccessTest, SizeZeroBlockMadeFromAnAddressPassesEveryNonNegativeOffset) {
    GuardedBlock g(32);
    const BlockView w = g.Wrapped();
    EXPECT_EQ(w.data + 31, Address(w, 31));
    SetBool(w, 20, true);
    EXPECT_TRUE(GetBool(w, 20));
    EXPECT_EQ(std::string("\x10\x11\x12", 3), GetString(w, 16, 3));
    EXPECT_EQ(nullptr, Address(w, -1));
    EXPECT_EQ("", GetString(w, -1, 3));
}

// The version constant must equal this exact value, so changing kPluginVersion fails here.
TEST(PluginTest, Version) { EXPECT_EQ(67584, kPluginVersion); }

}  // namespace
