// Memory blocks natively: the bounds rule in 64 bits, the colour forms, every
// reader and writer at the edges of a sized block (a failed write raises
// OutOfBoundsException and writes nothing; a read outside raises nothing and
// answers zero, false or an empty text), the string forms, nil and wrapped
// blocks, allocation failure and ownership.
#include "runtime/core/memory/memoryblock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "arrays_raise_recorder.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/memory/memoryrange.h"
#include "tests/support/stringhandles.h"

namespace {

using arraytest::RaisedClasses;
using namespace vx;

// The extreme int32 offsets: kMaxOffset plus any positive width overflows int32.
constexpr int32_t kMaxOffset = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinOffset = std::numeric_limits<int32_t>::min();
// What one refused write must leave in the recorder: exactly one OutOfBoundsException.
const std::vector<std::string> kOneRaise = {"OutOfBoundsException"};

// A string argument, released at the end of the call's full expression
// (writers borrow their string).
class S {
public:
    explicit S(const std::string& t) : h_(NewString(t.data(), int32_t(t.size()))) {}
    ~S() { RuntimeUnlockString(h_); }
    // Copying is deleted so each handle is unlocked exactly once, by the one object that built it.
    S(const S&) = delete;
    S& operator=(const S&) = delete;
    operator StringHandle() const { return h_; }

private:
    StringHandle h_;
};

// Copies the bytes the block holds now, using memoryBlockGetSize for the count, so comparing with
// an earlier copy reveals any write; a block of size 0 gives an empty vector.
std::vector<uint8_t> Bytes(ObjectHandle block) {
    const auto* p = static_cast<const uint8_t*>(memoryBlockGetPtr(block));
    return std::vector<uint8_t>(p, p + memoryBlockGetSize(block));
}

class MemoryBlockTest : public ::testing::Test {
protected:
    // The raise recorder is shared by the whole process, so each test starts with an empty list.
    void SetUp() override { RaisedClasses().clear(); }
    // Turns off the forced heap failure that MakingBlocks switches on, so later tests allocate
    // normally.
    void TearDown() override { SetHeapSystemFailureForTesting(0); }
    // Answers the raises since the last call and clears them, so each expectation sees only the
    // raises of the calls just before it.
    std::vector<std::string> TakeRaises() {
        std::vector<std::string> r = RaisedClasses();
        RaisedClasses().clear();
        return r;
    }
};

// Offset plus width must not pass the size, summed in 64 bits. {4, 3, 2} gives 5 > 4 and does not
// fit. {0x7FFFFFFF, 0x7FFFFFFB, 4} sums to exactly 0x7FFFFFFF and fits. Size 0 accepts any offset,
// but still refuses a negative width.
TEST(MemoryRangeTest, BoundsRuleSumsIn64BitsAndRefusesNegativeWidths) {
    struct Case {
        int32_t size;
        int64_t offset, width;
        bool fits;
    } cases[] = {
        {4, 0, 4, true},
        {4, 1, 4, false},
        {4, 3, 2, false},
        {4, 4, 0, true},  // an empty range at the end
        {4, 5, 0, false},
        {4, -1, 1, false},
        {4, 0, -1, false},
        {4, 2, -8, false},                  // a negative width must not shrink the sum
        {4, kMaxOffset, 4, false},          // wraps negative in 32 bits
        {0x7FFFFFFF, 0x7FFFFFFB, 4, true},  // the last word of the largest block
        {0x7FFFFFFF, 0x7FFFFFFC, 4, false},
        {0, kMinOffset, 8, true},  // unknown extent: any offset
        {0, 0, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fits, RangeFits(c.size, c.offset, c.width)) << c.size << " " << c.offset << " " << c.width;
}

// 16 bits keeps the top five bits of each channel. Red 0xFF becomes 0x1F << 10 = 0x7C00, stored
// low byte first as 00 7C, and reads back as 0xF8. In 32 bits the value is also stored low byte
// first.
TEST(MemoryRangeTest, ColourFormsRoundTripAndDropLowBitsIn16Bits) {
    struct Case {
        int32_t bits, color, readBack;
        std::vector<uint8_t> stored;
    } cases[] = {
        {16, 0x00FF0000, 0x00F80000, {0x00, 0x7C}},
        {16, 0x0000FF00, 0x0000F800, {0xE0, 0x03}},
        {16, 0x000000FF, 0x000000F8, {0x1F, 0x00}},
        {24, 0x00123456, 0x00123456, {0x12, 0x34, 0x56}},
        {32, 0x7F123456, 0x00123456, {0x56, 0x34, 0x12, 0x00}},  // the high byte is not stored
    };
    for (const Case& c : cases) {
        // ColorWidth must give the byte count of each stored form; ASSERT ends this test at the
        // first mismatch.
        ASSERT_EQ(int32_t(c.stored.size()), ColorWidth(c.bits));
        uint8_t at[4] = {};
        StoreColor(at, c.bits, c.color);
        EXPECT_EQ(c.stored, std::vector<uint8_t>(at, at + c.stored.size())) << c.bits;
        EXPECT_EQ(c.readBack, LoadColor(at, c.bits)) << c.bits;
    }
    // Other bit counts have width 0; the block tests further down show such counts write nothing
    // and read 0.
    EXPECT_EQ(0, ColorWidth(8));
    EXPECT_EQ(0, ColorWidth(0));
}

// Counts the bytes before the first zero, looking at no more than the limit: limit 1 answers 1,
// and with -1 the zero at index 2 still ends the count at 2.
TEST(MemoryRangeTest, TerminatedLengthStopsAtTheLimit) {
    const uint8_t text[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(2, TerminatedLength(text, 4));
    EXPECT_EQ(1, TerminatedLength(text, 1));
    EXPECT_EQ(0, TerminatedLength(text + 2, 2));
    EXPECT_EQ(2, TerminatedLength(text, -1));
}

// One fixed-width member: a writer of a recognisable value and a reader that
// tells whether it reads that value back.
struct Member {
    const char* name;
    int32_t width;
    std::function<void(ObjectHandle, int32_t)> write;
    std::function<bool(ObjectHandle, int32_t)> readsBack;
};

// The pointer width of the build running the test, which is the width the Ptr member covers.
const int32_t kPtrWidth = int32_t(sizeof(void*));

std::vector<Member> FixedWidthMembers() {
    return {
        {"Long", 4, [](ObjectHandle b, int32_t o) { memorySetLong(b, o, -2); },
         [](ObjectHandle b, int32_t o) { return memoryGetLong(b, o) == -2; }},
        {"Ptr", kPtrWidth, [](ObjectHandle b, int32_t o) { memorySetPtr(b, o, b); },
         [](ObjectHandle b, int32_t o) {
             ObjectHandle p = memoryGetPtr(b, o);
             const bool same = p && memoryBlockGetPtr(p) == memoryBlockGetPtr(b) && memoryBlockGetSize(p) == 0;
             RuntimeUnlockObject(p);
             return same;
         }},
        {"Short", 2, [](ObjectHandle b, int32_t o) { memorySetShort(b, o, 0x1FFFE); },
         [](ObjectHandle b, int32_t o) { return memoryGetShort(b, o) == -2 && memoryGetUShort(b, o) == 0xFFFE; }},
        {"Byte", 1, [](ObjectHandle b, int32_t o) { memorySetByte(b, o, 0x1FE); },
         [](ObjectHandle b, int32_t o) { return memoryGetByte(b, o) == 0xFE; }},
        {"BooleanValue", 1, [](ObjectHandle b, int32_t o) { memorySetBoolean(b, o, 7); },
         [](ObjectHandle b, int32_t o) { return memoryGetBoolean(b, o) == 1 && memoryGetByte(b, o) == 1; }},
        {"SingleValue", 4, [](ObjectHandle b, int32_t o) { memorySetSingle(b, o, 0.1); },
         [](ObjectHandle b, int32_t o) { return memoryGetSingle(b, o) == double(0.1f); }},
        {"DoubleValue", 8, [](ObjectHandle b, int32_t o) { memorySetDouble(b, o, -0.1); },
         [](ObjectHandle b, int32_t o) { return memoryGetDouble(b, o) == -0.1; }},
        {"ColorValue 16", 2, [](ObjectHandle b, int32_t o) { memorySetColor(b, o, 16, 0x00FF0000); },
         [](ObjectHandle b, int32_t o) { return memoryGetColor(b, o, 16) == 0x00F80000; }},
        {"ColorValue 24", 3, [](ObjectHandle b, int32_t o) { memorySetColor(b, o, 24, 0x00123456); },
         [](ObjectHandle b, int32_t o) { return memoryGetColor(b, o, 24) == 0x00123456; }},
        {"ColorValue 32", 4, [](ObjectHandle b, int32_t o) { memorySetColor(b, o, 32, 0x00123456); },
         [](ObjectHandle b, int32_t o) { return memoryGetColor(b, o, 32) == 0x00123456; }},
        {"PString", 3, [](ObjectHandle b, int32_t o) { memorySetPString(b, o, S("ab")); },
         [](ObjectHandle b, int32_t o) { return Take(memoryGetPString(b, o)) == "ab"; }},
        {"CString", 3, [](ObjectHandle b, int32_t o) { memorySetCString(b, o, S("ab")); },
         [](ObjectHandle b, int32_t o) { return Take(memoryGetCString(b, o)) == "ab"; }},
        {"StringValue", 5, [](ObjectHandle b, int32_t o) { memorySetString(b, o, 5, S("abcdefg")); },
         [](ObjectHandle b, int32_t o) { return Take(memoryGetString(b, o, 5)) == "abcde"; }},
    };
}

// Each bad write must raise exactly once and change no byte. The read at that offset must raise
// nothing and must not find the value.
TEST_F(MemoryBlockTest, EveryMemberWorksUpToTheLastOffsetAndWritesRaiseBeyond) {
    constexpr int32_t kSize = 16;
    for (const Member& m : FixedWidthMembers()) {
        SCOPED_TRACE(m.name);
        ObjectHandle block = newMemoryBlock(kSize);
        for (int32_t offset : {0, kSize - m.width}) {
            m.write(block, offset);
            EXPECT_TRUE(TakeRaises().empty()) << offset;
            EXPECT_TRUE(m.readsBack(block, offset)) << offset;
            EXPECT_TRUE(TakeRaises().empty()) << offset;
        }
        // Taken after the good writes, so the refused writes are compared with the block's current
        // contents.
        const std::vector<uint8_t> before = Bytes(block);
        for (int32_t offset : {kSize - m.width + 1, kSize, -1, kMaxOffset - 1, kMaxOffset, kMinOffset}) {
            m.write(block, offset);
            EXPECT_EQ(kOneRaise, TakeRaises()) << "write at " << offset;
            EXPECT_EQ(before, Bytes(block)) << "write at " << offset;
            EXPECT_FALSE(m.readsBack(block, offset)) << "read at " << offset;
            EXPECT_TRUE(TakeRaises().empty()) << "read at " << offset;
        }
        RuntimeUnlockObject(block);
    }
}

// Reads make no bounds test for the program: outside a block of known size
// they answer the empty value and raise nothing.
TEST_F(MemoryBlockTest, ReadsOutsideTheBlockAnswerTheEmptyValueWithoutARaise) {
    ObjectHandle block = newMemoryBlock(4);
    memorySetLong(block, 0, -1);
    // 1 + 4 = 5 passes the 4-byte block, so the answer is 0 even though the bytes hold -1.
    EXPECT_EQ(0, memoryGetLong(block, 1));
    EXPECT_EQ(0, memoryGetUShort(block, 3));
    // A double needs 8 bytes and the block has 4.
    EXPECT_EQ(0.0, memoryGetDouble(block, 0));
    EXPECT_EQ(nullptr, memoryGetPtr(block, 4));
    EXPECT_EQ(nullptr, memoryGetString(block, 2, 3));
    EXPECT_EQ(0, memoryGetBoolean(block, -1));
    EXPECT_EQ(nullptr, memoryGetCString(block, 4));
    EXPECT_EQ(0, memoryGetColor(block, 2, 24));
    EXPECT_TRUE(TakeRaises().empty());
    RuntimeUnlockObject(block);
}

TEST_F(MemoryBlockTest, StringForms) {
    ObjectHandle block = newMemoryBlock(8);
    memorySetString(block, 0, 5, S("ab"));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 0, 0, 0, 0, 0, 0}), Bytes(block));
    // Length 0 writes nothing and raises nothing; a length-0 read at the end answers nil.
    memorySetString(block, 0, 0, S("xyz"));  // nothing to write
    EXPECT_EQ(nullptr, memoryGetString(block, 8, 0));
    EXPECT_TRUE(TakeRaises().empty());

