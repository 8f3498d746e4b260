// The stream format (flatten and unflatten, shared and cyclic structures,
// hostile streams) and the printed form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/newtonlink/dil2/dil2.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Write routine for FD_Flatten: appends each chunk of n bytes to the Bytes vector passed as
// context, and always returns 0, so a flatten that fails never fails on its account.
DIL_Error Collect(const void* p, int32_t n, void* context) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return 0;
}

// Bytes a read routine hands out in order; at is how many have been handed out so far and reads
// counts the calls.
struct Source {
    Bytes bytes;
    size_t at = 0;
    int reads = 0;
};
// Read routine for FD_Unflatten: a request for more bytes than remain returns -1 without copying
// or advancing, so a truncated stream fails and at stays just past the last whole read.
DIL_Error Feed(void* p, int32_t n, void* context) {
    auto* s = static_cast<Source*>(context);
    ++s->reads;
    if (size_t(n) > s->bytes.size() - s->at) return -1;
    std::memcpy(p, s->bytes.data() + s->at, size_t(n));
    s->at += size_t(n);
    return 0;
}

// Appends exactly n characters, so the printer's text need not be null-terminated.
void Gather(const char* text, int32_t n, void* context) { static_cast<std::string*>(context)->append(text, size_t(n)); }

class Stream : public ::testing::Test {
protected:
    // Each test runs against its own startup, and TearDown shuts the library down again.
    void SetUp() override { ASSERT_EQ(FD_RealStartup(0, 8), 0); }
    void TearDown() override { FD_Shutdown(); }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void.
    static Bytes Flat(FD_Handle h) {
        Bytes out;
        EXPECT_EQ(FD_Flatten(h, Collect, &out), 0);
        return out;
    }
    // A caller that passes its own Source gets its bytes replaced but keeps the object, so it can
    // inspect at and reads after the call; otherwise the local one is used.
    static FD_Handle Read(const Bytes& bytes, Source* source = nullptr) {
        Source local{bytes};
        Source* s = source ? source : &local;
        s->bytes = bytes;
        return FD_Unflatten(Feed, s);
    }
    // The terminator "\n" is why the expected printed strings below end in a newline.
    static std::string Printed(FD_Handle h) {
        std::string text;
        FD_PrintObject(h, "\n", Gather, &text);
        return text;
    }
};

// The exact bytes of a small value: the version, a frame of two slots, the
// slot names as symbols, an integer immediate and a string in UTF-16.
TEST_F(Stream, WritesTheDocumentedBytes) {
    const FD_Handle f = FD_MakeFrame();
    FD_SetFrameSlot(f, "a", FD_MakeInt(1));
    FD_SetFrameSlot(f, "b", FD_MakeString("x"));
    const Bytes want = {2, 6, 2, 7, 1, 'a', 7, 1, 'b', 0, 4, 8, 4, 0, 'x', 0, 0};
    // Only this exact comparison pins the layout; the round-trip tests would still pass if writer
    // and reader changed together.
    EXPECT_EQ(Flat(f), want);
}

// The integer 0 (the handle 0) flattens and comes back, alone and in an array.
TEST_F(Stream, IntegerZeroRoundTrips) {
    // The immediate comes back as the very same handle, so the handles can be compared directly.
    EXPECT_EQ(Read(Flat(FD_MakeInt(0))), FD_MakeInt(0));
    EXPECT_EQ(FD_GetError(), 0);
    const FD_Handle a = FD_MakeArray(0, nullptr);
    ASSERT_EQ(FD_AppendArraySlot(a, FD_MakeInt(0)), 0);
    const FD_Handle back = Read(Flat(a));
    EXPECT_EQ(FD_GetLength(back), 1);
    // Checks the element itself and not just the length, since an integer 0 shares the value of
    // the handle 0.
    EXPECT_EQ(FD_GetArraySlot(back, 0), FD_MakeInt(0));
}

