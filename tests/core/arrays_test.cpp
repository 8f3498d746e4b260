/*
 * Tests the runtime's array routines: bounds, lazy storage growth, element kinds, direct and
 * multi-dimensional access, append, insert and remove, redimensioning, sorts, fast boolean arrays,
 * and the reference counts held by string and object elements. The fixture clears the raise
 * recorder and installs a presenter that records assertion messages. On teardown it checks that
 * the heap is back at its starting size, so each test must dispose every array and unlock every
 * string or object it made. A bad index shows up as one OutOfBoundsException in the recorder, and
 * a misuse by compiled code shows up as an assertion message. Multi-dimensional access is a walk:
 * a Start call with the first index, an Add call per middle index, then a Read or Write with the
 * last index.
 */
#include "runtime/core/objects/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "arrays_raise_recorder.h"
#include "runtime/core/base/assertion.h"
#include "runtime/core/text/charclass.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/objects/objects.h"
#include "runtime/core/text/string.h"
#include "runtime/core/text/stringtext.h"
#include "runtime/core/text/textlocale.h"
#include "tests/support/stringhandles.h"

namespace {

using arraytest::RaisedClasses;

// The class name that each out-of-bounds access must leave in the recorder.
const std::string kOutOfBounds = "OutOfBoundsException";

std::vector<std::string> g_assertions;
// Keeps every assertion message instead of presenting it, so tests can count the messages and
// search their text.
bool RecordAssertion(const char* message) {
    g_assertions.push_back(message);
    return true;
}

class ArraysTest : public ::testing::Test {
protected:
    void SetUp() override {
        RaisedClasses().clear();
        g_assertions.clear();
        // TearDown restores the previous presenter, so later tests are not left with this one.
        previous_ = vx::SetAssertionPresenter(RecordAssertion);
        // TearDown compares against this baseline, so an array left undisposed or a string left
        // locked fails the test that leaked it.
        heapStart_ = vx::RuntimeHeapBytesInUse();
    }
    void TearDown() override {
        vx::SetAssertionPresenter(previous_);
        EXPECT_EQ(heapStart_, vx::RuntimeHeapBytesInUse()) << "array storage leaked";
    }
    // One raise of OutOfBoundsException since the last call.
    void ExpectOneRaise() {
        // Exactly one entry must be present; clearing it lets the next check count from zero.
        EXPECT_EQ(std::vector<std::string>{kOutOfBounds}, RaisedClasses());
        RaisedClasses().clear();
    }
    void ExpectNoRaise() { EXPECT_TRUE(RaisedClasses().empty()); }