    // Negative lengths are refused, whatever the offset (a read quietly).
    memorySetString(block, 4, -2, S("xyz"));
    EXPECT_EQ(nullptr, memoryGetString(block, 2, -2));
    // The single raise comes from the write with length -2; the read with length -2 answers nil
    // and adds none.
    EXPECT_EQ(kOneRaise, TakeRaises());

    // A CString without a terminator reads up to the block's end.
    memorySetString(block, 0, 8, S("12345678"));
    // Bytes 4 to 7 are "5678" with no zero after them, so the read stops at the block's end.
    EXPECT_EQ("5678", Take(memoryGetCString(block, 4)));
    memorySetCString(block, 5, S("xyz"));  // needs 4 bytes, 3 left
    EXPECT_EQ(kOneRaise, TakeRaises());
    memorySetCString(block, 6, nullptr);  // nil: the terminator only
    // The terminator written at offset 6 ends the text after "123456".
    EXPECT_EQ("123456", Take(memoryGetCString(block, 0)));

    // A PString's length byte must not claim bytes past the end.
    memorySetByte(block, 6, 5);
    // A length byte of 5 at offset 6 claims bytes 7 to 11 of an 8-byte block, so the read answers
    // nil without raising.
    EXPECT_EQ(nullptr, memoryGetPString(block, 6));
    EXPECT_TRUE(TakeRaises().empty());
    // A nil PString stores only a length byte of 0, and a length-0 PString reads back as nil.
    memorySetPString(block, 0, nullptr);
    EXPECT_EQ(0, memoryGetByte(block, 0));
    EXPECT_EQ(nullptr, memoryGetPString(block, 0));
    EXPECT_TRUE(TakeRaises().empty());
    RuntimeUnlockObject(block);
}

