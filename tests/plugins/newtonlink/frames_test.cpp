// Frames values: immediates, pointer objects, slot edits, classes, handle
// checks, disposal and the allocation count.
#include <gtest/gtest.h>

#include <string>

#include "plugins/newtonlink/dil2/dil2.h"

namespace {

// Each test starts the frames family afresh and shuts it down afterwards, so no handle or symbol
// carries over between tests.
class Frames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(FD_RealStartup(0, 8), 0); }
    void TearDown() override { FD_Shutdown(); }
    // Any FD_GetString failure reads as "<error>", so a failed conversion shows up as a mismatched
    // text.
    static std::string Text(FD_Handle h) {
        char buf[64];
        return FD_GetString(h, buf, sizeof buf) == 0 ? buf : "<error>";
    }
};

TEST_F(Frames, ImmediatesAreTheirOwnKind) {
    // The expected answer of each classifier for each value. Integers and magic pointers are
    // expected not to count as immediates, while characters, nil and true are.
    struct Case {
        const char* what;
        FD_Handle h;
        int isInt, isChar, isNil, isTrue, isMagic, isImmediate;
    } cases[] = {
        {"integer", FD_MakeInt(-7), 1, 0, 0, 0, 0, 0},
        {"largest integer", FD_MakeInt((1 << 29) - 1), 1, 0, 0, 0, 0, 0},
        {"character", FD_MakeChar('A'), 0, 1, 0, 0, 0, 1},
        {"nil", FD_NIL, 0, 0, 1, 0, 0, 1},
        {"true", FD_TRUE, 0, 0, 0, 1, 0, 1},
        {"magic pointer", FD_MakeMagicPointer(12), 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FD_IsInt(c.h), c.isInt);
        EXPECT_EQ(FD_IsChar(c.h), c.isChar);
        EXPECT_EQ(FD_IsNIL(c.h), c.isNil);
        // FD_IsBoolean is expected to be true only for FD_TRUE, not for nil.
        EXPECT_EQ(FD_IsBoolean(c.h), c.isTrue);
        EXPECT_EQ(FD_IsMagicPointer(c.h), c.isMagic);
        EXPECT_EQ(FD_IsImmediate(c.h), c.isImmediate);
        EXPECT_EQ(FD_IsPointerObject(c.h), 0);
    }
    EXPECT_EQ(FD_GetInt(FD_MakeInt(-7)), -7);
    // The integer 0 is the handle 0: a value like any other.
    const FD_Handle zero = FD_MakeInt(0), holder = FD_MakeArray(0, nullptr);
    EXPECT_EQ(FD_IsInt(zero), 1);
    EXPECT_EQ(FD_GetInt(zero), 0);
    EXPECT_EQ(FD_GetError(), 0);
    EXPECT_EQ(FD_AppendArraySlot(holder, zero), 0);
    EXPECT_EQ(FD_GetArraySlot(holder, 0), zero);
    // Setting a new slot answers the slot's old value, which is nil.
    EXPECT_EQ(FD_SetFrameSlot(FD_MakeFrame(), "n", zero), FD_NIL);
    EXPECT_EQ(FD_GetError(), 0);
    EXPECT_EQ(FD_GetChar(FD_MakeChar(0xE9)), 0xE9);
    // The test fixes the handle values of nil and true at 2 and 10.
    EXPECT_EQ(FD_NIL, 2u);
    EXPECT_EQ(FD_TRUE, 10u);
    // Integers hold 30 bits.
    EXPECT_EQ(FD_MakeInt(1 << 29), FD_NIL);
    EXPECT_EQ(FD_GetError(), FD_ERR_RANGE);
}

TEST_F(Frames, PointerObjectsClassifyByKind) {
    const FD_Handle s = FD_MakeString("hi"), sym = FD_MakeSymbol("Alpha"), r = FD_MakeReal(2.5),
                    a = FD_MakeArray(2, nullptr), f = FD_MakeFrame(), b = FD_MakeBinary(3, "bits"),
                    l = FD_MakeLargeBinary(5, "blob");
    // Strings, symbols and reals are expected to count as binaries; large binaries are not. A
    // binary's length is its byte count: "hi" gives 6, "Alpha" 6 and a real 8. A plain binary
    // takes its size argument, 3, not the length of "bits". Arrays count slots, and the empty
    // frame gives 0.
    struct Case {
        const char* what;
        FD_Handle h;
        int binary, string, symbol, real, array, frame, large;
        int length;
    } cases[] = {
        {"string", s, 1, 1, 0, 0, 0, 0, 0, 6},
        {"symbol", sym, 1, 0, 1, 0, 0, 0, 0, 6},
        {"real", r, 1, 0, 0, 1, 0, 0, 0, 8},
        {"array", a, 0, 0, 0, 0, 1, 0, 0, 2},
        {"frame", f, 0, 0, 0, 0, 0, 1, 0, 0},
        {"binary", b, 1, 0, 0, 0, 0, 0, 0, 3},
        {"large binary", l, 0, 0, 0, 0, 0, 0, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FD_IsPointerObject(c.h), 1);
        EXPECT_EQ(FD_IsBinary(c.h), c.binary);
        EXPECT_EQ(FD_IsString(c.h), c.string);
        EXPECT_EQ(FD_IsSymbol(c.h), c.symbol);
        EXPECT_EQ(FD_IsReal(c.h), c.real);
        EXPECT_EQ(FD_IsArray(c.h), c.array);
        EXPECT_EQ(FD_IsFrame(c.h), c.frame);
        EXPECT_EQ(FD_IsLargeBinary(c.h), c.large);
        EXPECT_EQ(FD_GetLength(c.h), c.length);
    }
    EXPECT_EQ(Text(s), "hi");
    EXPECT_STREQ(FD_GetSymbol(sym), "Alpha");
    EXPECT_EQ(FD_GetReal(r), 2.5);
}