    vx::AssertionPresenter previous_ = nullptr;
    uint32_t heapStart_ = 0;
};

// Each upper bound adds one dimension with lower bound 0; for example, {4, 0, 7} gives three
// dimensions with uppers 4, 0 and 7. A successful add returns the same handle.
ArrayHandle NewArray(std::initializer_list<int32_t> uppers) {
    ArrayHandle a = RuntimeCreateArray();
    for (int32_t upper : uppers) EXPECT_EQ(a, RuntimeArrayCreateAddIndex(a, 0, upper));
    return a;
}

std::vector<int32_t> IntContents(ArrayHandle a) {
    std::vector<int32_t> out;
    // Reads every index from 0 to the upper bound, including unwritten ones, which read as 0. It
    // is used only on one-dimensional arrays.
    for (int32_t i = 0; i <= RuntimeUBound(a); ++i) out.push_back(RuntimeDirectReadIntArray(a, i));
    return out;
}

// n elements, zero except the given positions.
std::vector<int32_t> Sparse(size_t n, std::initializer_list<std::pair<size_t, int32_t>> set) {
    // For example, Sparse(5, {{1, 9}}) gives {0, 9, 0, 0, 0}.
    std::vector<int32_t> out(n);
    for (const auto& element : set) out[element.first] = element.second;
    return out;
}

// Reads element i of a string array as text, dropping the reference the read
// hands out.
std::string ReadText(ArrayHandle a, int32_t i) { return Take(RuntimeDirectReadStringArray(a, i)); }

TEST_F(ArraysTest, BoundsPerDimensionAndDimensionCount) {
    ArrayHandle a = NewArray({4, 0, 7});
    EXPECT_EQ(4, RuntimeUBound(a));
    // Dimension -1 asks for the number of dimensions; real dimensions are counted from 1.
    EXPECT_EQ(3, RuntimeUBound2Param(a, -1));
    EXPECT_EQ(0, RuntimeUBound2Param(a, 2));
    EXPECT_EQ(7, RuntimeUBound2Param(a, 3));
    ExpectNoRaise();
    // None of these is a dimension of a three-dimensional array, so each call returns -1 and
    // raises once.
    for (int32_t dimension : {0, 4, -2}) {
        EXPECT_EQ(-1, RuntimeUBound2Param(a, dimension)) << dimension;
        ExpectOneRaise();
    }
    RuntimeDisposeIntArray(a);

    // A lower bound shifts the stored upper bound; the language's lower bound
    // is always 0.
    ArrayHandle shifted = RuntimeArrayCreateAddIndex(RuntimeCreateArray(), 3, 10);
    // Lower bound 3 with upper 10 is stored as upper 10 - 3 = 7.
    EXPECT_EQ(7, RuntimeUBound(shifted));
    RuntimeDisposeIntArray(shifted);

    // No dimension yet: dimension 1 does not exist.
    ArrayHandle bare = RuntimeCreateArray();
    EXPECT_EQ(0, RuntimeUBound2Param(bare, -1));
    // RuntimeUBound asks about dimension 1, which a bare array lacks, so it returns -1 and raises;
    // the count query above raised nothing.
    EXPECT_EQ(-1, RuntimeUBound(bare));
    ExpectOneRaise();
    RuntimeDisposeIntArray(bare);
}

TEST_F(ArraysTest, NullArrayAndMisuseAreAssertions) {
    // A null array is an assertion rather than a raise; the message is checked only for fixed
    // fragments of its text.
    EXPECT_EQ(nullptr, RuntimeArrayCreateAddIndex(nullptr, 0, 3));
    ASSERT_EQ(1u, g_assertions.size());
    EXPECT_NE(std::string::npos, g_assertions[0].find("Failed Assertion: 4"));
    EXPECT_NE(std::string::npos, g_assertions[0].find("commonruntime : 222"));

    g_assertions.clear();
    RuntimeDirectWriteStringArray(nullptr, 0, nullptr);
    EXPECT_EQ(0, RuntimeDirectReadIntArray(nullptr, 0));
    // One assertion for each of the two null calls; the null read returns 0.
    ASSERT_EQ(2u, g_assertions.size());
    EXPECT_NE(std::string::npos, g_assertions[0].find("commonruntime : 1126"));
    RuntimeDisposeIntArray(nullptr);  // nothing to dispose, nothing to report
    EXPECT_EQ(2u, g_assertions.size());

    // Dimensions cannot be added once elements exist, nor beyond 20.
    g_assertions.clear();
    ArrayHandle a = NewArray({3});
    RuntimeDirectWriteIntArray(a, 0, 1);
    // Adding a dimension after an element was written asserts and leaves the count at one
    // dimension.
    RuntimeArrayCreateAddIndex(a, 0, 5);
    EXPECT_EQ(1, RuntimeUBound2Param(a, -1));
    RuntimeDisposeIntArray(a);
    ArrayHandle deep = RuntimeCreateArray();
    // The last of these adds asserts, so the count stops at kArrayMaxDimensions; together with the
    // add above that makes two assertions.
    for (int i = 0; i < kArrayMaxDimensions + 1; ++i) RuntimeArrayCreateAddIndex(deep, 0, 1);
    EXPECT_EQ(kArrayMaxDimensions, RuntimeUBound2Param(deep, -1));
    EXPECT_EQ(2u, g_assertions.size());
    RuntimeDisposeIntArray(deep);
    ExpectNoRaise();
}

TEST_F(ArraysTest, StorageGrowsLazilyBySixteenCappedByTheBound) {
    // Upper 100001 means 100002 elements, and none of them has storage yet.
    ArrayHandle a = NewArray({100001});
    EXPECT_EQ(nullptr, a->top.storage);
    EXPECT_EQ(0, RuntimeDirectReadIntArray(a, 100001));
    EXPECT_EQ(nullptr, a->top.storage) << "a read must not allocate";

    RuntimeDirectWriteIntArray(a, 5, 55);
    // Writing index 5 makes 5 + 16 = 21 elements present, and int elements take 4 bytes each.
    EXPECT_EQ(21, a->top.count);
    EXPECT_EQ(4, a->top.elementSize);
    // Index 20 is below the count of 21, so the storage does not grow.
    RuntimeDirectWriteIntArray(a, 20, 2020);  // within the present elements
    EXPECT_EQ(21, a->top.count);
    RuntimeDirectWriteIntArray(a, 99995, 7);
    // 99995 + 16 = 100011 is capped at the bound plus one, 100002.
    EXPECT_EQ(100002, a->top.count);

    EXPECT_EQ(55, RuntimeDirectReadIntArray(a, 5));
    EXPECT_EQ(2020, RuntimeDirectReadIntArray(a, 20));
    EXPECT_EQ(0, RuntimeDirectReadIntArray(a, 21)) << "growth is zero-filled";
    EXPECT_EQ(7, RuntimeDirectReadIntArray(a, 99995));
    ExpectNoRaise();
    RuntimeDisposeIntArray(a);
}

TEST_F(ArraysTest, ElementKindsRoundTrip) {
    ArrayHandle ints = NewArray({9});
    ArrayHandle singles = NewArray({9});
    ArrayHandle doubles = NewArray({9});
    const struct {
        int32_t index;
        int32_t i;
        double d;
    } cases[] = {{0, INT32_MIN, -1e300}, {3, -1, 0.1}, {9, INT32_MAX, 1.0 / 3.0}};
    for (const auto& c : cases) {
        RuntimeDirectWriteIntArray(ints, c.index, c.i);
        RuntimeDirectWriteSingleArray(singles, c.index, c.d);
        RuntimeDirectWriteDoubleArray(doubles, c.index, c.d);
    }
    for (const auto& c : cases) {
        EXPECT_EQ(c.i, RuntimeDirectReadIntArray(ints, c.index));
        // Singles keep single precision only (and -1e300 overflows it).
        EXPECT_EQ(double(float(c.d)), RuntimeDirectReadSingleArray(singles, c.index));
        EXPECT_EQ(c.d, RuntimeDirectReadDoubleArray(doubles, c.index));
    }
    EXPECT_EQ(8, doubles->top.elementSize);
    // Index 1 lies between written elements, and the zero-filled growth makes it read as 0.0.
    EXPECT_EQ(0.0, RuntimeDirectReadDoubleArray(doubles, 1));
    ExpectNoRaise();
    RuntimeDisposeIntArray(ints);
    RuntimeDisposeIntArray(singles);
    RuntimeDisposeIntArray(doubles);
}

TEST_F(ArraysTest, OutOfBoundsIndicesRaiseAndChangeNothing) {
    ArrayHandle ints = NewArray({4});
    ArrayHandle doubles = NewArray({4});
    ArrayHandle strings = NewArray({4});
    RuntimeDirectWriteIntArray(ints, 1, 11);
    // -1 is below 0 and 5 is the bound plus one; the int extremes check indices far out of range.
    for (int32_t index : {-1, 5, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(0, RuntimeDirectReadIntArray(ints, index));
        ExpectOneRaise();
        RuntimeDirectWriteIntArray(ints, index, 9);
        ExpectOneRaise();
        EXPECT_EQ(0.0, RuntimeDirectReadDoubleArray(doubles, index));
        ExpectOneRaise();
        RuntimeDirectWriteDoubleArray(doubles, index, 9.0);
        ExpectOneRaise();
        // An out-of-range string read yields the null handle, which is the empty string.
        EXPECT_EQ(nullptr, RuntimeDirectReadStringArray(strings, index));
        ExpectOneRaise();
        RuntimeDirectWriteStringArray(strings, index, nullptr);
        ExpectOneRaise();
    }
    // Only the single valid write remains; none of the failed writes stored anything.
    EXPECT_EQ((std::vector<int32_t>{0, 11, 0, 0, 0}), IntContents(ints));
    // The failed writes did not allocate storage either.
    EXPECT_EQ(nullptr, doubles->top.storage);
    EXPECT_EQ(nullptr, strings->top.storage);
    RuntimeDisposeIntArray(ints);
    RuntimeDisposeIntArray(doubles);
    RuntimeDisposeStringArray(strings);
}

TEST_F(ArraysTest, DirectAccessNeedsOneDimension) {
    // Direct access to an array of several dimensions would treat the vectors
    // of the next dimension as elements.
    ArrayHandle a = NewArray({3, 3});
    RuntimeArrayStartWriteAccess(a, 1);
    // This walk stores 5 at [1][1].
    RuntimeWriteIntArray(a, 1, 5);
    // Direct access on a two-dimensional array raises and stores nothing; the walk read below
    // still finds 5.
    RuntimeDirectWriteIntArray(a, 1, 99);
    ExpectOneRaise();
    EXPECT_EQ(0, RuntimeDirectReadIntArray(a, 1));
    ExpectOneRaise();
    RuntimeDirectWriteStringArray(a, 0, nullptr);
    ExpectOneRaise();
    // Append also needs a single dimension.
    RuntimeIntArrayAppend(a, 1);
    ExpectOneRaise();
    RuntimeArrayStartReadAccess(a, 1);
    EXPECT_EQ(5, RuntimeReadIntArray(a, 1));
    RuntimeDisposeIntArray(a);
}

TEST_F(ArraysTest, StringElementsHoldOneReferenceEach) {
    ArrayHandle a = NewArray({3});
    StringHandle first = NewText("first");
    StringHandle second = NewText("second");
    RuntimeDirectWriteStringArray(a, 0, first);
    RuntimeDirectWriteStringArray(a, 1, first);
    // One reference is the test's own and one is held by each of the two elements.
    EXPECT_EQ(3, first->refCount);

    StringHandle read = RuntimeDirectReadStringArray(a, 0);
    EXPECT_EQ(first, read);
    // RuntimeUnlockString returns the reference this read handed out.
    EXPECT_EQ(4, first->refCount) << "a read hands out a reference";
    RuntimeUnlockString(read);

    RuntimeDirectWriteStringArray(a, 1, second);
    // Replacing element 1 leaves first with the test's reference and element 0's; second gains the
    // one element 1 now holds.
    EXPECT_EQ(2, first->refCount) << "replacing releases the old element";
    EXPECT_EQ(2, second->refCount);
    RuntimeDirectWriteStringArray(a, 1, second);  // storing an element over itself
    // The element holds one reference no matter how often the same string is stored there.
    EXPECT_EQ(2, second->refCount);
    EXPECT_EQ("second", ReadText(a, 1));
    EXPECT_EQ(nullptr, RuntimeDirectReadStringArray(a, 3)) << "never written: the empty string";

    RuntimeDisposeStringArray(a);
    // Disposing releases each element's reference, leaving only the test's own.
    EXPECT_EQ(1, first->refCount);
    EXPECT_EQ(1, second->refCount);
    RuntimeUnlockString(first);
    RuntimeUnlockString(second);
}

TEST_F(ArraysTest, MultiDimensionalWalk) {
    ArrayHandle a = NewArray({2, 3, 4});
    // The cells include both corners, (0,0,0) and (2,3,4); each index may equal its dimension's
    // upper bound.
    const struct { int32_t i, j, k, value; } cells[] = {{0, 0, 0, 1}, {2, 3, 4, 234}, {1, 2, 0, 120}, {2, 0, 4, 204}};
    for (const auto& c : cells) {
        RuntimeArrayStartWriteAccess(a, c.i);
        RuntimeArrayAddWriteIndex(a, c.j);
        RuntimeWriteIntArray(a, c.k, c.value);
    }
    for (const auto& c : cells) {
        RuntimeArrayStartReadAccess(a, c.i);
        RuntimeArrayAddReadIndex(a, c.j);
        EXPECT_EQ(c.value, RuntimeReadIntArray(a, c.k));
    }
    // Writes make exactly index + 1 elements present at each level.
    EXPECT_EQ(3, a->top.count);
    // Cells never written read as 0, also under vectors that do not exist.
    RuntimeArrayStartReadAccess(a, 1);
    // Row 1 was written only at second index 2, so index 3 has no vector, yet the read still
    // yields 0 and raises nothing.
    RuntimeArrayAddReadIndex(a, 3);
    EXPECT_EQ(0, RuntimeReadIntArray(a, 4));
    ExpectNoRaise();
    EXPECT_TRUE(g_assertions.empty());
    RuntimeDisposeIntArray(a);
}

TEST_F(ArraysTest, MultiDimensionalOutOfBoundsAndWrongIndexCount) {
    ArrayHandle a = NewArray({1, 1});
    RuntimeArrayStartWriteAccess(a, 1);
    RuntimeWriteIntArray(a, 1, 11);

    // A bad index at any step raises; the rest of the walk yields the empty
    // value and stores nothing.
    RuntimeArrayStartReadAccess(a, 2);
    ExpectOneRaise();
    EXPECT_EQ(0, RuntimeReadIntArray(a, 1));
    ExpectNoRaise();
    RuntimeArrayStartWriteAccess(a, 1);
    // Last index -1 raises and stores nothing.
    RuntimeWriteIntArray(a, -1, 5);
    ExpectOneRaise();
    RuntimeArrayStartWriteAccess(a, -1);
    ExpectOneRaise();
    // After the failed Start the write stores nothing and raises nothing more, even with a valid
    // index.
    RuntimeWriteIntArray(a, 0, 5);
    ExpectNoRaise();
    EXPECT_TRUE(g_assertions.empty());

    // Too many or too few indices are compiled-code faults.
    RuntimeArrayStartReadAccess(a, 1);
    // A two-dimensional array walked with three indices asserts at the extra Add, and the
    // following Read asserts again.
    RuntimeArrayAddReadIndex(a, 1);
    EXPECT_EQ(1u, g_assertions.size());
    EXPECT_EQ(0, RuntimeReadIntArray(a, 1));
    EXPECT_EQ(2u, g_assertions.size());
    ArrayHandle flat = NewArray({3});
    // A walk on a one-dimensional array asserts at Start.
    RuntimeArrayStartWriteAccess(flat, 1);
    EXPECT_EQ(3u, g_assertions.size());

    RuntimeArrayStartReadAccess(a, 1);
    EXPECT_EQ(11, RuntimeReadIntArray(a, 1));
    // The first Read finished the walk, so this Read, made without a new Start, yields 0.
    EXPECT_EQ(0, RuntimeReadIntArray(a, 1)) << "a finished walk must start again";
    RuntimeDisposeIntArray(a);
    RuntimeDisposeIntArray(flat);
}

TEST_F(ArraysTest, AppendInsertRemove) {
    // Each case builds a one-dimensional array with the given upper bound, writes the initial
    // values from index 0, then applies the operation with value 7.
    enum Op { kAppend, kInsert, kRemove };
    const struct {
        const char* name;
        int32_t upper;
        std::vector<int32_t> initial;  // written at 0.. before the operation
        Op op;
        int32_t index;
        bool raises;
        std::vector<int32_t> expected;
    } cases[] = {
        {"append to empty", -1, {}, kAppend, 0, false, {7}},
        {"append after unwritten", 2, {}, kAppend, 0, false, {0, 0, 0, 7}},
        {"insert at front", 2, {1, 2, 3}, kInsert, 0, false, {7, 1, 2, 3}},
        {"insert in middle", 2, {1, 2, 3}, kInsert, 1, false, {1, 7, 2, 3}},
        {"insert at bound + 1 appends", 2, {1, 2, 3}, kInsert, 3, false, {1, 2, 3, 7}},
        {"insert beyond the present", 40, {1}, kInsert, 30, false, Sparse(42, {{0, 1}, {30, 7}})},
        {"insert past bound + 1", 2, {1, 2, 3}, kInsert, 4, true, {1, 2, 3}},
        {"insert below 0", 2, {1, 2, 3}, kInsert, -1, true, {1, 2, 3}},
        {"remove first", 2, {1, 2, 3}, kRemove, 0, false, {2, 3}},
        {"remove last", 2, {1, 2, 3}, kRemove, 2, false, {1, 2}},
        {"remove unwritten", 40, {1, 2}, kRemove, 30, false, Sparse(40, {{0, 1}, {1, 2}})},
        {"remove at bound + 1", 2, {1, 2, 3}, kRemove, 3, true, {1, 2, 3}},
        {"remove from empty", -1, {}, kRemove, 0, true, {}},
    };
    // Worked cases: inserting at 30 with upper 40 gives 42 elements with 7 at index 30, and
    // removing the unwritten index 30 from upper 40 leaves 40 elements.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArrayHandle a = NewArray({c.upper});
        for (size_t i = 0; i < c.initial.size(); ++i) RuntimeDirectWriteIntArray(a, int32_t(i), c.initial[i]);
        switch (c.op) {
            case kAppend:
                RuntimeIntArrayAppend(a, 7);
                break;
            case kInsert:
                RuntimeIntArrayInsert(a, c.index, 7);
                break;
            case kRemove:
                RuntimeIntArrayRemove(a, c.index);
                break;
        }
        if (c.raises) {
            ExpectOneRaise();
        } else {
            ExpectNoRaise();
        }
        EXPECT_EQ(c.expected, IntContents(a));
        // Count is the number of present elements; even after growth it must never pass the bound
        // plus one.
        EXPECT_LE(a->top.count, RuntimeUBound(a) + 1) << "storage beyond the bound";
        RuntimeDisposeIntArray(a);
    }
}

TEST_F(ArraysTest, InsertIntoFullVectorAndManyAppends) {
    // 1000 appends to an empty array, then 40 inserts at the even positions 0 to 78, which
    // exercises growth when the vector is full.
    ArrayHandle a = NewArray({-1});
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 1000; ++i) {
        RuntimeIntArrayAppend(a, i);
        expected.push_back(i);
    }
    for (int32_t i = 0; i < 40; ++i) {
        RuntimeIntArrayInsert(a, 2 * i, -i);
        expected.insert(expected.begin() + 2 * i, -i);
    }
    EXPECT_EQ(expected, IntContents(a));
    RuntimeDisposeIntArray(a);