// 260 characters are cut to a count byte of 255 followed by 255 bytes, and offset 256 stays zero.
TEST_F(MemoryBlockTest, LongPStringIsCutTo255Bytes) {
    ObjectHandle block = newMemoryBlock(300);
    memorySetPString(block, 0, S(std::string(260, 'x')));
    EXPECT_EQ(255, memoryGetByte(block, 0));
    EXPECT_EQ(std::string(255, 'x'), Take(memoryGetPString(block, 0)));
    EXPECT_EQ(0, memoryGetByte(block, 256));
    EXPECT_TRUE(TakeRaises().empty());
    RuntimeUnlockObject(block);
}

TEST_F(MemoryBlockTest, OtherColourBitCountsReadZeroAndWriteNothing) {
    ObjectHandle block = newMemoryBlock(4);
    // 8 bits has no colour width, so the block stays all zeros.
    memorySetColor(block, 0, 8, 0x00FFFFFF);
    EXPECT_EQ(std::vector<uint8_t>(4, 0), Bytes(block));
    memorySetLong(block, 0, -1);
    EXPECT_EQ(0, memoryGetColor(block, 0, 15));
    // With width 0, offset 100 is never tested against the 4-byte block: the read answers 0 and
    // raises nothing.
    EXPECT_EQ(0, memoryGetColor(block, 100, 12));  // no width, no range to test
    EXPECT_TRUE(TakeRaises().empty());
    RuntimeUnlockObject(block);
}