TEST_F(Stream, SharedAndCyclicStructuresRoundTrip) {
    const FD_Handle root = FD_MakeFrame(), shared = FD_MakeString("twice"), list = FD_MakeArray(0, "items");
    FD_SetFrameSlot(root, "me", root);
    FD_SetFrameSlot(root, "first", shared);
    FD_SetFrameSlot(root, "list", list);
    FD_AppendArraySlot(list, shared);
    FD_AppendArraySlot(list, root);
    FD_AppendArraySlot(list, FD_MakeReal(-0.125));
    FD_AppendArraySlot(list, FD_MakeWideChar(0x20AC));
    FD_AppendArraySlot(list, FD_MakeChar('q'));
    FD_AppendArraySlot(list, FD_TRUE);
    FD_AppendArraySlot(list, FD_MakeMagicPointer(7));
    FD_AppendArraySlot(list, FD_MakeLargeBinary(3, "blob"));
    FD_AppendArraySlot(list, FD_MakeBinary(2, nullptr));
    const Bytes flat = Flat(root);
    const FD_Handle copy = Read(flat);
    ASSERT_TRUE(FD_IsFrame(copy)) << FD_GetError();
    EXPECT_NE(copy, root);
    EXPECT_EQ(FD_GetFrameSlot(copy, "me"), copy);
    const FD_Handle copyList = FD_GetFrameSlot(copy, "list");
    // The string placed in two slots must come back as one value reached twice, not as two copies.
    EXPECT_EQ(FD_GetArraySlot(copyList, 0), FD_GetFrameSlot(copy, "first"));
    EXPECT_EQ(FD_GetArraySlot(copyList, 1), copy);
    EXPECT_EQ(FD_GetReal(FD_GetArraySlot(copyList, 2)), -0.125);
    EXPECT_EQ(FD_IsSubClass(copyList, "items"), 1);
    EXPECT_EQ(FD_IsLargeBinary(FD_GetArraySlot(copyList, 7)), 1);
    // The copy has new handles, so the printed forms compare the structure instead.
    EXPECT_EQ(Printed(copy), Printed(root));
    // Written again, the copy gives the same bytes.
    EXPECT_EQ(Flat(copy), flat);
}