    ArrayHandle d = NewArray({-1});
    RuntimeDoubleArrayAppend(d, 2.5);
    RuntimeDoubleArrayInsert(d, 0, -1.5);
    RuntimeSingleArrayAppend(d, 0.0);  // a single store on a double array is a fault
    EXPECT_FALSE(g_assertions.empty());
    // The insert put -1.5 at index 0, so removing that index moves 2.5 down to 0.
    RuntimeIntArrayRemove(d, 0);  // the integer routine removes doubles too
    EXPECT_EQ(2.5, RuntimeDirectReadDoubleArray(d, 0));
    RuntimeDisposeIntArray(d);
}

TEST_F(ArraysTest, StringAppendInsertRemoveKeepReferences) {
    ArrayHandle a = NewArray({-1});
    StringHandle s = NewText("s");
    RuntimeStringArrayAppend(a, s);
    RuntimeStringArrayInsert(a, 0, s);
    // 5 is past the bound plus one (2), so this raises and takes no reference.
    RuntimeStringArrayInsert(a, 5, s);
    ExpectOneRaise();
    EXPECT_EQ(3, s->refCount);
    RuntimeStringArrayRemove(a, 1);
    // The two stored elements made the count 3; removing one leaves 2 and upper bound 0.
    EXPECT_EQ(2, s->refCount);
    EXPECT_EQ(0, RuntimeUBound(a));
    RuntimeDisposeStringArray(a);
    EXPECT_EQ(1, s->refCount);
    RuntimeUnlockString(s);
}