// Nil has no bytes and size 0. Every member's write must do nothing and its read must fail, all
// without a raise.
TEST_F(MemoryBlockTest, NilBlocksReadZeroAndTakeNoWrite) {
    EXPECT_EQ(nullptr, memoryBlockGetPtr(nullptr));
    EXPECT_EQ(0, memoryBlockGetSize(nullptr));
    for (const Member& m : FixedWidthMembers()) {
        m.write(nullptr, 0);
        EXPECT_FALSE(m.readsBack(nullptr, 0)) << m.name;
    }
    EXPECT_EQ(0, memoryGetLong(nullptr, 0));
    EXPECT_EQ(nullptr, memoryGetCString(nullptr, 0));
    // An instance made by class has no bytes: it acts as nil.
    ObjectHandle empty = CreateInstance(MemoryBlockClass());
    for (const Member& m : FixedWidthMembers()) {
        m.write(empty, 0);
        EXPECT_FALSE(m.readsBack(empty, 0)) << m.name;
    }
    RuntimeUnlockObject(empty);
    EXPECT_TRUE(TakeRaises().empty());
}

TEST_F(MemoryBlockTest, MakingBlocks) {
    // Sizes 0 and -5, and wrapping address 0, all answer nil.
    EXPECT_EQ(nullptr, newMemoryBlock(0));
    EXPECT_EQ(nullptr, newMemoryBlock(-5));
    EXPECT_EQ(nullptr, PtrToMemoryBlock(nullptr));

    ObjectHandle block = newMemoryBlock(5000);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(5000, memoryBlockGetSize(block));
    EXPECT_EQ(std::vector<uint8_t>(5000, 0), Bytes(block));
    // The new object's class is the one MemoryBlockClass answers.
    EXPECT_EQ(MemoryBlockClass(), block->cls);
    RuntimeUnlockObject(block);

    // With the heap set to fail, allocation answers nil; TearDown switches the failure off again.
    SetHeapSystemFailureForTesting(1);
    EXPECT_EQ(nullptr, newMemoryBlock(5000));
}