// The read routine is asked for the value's bytes and never one more: what
// follows the value in the caller's source stays there, however the reader
// gathers fields into one call.
TEST_F(Stream, ReadingStopsAtTheEndOfTheValue) {
    const FD_Handle cycle = FD_MakeFrame(), strings = FD_MakeArray(0, nullptr);
    FD_SetFrameSlot(cycle, "me", cycle);
    FD_SetFrameSlot(cycle, "last", FD_NIL);
    // Thousands of values, so a reader that fetched ahead of what it needs would show up here.
    for (int i = 0; i < 3000; ++i) FD_AppendArraySlot(strings, FD_MakeString(i % 2 ? "odd" : "even"));
    FD_AppendArraySlot(strings, FD_MakeArray(2, nullptr));   // ends in nils, the shortest values
    struct Case {
        const char* what;
        FD_Handle value;
    } cases[] = {
        {"nil alone", FD_NIL},
        {"an integer", FD_MakeInt(300)},
        {"a string", FD_MakeString("text")},
        {"a frame naming itself, then nil", cycle},
        {"many strings, then nested nils", strings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes flat = Flat(c.value);
        Bytes followed = flat;
        followed.insert(followed.end(), {2, 10, 0xAB});   // the next value in the source
        Source source;
        // Passes source so that source.at can be checked once the call returns.
        const FD_Handle back = Read(followed, &source);
        EXPECT_EQ(FD_GetError(), 0);
        // Feed only advances on a successful read, so any request past the value would have
        // consumed some of the trailing bytes and made at larger.
        EXPECT_EQ(source.at, flat.size());
        EXPECT_EQ(Printed(back), Printed(c.value));
    }
}

TEST_F(Stream, HostileStreamsAreRefusedAndLeaveNothing) {
    // Made before the memory figure is taken, so that whatever the library keeps for these symbols
    // is already counted in before.
    FD_MakeSymbol("a");
    FD_MakeSymbol("string");
    const int32_t before = FD_AllocatedMemory();
    struct Case {
        const char* what;
        Bytes bytes;
        DIL_Error code;
    } cases[] = {
        {"empty", {}, -1},
        {"version 1", {1, 10}, FD_ERR_BAD_STREAM},
        {"unknown tag", {2, 11}, FD_ERR_BAD_STREAM},
        {"precedent ahead", {2, 5, 1, 9, 1}, FD_ERR_BAD_STREAM},
        {"pointer as immediate", {2, 0, 5}, FD_ERR_BAD_STREAM},
        {"slot name not a symbol", {2, 6, 1, 0, 4, 0, 4}, FD_ERR_BAD_STREAM},
        {"same slot twice", {2, 6, 2, 7, 1, 'a', 9, 1, 10, 10}, FD_ERR_BAD_STREAM},
        {"symbol with a zero byte", {2, 7, 2, 'a', 0}, FD_ERR_BAD_STREAM},
        {"symbol without a name", {2, 7, 0}, FD_ERR_BAD_STREAM},
        {"array claims four billion items", {2, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 10}, -1},
        {"string cut short", {2, 8, 0xFF, 0x7F, 0, 0, 0, 0, 'x'}, -1},
        {"compressed large binary", {2, 12, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, FD_ERR_BAD_STREAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each refused stream must yield NIL; the cases expecting -1 get Feed's own refusal passed
        // back through FD_GetError.
        EXPECT_EQ(Read(c.bytes), FD_NIL);
        EXPECT_EQ(FD_GetError(), c.code);
        // A refusal must free everything built up to that point, leaving the allocated total where
        // it started.
        EXPECT_EQ(FD_AllocatedMemory(), before);
    }
}

TEST_F(Stream, NestingIsBounded) {
    Bytes deep = {2};
    // Repeats the same bytes FD_MAX_DEPTH + 10 times, so the stream nests past the limit before
    // the value ends.
    for (int i = 0; i < FD_MAX_DEPTH + 10; ++i) deep.insert(deep.end(), {5, 1});
    deep.push_back(10);
    EXPECT_EQ(Read(deep), FD_NIL);
    EXPECT_EQ(FD_GetError(), FD_ERR_TOO_DEEP);
    // Builds FD_MAX_DEPTH + 11 arrays, each holding the next, to check the same limit when
    // writing.
    FD_Handle chain = FD_MakeArray(0, nullptr);
    const FD_Handle top = chain;
    for (int i = 0; i < FD_MAX_DEPTH + 10; ++i) {
        const FD_Handle next = FD_MakeArray(0, nullptr);
        FD_AppendArraySlot(chain, next);
        chain = next;
    }
    Bytes out;
    EXPECT_EQ(FD_Flatten(top, Collect, &out), FD_ERR_TOO_DEEP);
    // No partial output may reach the writer when the depth limit is hit.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(FD_DeepDispose(top), 0);   // disposal has no depth limit
    // After the deep dispose, the innermost array reports length 0.
    EXPECT_EQ(FD_GetLength(chain), 0);
}

TEST_F(Stream, AWriterThatFailsStopsTheWalk) {
    const FD_Handle a = FD_MakeArray(3, nullptr);
    auto refuse = [](const void*, int32_t, void*) -> DIL_Error { return 7; };
    // A nonzero code from the writer stops the walk and is returned unchanged.
    EXPECT_EQ(FD_Flatten(a, refuse, nullptr), 7);
    EXPECT_EQ(FD_Flatten(a, nullptr, nullptr), FD_ERR_BAD_ARGUMENT);
}

// Routines run inside the calls and may change the library under them.
TEST_F(Stream, RoutinesMayChangeTheLibraryUnderTheCall) {
    const FD_Handle a = FD_MakeArray(0, nullptr);
    FD_AppendArraySlot(a, FD_MakeString("gone soon"));
    struct Context {
        FD_Handle victim;
        Bytes out;
    } context{a, {}};
    // Disposes the array being flattened on the first write; the flatten must still return 0 and
    // deliver more than the first chunk.
    auto disposeThenCollect = [](const void* p, int32_t n, void* c) -> DIL_Error {
        auto* ctx = static_cast<Context*>(c);
        FD_DeepDispose(ctx->victim);
        return Collect(p, n, &ctx->out);
    };
    EXPECT_EQ(FD_Flatten(a, disposeThenCollect, &context), 0);
    EXPECT_GT(context.out.size(), 4u);

    // A shutdown asked for while unflattening happens when it returns.
    const Bytes flat = {2, 5, 2, 8, 2, 0, 'y', 8, 2, 0, 'z'};
    struct Reading {
        Source source;
        bool shut = false;
    } reading{{flat}};
    // Once more than 4 bytes have been read, asks for a shutdown in the middle of the read; the
    // read itself still goes on, but the call returns NIL with FD_ERR_NOT_STARTED, and afterwards
    // nothing can be made.
    auto shutMidway = [](void* p, int32_t n, void* c) -> DIL_Error {
        auto* r = static_cast<Reading*>(c);
        // The shut flag keeps the shutdown from being asked for again on every later read.
        if (r->source.at > 4 && !r->shut) {
            r->shut = true;
            FD_Shutdown();
        }
        return Feed(p, n, &r->source);
    };
    EXPECT_EQ(FD_Unflatten(shutMidway, &reading), FD_NIL);
    EXPECT_EQ(FD_GetError(), FD_ERR_NOT_STARTED);
    EXPECT_EQ(FD_MakeFrame(), FD_NIL);
}

TEST_F(Stream, PrintedForms) {
    const FD_Handle f = FD_MakeFrame();
    FD_SetFrameSlot(f, "name", FD_MakeString("Pat \"P\""));
    FD_SetFrameSlot(f, "tags", FD_MakeArray(0, nullptr));
    FD_AppendArraySlot(FD_GetFrameSlot(f, "tags"), FD_MakeSymbol("vip"));
    FD_AppendArraySlot(FD_GetFrameSlot(f, "tags"), FD_MakeChar('x'));
    FD_SetFrameSlot(f, "age", FD_MakeInt(42));
    FD_SetFrameSlot(f, "score", FD_MakeReal(1.5));
    FD_SetFrameSlot(f, "whole", FD_MakeReal(3));
    FD_SetFrameSlot(f, "ok", FD_TRUE);
    FD_SetFrameSlot(f, "none", FD_NIL);
    struct Case {
        const char* what;
        FD_Handle h;
        const char* text;
    } cases[] = {
        {"frame", f,
         "{name: \"Pat \\\"P\\\"\", tags: ['vip, $x], age: 42, score: 1.5, whole: 3.0, ok: true, none: nil}\n"},
        {"classed array", FD_MakeArray(1, "pair"), "['pair: nil]\n"},
        {"binary", FD_MakeBinary(4, "bits"), "<binary, class 'bits, length 4>\n"},
        {"wide character", FD_MakeWideChar(0x263A), "$\\u263A\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Printed(c.h), c.text) << c.what;
    // A cycle prints as a back reference to the array or frame met before.
    const FD_Handle loop = FD_MakeArray(0, nullptr);
    FD_AppendArraySlot(loop, FD_MakeInt(1));
    FD_AppendArraySlot(loop, loop);
    // The loop array is the first one met, so the back reference reads <#1>.
    EXPECT_EQ(Printed(loop), "[1, <#1>]\n");
    // Long text arrives in several chunks.
    const FD_Handle big = FD_MakeArray(300, nullptr);
    int chunks = 0;
    auto count = [](const char*, int32_t, void* c) { ++*static_cast<int*>(c); };
    EXPECT_EQ(FD_PrintObject(big, "\n", count, &chunks), 0);
    // count only tallies calls, so the printer must split 300 nils across more than one call.
    EXPECT_GT(chunks, 1);
    // A disposed element prints as such and the call reports it.
    const FD_Handle holder = FD_MakeArray(0, nullptr), gone = FD_MakeFrame();
    FD_AppendArraySlot(holder, gone);
    // A plain dispose leaves the holder still holding the handle.
    FD_Dispose(gone);
    std::string text;
    // The terminator is empty, so no newline follows; printing still writes the marker for the
    // disposed element and returns FD_ERR_DISPOSED.
    EXPECT_EQ(FD_PrintObject(holder, "", Gather, &text), FD_ERR_DISPOSED);
    EXPECT_EQ(text, "[<disposed>]");
}

}  // namespace