TEST_F(ArraysTest, RedimensionCutsAndReleases) {
    ArrayHandle a = NewArray({9});
    std::vector<StringHandle> strings;
    // Strings "0" to "9" at indices 0 to 9, each with a reference count of 2.
    for (int32_t i = 0; i < 10; ++i) {
        strings.push_back(NewText(std::to_string(i).c_str()));
        RuntimeDirectWriteStringArray(a, i, strings.back());
    }
    // Upper 3 keeps elements 0 to 3 and releases 4 to 9, whose counts drop back to 1.
    RuntimeRedimStringArrayLevel(a, 0, 3);
    EXPECT_EQ(3, RuntimeUBound(a));
    EXPECT_EQ(4, a->top.count);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(i < 4 ? 2 : 1, strings[size_t(i)]->refCount) << i;

    // Growing changes only the bound; the old contents stay.
    RuntimeRedimStringArrayLevel(a, 0, 20);
    EXPECT_EQ(4, a->top.count);
    EXPECT_EQ("3", ReadText(a, 3));
    // Index 20 lies within the new bound but was never written, so it reads as empty text.
    EXPECT_EQ("", ReadText(a, 20));
    RuntimeRedimStringArrayLevel(a, 0, -1);
    EXPECT_EQ(-1, RuntimeUBound(a));
    // -2 is below the smallest bound, -1, so this raises.
    RuntimeRedimStringArrayLevel(a, 0, -2);
    ExpectOneRaise();
    // Levels count from 0, so level 1 is a second dimension, which this array lacks.
    RuntimeRedimStringArrayLevel(a, 1, 5);
    EXPECT_EQ(1u, g_assertions.size()) << "a dimension the array lacks";
    for (StringHandle s : strings) {
        EXPECT_EQ(1, s->refCount);
        RuntimeUnlockString(s);
    }
    RuntimeDisposeStringArray(a);
}