TEST_F(MemoryBlockTest, WrappedBlocksAcceptAnyOffsetAndFreeNothing) {
    std::vector<uint8_t> memory(64, 0);
    ObjectHandle wrapped = PtrToMemoryBlock(memory.data() + 32);
    ASSERT_NE(nullptr, wrapped);
    EXPECT_EQ(0, memoryBlockGetSize(wrapped));
    EXPECT_EQ(memory.data() + 32, memoryBlockGetPtr(wrapped));
    // Offset 28 writes memory[60..63] and offset -32 writes memory[0..3]; size 0 lets every offset
    // through.
    memorySetLong(wrapped, 28, 0x01020304);
    memorySetLong(wrapped, -32, 0x05060708);
    memorySetCString(wrapped, 8, S("hi"));
    EXPECT_TRUE(TakeRaises().empty());
    EXPECT_EQ(0x01020304, memoryGetLong(wrapped, 28));
    EXPECT_EQ(0x05060708, memoryGetLong(wrapped, -32));
    EXPECT_EQ("hi", Take(memoryGetCString(wrapped, 8)));
    // Negative widths stay refused on a wrapped block too.
    EXPECT_EQ(nullptr, memoryGetString(wrapped, 0, -1));
    memorySetString(wrapped, 0, -1, S("x"));
    EXPECT_EQ(kOneRaise, TakeRaises());
    RuntimeUnlockObject(wrapped);
    // memory[60] holds 0x04, the low byte of 0x01020304, after the wrapper is released.
    EXPECT_EQ(0x04, memory[60]);  // still ours, untouched by the release
}

TEST_F(MemoryBlockTest, OwnedBytesGoBackWithTheObject) {
    // Called before the heap is measured, so any bytes it allocates are counted in before rather
    // than in the block's difference.
    MemoryBlockClass();
    const uint32_t before = RuntimeHeapBytesInUse();
    ObjectHandle owned = newMemoryBlock(100);  // small enough for the counted size classes
    ASSERT_NE(nullptr, owned);
    EXPECT_LT(before, RuntimeHeapBytesInUse());
    RuntimeLockObject(owned);
    RuntimeUnlockObject(owned);
    // One lock and one unlock leave the creation reference, so the bytes are still in use.
    EXPECT_LT(before, RuntimeHeapBytesInUse()) << "freed while referenced";
    RuntimeUnlockObject(owned);
    // The last unlock must return exactly the bytes the block took.
    EXPECT_EQ(before, RuntimeHeapBytesInUse());
}

}  // namespace