TEST_F(Frames, StringsConvertThroughLatin1) {
    // "caf\xE9" ends in a Latin-1 byte, which reads back unchanged.
    const FD_Handle s = FD_MakeString("caf\xE9");
    EXPECT_EQ(Text(s), "caf\xE9");
    char small[3];
    // A 3-byte buffer gets the first two characters and a terminator, along with
    // FD_ERR_BUFFER_TOO_SMALL.
    EXPECT_EQ(FD_GetString(s, small, sizeof small), FD_ERR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(small, "ca");
    // Five bytes hold the four characters and the terminator.
    char exact[5];
    EXPECT_EQ(FD_GetString(s, exact, sizeof exact), 0);   // Length (10 bytes of UTF-16) is always enough
    EXPECT_EQ(FD_GetString(FD_MakeInt(1), exact, sizeof exact), FD_ERR_WRONG_KIND);
    // A null buffer is refused with FD_ERR_BAD_ARGUMENT.
    EXPECT_EQ(FD_GetString(s, nullptr, 4), FD_ERR_BAD_ARGUMENT);
    EXPECT_EQ(Text(FD_MakeString("")), "");
}

TEST_F(Frames, SymbolsAreSharedAndCompareWithoutCase) {
    const FD_Handle a = FD_MakeSymbol("Name");
    // The same spelling gives back the same handle.
    EXPECT_EQ(FD_MakeSymbol("Name"), a);
    EXPECT_NE(FD_MakeSymbol("NAME"), a);   // each spelling kept as written
    const FD_Handle f = FD_MakeFrame();
    FD_SetFrameSlot(f, "Name", FD_MakeInt(1));
    // Slot names match regardless of case, even though the symbols for each spelling differ.
    EXPECT_EQ(FD_GetInt(FD_GetFrameSlot(f, "nAmE")), 1);
    EXPECT_EQ(FD_FrameHasSlot(f, "NAME"), 1);
    // A symbol outlives disposal: frames go on naming their slots with it.
    EXPECT_EQ(FD_Dispose(a), 0);
    EXPECT_STREQ(FD_GetSymbol(FD_GetIndFrameSlotName(f, 0)), "Name");
    // The empty name is refused.
    EXPECT_EQ(FD_MakeSymbol(""), FD_NIL);
    EXPECT_EQ(FD_GetError(), FD_ERR_BAD_ARGUMENT);
}

TEST_F(Frames, FrameSlotsKeepTheirOrder) {
    const FD_Handle f = FD_MakeFrame();
    const FD_Handle s = FD_MakeString("x");
    // A new slot answers nil, and slots keep the order in which they were first set.
    EXPECT_EQ(FD_SetFrameSlot(f, "zeta", FD_MakeInt(1)), FD_NIL);
    EXPECT_EQ(FD_SetFrameSlot(f, "alpha", s), FD_NIL);
    EXPECT_EQ(FD_SetFrameSlot(f, "mid", FD_TRUE), FD_NIL);
    EXPECT_EQ(FD_GetLength(f), 3);
    EXPECT_STREQ(FD_GetSymbol(FD_GetIndFrameSlotName(f, 0)), "zeta");
    EXPECT_STREQ(FD_GetSymbol(FD_GetIndFrameSlotName(f, 1)), "alpha");
    EXPECT_EQ(FD_GetIndFrameSlot(f, 1), s);
    // Replacing keeps the place and answers the old value.
    EXPECT_EQ(FD_SetFrameSlot(f, "ALPHA", FD_MakeInt(9)), s);
    EXPECT_EQ(FD_GetInt(FD_GetIndFrameSlot(f, 1)), 9);
    // Removing answers the removed value and moves later slots down one place.
    EXPECT_EQ(FD_RemoveFrameSlot(f, "zeta"), FD_MakeInt(1));
    EXPECT_EQ(FD_GetLength(f), 2);
    EXPECT_STREQ(FD_GetSymbol(FD_GetIndFrameSlotName(f, 0)), "alpha");
    // Missing slots read as nil without an error; positions past the end fail.
    EXPECT_EQ(FD_GetFrameSlot(f, "none"), FD_NIL);
    EXPECT_EQ(FD_GetError(), 0);
    EXPECT_EQ(FD_RemoveFrameSlot(f, "none"), FD_NIL);
    // Only positions 0 and 1 exist after the removal.
    EXPECT_EQ(FD_GetIndFrameSlot(f, 2), FD_NIL);
    EXPECT_EQ(FD_GetError(), FD_ERR_RANGE);
}

TEST_F(Frames, ArrayEdits) {
    const FD_Handle a = FD_MakeArray(0, "list");
    EXPECT_EQ(FD_AppendArraySlot(a, FD_MakeInt(1)), 0);
    EXPECT_EQ(FD_AppendArraySlot(a, FD_MakeInt(3)), 0);
    // Inserting at position 1 moves 3 up; inserting at the current length, 3, appends.
    EXPECT_EQ(FD_InsertArraySlot(a, 1, FD_MakeInt(2)), 0);
    EXPECT_EQ(FD_InsertArraySlot(a, 3, FD_MakeInt(4)), 0);   // at the end
    // With 4 slots, position 5 is past the end and is refused.
    EXPECT_EQ(FD_InsertArraySlot(a, 5, FD_MakeInt(5)), FD_ERR_RANGE);
    ASSERT_EQ(FD_GetLength(a), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FD_GetInt(FD_GetArraySlot(a, i)), i + 1);
    // Answers the replaced value, the integer 1.
    EXPECT_EQ(FD_SetArraySlot(a, 0, FD_TRUE), FD_MakeInt(1));
    EXPECT_EQ(FD_RemoveArraySlot(a, 3), FD_MakeInt(4));
    EXPECT_EQ(FD_GetLength(a), 3);
    EXPECT_EQ(FD_GetArraySlot(a, -1), FD_NIL);
    EXPECT_EQ(FD_GetError(), FD_ERR_RANGE);
    // The class named at creation, "list", is the array's class.
    EXPECT_EQ(FD_IsSubClass(a, "list"), 1);
    // A negative length is refused with nil.
    EXPECT_EQ(FD_MakeArray(-1, nullptr), FD_NIL);
    EXPECT_EQ(FD_GetError(), FD_ERR_RANGE);
}

TEST_F(Frames, Classes) {
    const FD_Handle f = FD_MakeFrame();
    // A new frame's class reads back as the symbol frame.
    EXPECT_STREQ(FD_GetSymbol(FD_GetClass(f)), "frame");
    EXPECT_EQ(FD_SetClass(f, FD_MakeSymbol("person.employee")), 0);
    EXPECT_EQ(FD_GetLength(f), 1);   // a frame's class is its class slot
    // The test expects case-insensitive matching on dotted parts. "Person" matches the first part
    // of person.employee, "pers" is not a whole part and does not match, and a name longer than
    // the class does not match either.
    EXPECT_EQ(FD_IsSubClass(f, "Person"), 1);
    EXPECT_EQ(FD_IsSubClass(f, "person.employee"), 1);
    EXPECT_EQ(FD_IsSubClass(f, "pers"), 0);
    EXPECT_EQ(FD_IsSubClass(f, "person.employee.boss"), 0);
    EXPECT_EQ(FD_SetClass(f, FD_MakeString("notasymbol")), FD_ERR_WRONG_KIND);
    const FD_Handle b = FD_MakeBinary(2, nullptr);
    // Giving a binary a class under string makes it a string.
    EXPECT_EQ(FD_SetClass(b, FD_MakeSymbol("string.custom")), 0);
    EXPECT_EQ(FD_IsString(b), 1);
    EXPECT_STREQ(FD_GetSymbol(FD_GetClass(FD_MakeInt(3))), "int");
    EXPECT_EQ(FD_GetClass(FD_NIL), FD_NIL);
}

// Every handle argument is checked: nothing is trusted, nothing crashes.
TEST_F(Frames, BadHandlesGiveCodes) {
    const FD_Handle gone = FD_MakeFrame();
    ASSERT_EQ(FD_Dispose(gone), 0);
    // A second disposal reports FD_ERR_DISPOSED.
    EXPECT_EQ(FD_Dispose(gone), FD_ERR_DISPOSED);   // twice
    const FD_Handle array = FD_MakeArray(1, nullptr);
    const FD_Handle forged = (gone & ~0x3FCu) | 0x3FC0000u;   // a pointer tag on a slot never made
    struct Case {
        const char* what;
        FD_Handle h;
        DIL_Error code;
    } cases[] = {
        {"zero", 0, FD_ERR_BAD_HANDLE},
        {"disposed", gone, FD_ERR_DISPOSED},
        {"never made", forged, FD_ERR_BAD_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each call answers its neutral value, and the reason is both returned and kept for
        // FD_GetError.
        EXPECT_EQ(FD_GetLength(c.h), 0);
        EXPECT_EQ(FD_GetError(), c.code);
        EXPECT_EQ(FD_GetFrameSlot(c.h, "a"), FD_NIL);
        EXPECT_EQ(FD_GetError(), c.code);
        EXPECT_EQ(FD_AppendArraySlot(c.h, FD_NIL), c.code);
        EXPECT_EQ(FD_DeepDispose(c.h), c.code);
        EXPECT_EQ(FD_IsFrame(c.h), 0);
        // Stored into a live array: refused (0 is the integer 0, stored below).
        if (c.h != 0) {
            EXPECT_EQ(FD_AppendArraySlot(array, c.h), c.code);
            // The array made with one slot still has one, because nothing was appended.
            EXPECT_EQ(FD_GetLength(array), 1);
        }
    }
    // Wrong kinds.
    EXPECT_EQ(FD_GetFrameSlot(array, "a"), FD_NIL);
    EXPECT_EQ(FD_GetError(), FD_ERR_WRONG_KIND);
    EXPECT_EQ(FD_AppendArraySlot(FD_MakeFrame(), FD_NIL), FD_ERR_WRONG_KIND);
    EXPECT_EQ(FD_GetInt(array), 0);
    EXPECT_EQ(FD_GetError(), FD_ERR_WRONG_KIND);
    EXPECT_EQ(FD_GetReal(FD_MakeString("1")), 0.0);
    EXPECT_EQ(FD_GetError(), FD_ERR_WRONG_KIND);
    EXPECT_STREQ(FD_GetSymbol(array), "");
    EXPECT_EQ(FD_GetError(), FD_ERR_WRONG_KIND);
    // Immediates need no disposal.
    EXPECT_EQ(FD_Dispose(FD_MakeInt(4)), 0);
}

TEST_F(Frames, DeepDisposeFreesSharedAndCyclicStructuresOnce) {
    // The slot symbols are made before base is taken, because symbols outlive disposal; otherwise
    // memory could never drop back to base.
    const int32_t empty = FD_AllocatedMemory();
    FD_MakeSymbol("self");
    FD_MakeSymbol("shared");
    FD_MakeSymbol("string");
    const int32_t base = FD_AllocatedMemory();
    EXPECT_GT(base, empty);
    const FD_Handle f = FD_MakeFrame(), a = FD_MakeArray(0, nullptr), s = FD_MakeString("shared");
    // f names itself, so the structure contains a cycle.
    FD_SetFrameSlot(f, "self", f);
    FD_SetFrameSlot(f, "shared", s);
    FD_AppendArraySlot(a, s);
    FD_AppendArraySlot(a, f);
    FD_AppendArraySlot(a, s);
    // Replacing the slot makes a cycle through a and f, and s becomes reachable three times.
    FD_SetFrameSlot(f, "shared", a);
    EXPECT_GT(FD_AllocatedMemory(), base);
    // Disposing from a frees a, f and s once each, bringing memory back exactly to base.
    EXPECT_EQ(FD_DeepDispose(a), 0);
    EXPECT_EQ(FD_AllocatedMemory(), base);
    for (FD_Handle h : {f, a, s}) {
        EXPECT_EQ(FD_GetLength(h), 0);
        EXPECT_EQ(FD_GetError(), FD_ERR_DISPOSED);
    }
}

TEST_F(Frames, DisposeLeavesChildren) {
    const FD_Handle a = FD_MakeArray(0, nullptr), s = FD_MakeString("kept");
    FD_AppendArraySlot(a, s);
    // Only the array is freed; the string it held still reads.
    EXPECT_EQ(FD_Dispose(a), 0);
    EXPECT_EQ(Text(s), "kept");
}

TEST_F(Frames, CallsBeforeStartupOrAfterShutdownFail) {
    // After a shutdown, calls fail with FD_ERR_NOT_STARTED and no memory is counted.
    FD_Shutdown();
    EXPECT_EQ(FD_MakeFrame(), FD_NIL);
    EXPECT_EQ(FD_GetError(), FD_ERR_NOT_STARTED);
    EXPECT_EQ(FD_AllocatedMemory(), 0);
    EXPECT_EQ(FD_Dispose(0x405), FD_ERR_NOT_STARTED);
    // The family can be started again; TearDown then shuts it down.
    ASSERT_EQ(FD_RealStartup(0, 8), 0);
    EXPECT_NE(FD_MakeFrame(), FD_NIL);
}

}  // namespace