TEST_F(ArraysTest, RedimensionOfAnOuterDimensionReleasesSubVectors) {
    ArrayHandle a = NewArray({3, 3});
    StringHandle s = NewText("cell");
    // Rows 0 to 3 at columns 0 and 3 make 8 cells; with the test's own reference the count is 9.
    for (int32_t i = 0; i <= 3; ++i) {
        for (int32_t j = 0; j <= 3; j += 3) {
            RuntimeArrayStartWriteAccess(a, i);
            RuntimeWriteStringArray(a, j, s);
        }
    }
    EXPECT_EQ(9, s->refCount);
    // Rows 0 and 1 keep 4 cells, so the count is 4 + 1 = 5.
    RuntimeRedimStringArrayLevel(a, 0, 1);  // drops rows 2 and 3
    EXPECT_EQ(5, s->refCount);
    // Column 0 of the two rows left keeps 2 cells, so the count is 2 + 1 = 3.
    RuntimeRedimStringArrayLevel(a, 1, 0);  // drops column 3 of the rows left
    EXPECT_EQ(3, s->refCount);
    RuntimeArrayStartReadAccess(a, 1);
    StringHandle read = RuntimeReadStringArray(a, 0);
    EXPECT_EQ(s, read);
    RuntimeUnlockString(read);
    RuntimeArrayStartReadAccess(a, 1);
    // Column 3 is now past upper 0, so the read raises.
    RuntimeReadStringArray(a, 3);
    ExpectOneRaise();
    RuntimeDisposeStringArray(a);
    EXPECT_EQ(1, s->refCount);
    RuntimeUnlockString(s);
}

// Writes the values from index 0, sorts, then reads back every index up to upper; indices past the
// values were never written and read as 0.
template <typename T, typename Write, typename Read>
std::vector<T> SortThrough(const std::vector<T>& values, int32_t upper, Write write, Read read,
                           void (*sort)(ArrayHandle)) {
    ArrayHandle a = NewArray({upper});
    for (size_t i = 0; i < values.size(); ++i) write(a, int32_t(i), values[i]);
    sort(a);
    std::vector<T> out;
    for (int32_t i = 0; i <= upper; ++i) out.push_back(T(read(a, i)));
    RuntimeDisposeIntArray(a);
    return out;
}

TEST_F(ArraysTest, NumericSorts) {
    const struct {
        const char* name;
        std::vector<int32_t> values;
        int32_t upper;  // unwritten elements beyond the values take part as 0
        std::vector<int32_t> expected;
    } cases[] = {
        {"empty", {}, -1, {}},
        {"one", {5}, 0, {5}},
        {"selection sort range", {3, -1, 3, 2, INT32_MIN}, 4, {INT32_MIN, -1, 2, 3, 3}},
        {"unwritten take part", {9, -4, 7}, 5, {-4, 0, 0, 0, 7, 9}},
        {"quicksort range",
         {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, INT32_MAX, -7},
         12,
         {-7, 1, 1, 2, 3, 4, 5, 5, 5, 5, 6, 9, INT32_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, SortThrough(c.values, c.upper, RuntimeDirectWriteIntArray, RuntimeDirectReadIntArray,
                                          RuntimeIntArraySort));
    }
    const std::vector<double> doubles = {2.5, -0.5, 1e300, -1e-300, 3.0, 2.5, -1e300, 0.25, 7.0};
    std::vector<double> sorted = doubles;
    // std::sort on the inputs gives the expected ascending order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, SortThrough(doubles, 8, RuntimeDirectWriteDoubleArray, RuntimeDirectReadDoubleArray,
                                  RuntimeDoubleArraySort));
    const std::vector<double> singles = {0.5, -2.0, 1.25, 100.0, -0.125, 3.0, 8.5};
    sorted = singles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, SortThrough(singles, 6, RuntimeDirectWriteSingleArray, RuntimeDirectReadSingleArray,
                                  RuntimeSingleArraySort));
}

TEST_F(ArraysTest, SortsLargeArraysWithoutRecursionOrQuadraticTime) {
    // A million elements, with shapes that include presorted, reversed and all-equal input.
    constexpr int32_t kCount = 1000000;
    const struct {
        const char* name;
        int32_t (*value)(int32_t i, std::mt19937& random);
    } shapes[] = {
        {"ascending", [](int32_t i, std::mt19937&) { return i; }},
        {"descending", [](int32_t i, std::mt19937&) { return kCount - i; }},
        {"all equal", [](int32_t, std::mt19937&) { return 42; }},
        {"few distinct", [](int32_t, std::mt19937& r) { return int32_t(r() % 3); }},
        {"random", [](int32_t, std::mt19937& r) { return int32_t(r()); }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The fixed seed makes the random shapes the same on every run.
        std::mt19937 random(7);
        ArrayHandle a = NewArray({kCount - 1});
        std::vector<int32_t> expected(kCount);
        for (int32_t i = 0; i < kCount; ++i) {
            expected[size_t(i)] = shape.value(i, random);
            RuntimeDirectWriteIntArray(a, i, expected[size_t(i)]);
        }
        std::sort(expected.begin(), expected.end());
        RuntimeIntArraySort(a);
        // Every index was written, so all kCount elements are present and the storage buffer can
        // be compared directly.
        const int32_t* sorted = reinterpret_cast<const int32_t*>(a->top.storage->buffer);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sorted));
        RuntimeDisposeIntArray(a);
    }
    // A fresh array is all zeros and present only after the sort.
    ArrayHandle fresh = NewArray({kCount - 1});
    RuntimeIntArraySort(fresh);
    // A fresh array has no storage; sorting makes every element present, all zeros.
    EXPECT_EQ(kCount, fresh->top.count);
    RuntimeDisposeIntArray(fresh);
}

// Sorts the words (plus one never-written element) through a string array;
// checks that the sort only moved elements and kept their references.
std::vector<std::string> SortWords(const std::vector<std::string>& words) {
    // The upper bound equals the word count, so the last index is never written and reads as "".
    ArrayHandle a = NewArray({int32_t(words.size())});
    std::vector<StringHandle> handles;
    for (size_t i = 0; i < words.size(); ++i) {
        handles.push_back(NewText(words[i].c_str()));
        RuntimeDirectWriteStringArray(a, int32_t(i), handles.back());
    }
    RuntimeStringArraySort(a);
    std::vector<std::string> sorted;
    for (int32_t i = 0; i <= RuntimeUBound(a); ++i) sorted.push_back(ReadText(a, i));
    std::vector<std::string> expectedSet = words;
    expectedSet.push_back("");
    std::sort(expectedSet.begin(), expectedSet.end());
    std::vector<std::string> sortedSet = sorted;
    std::sort(sortedSet.begin(), sortedSet.end());
    // Comparing the sorted multisets shows that the sort only reordered elements, with nothing
    // lost or duplicated.
    EXPECT_EQ(expectedSet, sortedSet) << "the sort must only move elements";
    for (StringHandle s : handles) {
        if (s) {  // "" is the null handle
            // One reference is the test's and one is the array element's; a sort that copied or
            // dropped references would change this count.
            EXPECT_EQ(2, s->refCount);
        }
    }
    RuntimeDisposeStringArray(a);
    for (StringHandle s : handles) RuntimeUnlockString(s);
    return sorted;
}

// Case-significant locale comparison, mode 1; a result of 0 or less means x does not sort after y.
int32_t LocaleCompare(const std::string& x, const std::string& y) {
    StringHandle a = NewText(x.c_str()), b = NewText(y.c_str());
    const int32_t result = StringStrCompare(a, b, 1);
    RuntimeUnlockString(a);
    RuntimeUnlockString(b);
    return result;
}

// The words include the empty string, a duplicate "apple", case pairs and digit strings.
const std::vector<std::string> kWords = {"pear",   "Apple", "apple", "",    "banana", "Banana", "b",  "ba",
                                         "cherry", "apple", "Zed",   "zed", "a1",     "A1",     "10", "9"};

// Strings sort in the order of the runtime's own locale comparison with case
// significant (StringStrCompare mode 1): every neighbour pair agrees with it,
// mixed case included ("A" before "aB", "Z" before "zz").
TEST_F(ArraysTest, StringSortFollowsTheLocaleComparison) {
    std::vector<std::string> words = kWords;
    for (const char* w : {"aB", "A", "zz", "Z", "Ab", "ab"}) words.push_back(w);
    const std::vector<std::string> sorted = SortWords(words);
    for (size_t i = 1; i < sorted.size(); ++i) {
        EXPECT_LE(LocaleCompare(sorted[i - 1], sorted[i]), 0)
            << "'" << sorted[i - 1] << "' before '" << sorted[i] << "'";
    }
    const auto at = [&](const char* w) { return std::find(sorted.begin(), sorted.end(), w) - sorted.begin(); };
    EXPECT_LT(at("A"), at("aB"));
    EXPECT_LT(at("Z"), at("zz"));
}

// Double-byte systems compare whole texts with the locale comparison.
TEST_F(ArraysTest, StringSortOnDoubleByteSystemsUsesTheLocaleComparison) {
    // The character classes are reset after switching modes and again after switching back; EXPECT
    // failures do not stop the test, so the restore below always runs.
    vx::textlocale::SimulateDoubleByteForTesting(true);
    vx::ResetCharacterClassesForTesting();
    std::vector<std::string> words = kWords;
    words.push_back("\x82\xA0\x82\xA2");
    words.push_back("\x82\xA0");
    const std::vector<std::string> sorted = SortWords(words);
    for (size_t i = 1; i < sorted.size(); ++i) {
        EXPECT_LE(LocaleCompare(sorted[i - 1], sorted[i]), 0)
            << "'" << sorted[i - 1] << "' before '" << sorted[i] << "'";
    }
    vx::textlocale::SimulateDoubleByteForTesting(false);
    vx::ResetCharacterClassesForTesting();
}

TEST_F(ArraysTest, FastBooleanArrays) {
    FastBooleanArray b = RuntimeCreateFastBooleanArray(3);
    EXPECT_EQ(3, RuntimeFastArrayUBound(b));
    // A fast boolean array has one dimension.
    EXPECT_EQ(1, RuntimeFastArrayUBound2Param(b, -1));
    EXPECT_EQ(3, RuntimeFastArrayUBound2Param(b, 1));
    EXPECT_EQ(8, b->size);
    for (int32_t i = 0; i <= 3; ++i) EXPECT_EQ(0, RuntimeFastReadBoolArray(b, i));
    // A nonzero value is stored as 1.
    RuntimeFastWriteBoolArray(b, 3, 5);
    EXPECT_EQ(1, RuntimeFastReadBoolArray(b, 3)) << "stored as 0 or 1";
    ExpectNoRaise();
    // 4 is the bound plus one and -1 is below 0; each access raises once, and the read yields 0.
    for (int32_t index : {4, -1}) {
        RuntimeFastWriteBoolArray(b, index, 1);
        ExpectOneRaise();
        EXPECT_EQ(0, RuntimeFastReadBoolArray(b, index));
        ExpectOneRaise();
    }
    EXPECT_EQ(-1, RuntimeFastArrayUBound2Param(b, 2));
    ExpectOneRaise();

    auto contents = [&] {
        std::string out;
        for (int32_t i = 0; i <= RuntimeFastArrayUBound(b); ++i) out += char('0' + RuntimeFastReadBoolArray(b, i));
        return out;
    };
    EXPECT_EQ("0001", contents());
    RuntimeFastBooleanArrayAppend(b, 1);
    EXPECT_EQ("00011", contents());
    // "00011" becomes "100011", then the insert at 6, the bound plus one, appends: "1000111".
    RuntimeFastBooleanArrayInsert(b, 0, 1);
    RuntimeFastBooleanArrayInsert(b, 6, 1);
    EXPECT_EQ("1000111", contents());
    // 8 is past the bound plus one (7), so this raises and changes nothing.
    RuntimeFastBooleanArrayInsert(b, 8, 1);
    ExpectOneRaise();
    RuntimeFastBooleanArrayRemove(b, 1);
    // Removing index 1 gives "100111", then removing index 5 gives "10011".
    RuntimeFastBooleanArrayRemove(b, 5);
    EXPECT_EQ("10011", contents());
    // The bound is now 4, so index 5 raises.
    RuntimeFastBooleanArrayRemove(b, 5);
    ExpectOneRaise();
    // Upper 1 keeps the first two elements.
    RuntimeRedimFastBoolArray(b, 1);
    EXPECT_EQ("10", contents());
    RuntimeRedimFastBoolArray(b, 4);
    EXPECT_EQ("10000", contents()) << "growth is zero-filled";
    RuntimeRedimFastBoolArray(b, -1);
    EXPECT_EQ(-1, RuntimeFastArrayUBound(b));
    RuntimeFastBooleanArrayAppend(b, 1);
    EXPECT_EQ("1", contents());
    RuntimeDisposeFastBooleanArray(b);

    // A negative upper bound below -1 raises, but the array is still made, empty, with upper bound
    // -1.
    b = RuntimeCreateFastBooleanArray(-2);
    ExpectOneRaise();
    EXPECT_EQ(-1, RuntimeFastArrayUBound(b));
    RuntimeDisposeFastBooleanArray(b);
}

// Objects: instances of a class made in place; the destructor counts.
int g_destroyed = 0;
void CountDestruction(ObjectHandle, ClassObject*) { ++g_destroyed; }

TEST_F(ArraysTest, ObjectElementsHoldOneReferenceEach) {
    // A minimal class set up in place; CreateInstance uses its size, and its destructor counts
    // each instance destroyed.
    ClassObject cls = {};
    cls.marker = kClassMarker;
    cls.instanceSize = kDefaultInstanceSize;
    cls.index = -1;
    cls.destructor = CountDestruction;
    g_destroyed = 0;

    ObjectHandle a = CreateInstance(&cls);
    ObjectHandle b = CreateInstance(&cls);
    ArrayHandle one = NewArray({3});
    RuntimeDirectWriteObjectArray(one, 0, a);
    RuntimeObjectArrayAppend(one, b);
    RuntimeObjectArrayInsert(one, 1, a);
    // a is held by the test, by element 0 and by the element inserted at 1; b was appended at 4
    // and has moved to 5.
    EXPECT_EQ(3, a->refCount);
    ObjectHandle read = RuntimeDirectReadObjectArray(one, 1);
    EXPECT_EQ(a, read);
    RuntimeUnlockObject(read);
    // Index 2 is the original index 1, which was never written.
    EXPECT_EQ(nullptr, RuntimeDirectReadObjectArray(one, 2));
    RuntimeObjectArrayRemove(one, 0);
    // Removing index 0 releases one reference to a.
    EXPECT_EQ(2, a->refCount);

    ArrayHandle grid = NewArray({1, 1});
    RuntimeArrayStartWriteAccess(grid, 1);
    RuntimeWriteObjectArray(grid, 1, b);
    RuntimeArrayStartReadAccess(grid, 1);
    read = RuntimeReadObjectArray(grid, 1);
    EXPECT_EQ(b, read);
    RuntimeUnlockObject(read);
    RuntimeRedimObjectArrayLevel(grid, 1, 0);
    // The redimension drops column 1 and its reference to b, leaving the test's and the one held
    // in array one.
    EXPECT_EQ(2, b->refCount);

    RuntimeUnlockObject(a);
    RuntimeUnlockObject(b);
    EXPECT_EQ(0, g_destroyed);
    RuntimeDisposeObjectArray(one);
    // After the test's references are unlocked, only array one still holds a and b, so disposing
    // it destroys both.
    EXPECT_EQ(2, g_destroyed) << "the last references went with the array";
    RuntimeDisposeObjectArray(grid);
}

}  // namespace
