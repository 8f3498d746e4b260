#include "runtime/net/bytequeue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vx::net {
namespace {

// What take() handed over, as bytes; the string is let go.
std::string Took(StringHandle s) {
    std::string bytes(StringBytes(s), size_t(StringLength(s)));
    RuntimeUnlockString(s);
    return bytes;
}

TEST(ByteQueue, TakesFromTheFrontInArrivalOrder) {
    struct Case {
        const char* name;
        size_t take;
        const char* expectTaken;
        const char* expectLeft;
    };
    const Case cases[] = {
        {"part", 3, "abc", "defgh"},
        {"all exactly", 8, "abcdefgh", ""},
        {"more than held", 100, "abcdefgh", ""},
        {"none", 0, "", "abcdefgh"},
    };
    for (const Case& c : cases) {
        ByteQueue q;
        q.append("abcd", 4);
        q.append("efgh", 4);
        EXPECT_EQ(Took(q.take(c.take)), c.expectTaken) << c.name;
        EXPECT_EQ(std::string(q.data(), q.size()), c.expectLeft) << c.name;
    }
}

TEST(ByteQueue, SmallTakesFromALargeBufferLoseAndReorderNothing) {
    // A slow reader taking a few bytes at a time while more arrives.
    ByteQueue q;
    std::string sent, got;
    unsigned seed = 7;
    for (int round = 0; round < 2000; ++round) {
        std::string chunk(1 + (seed % 3000), '\0');
        for (char& ch : chunk) {
            seed = seed * 1103515245u + 12345u;
            ch = char(seed >> 16);
        }
        sent += chunk;
        q.append(chunk.data(), chunk.size());
        got += Took(q.take(1 + round % 700));
        EXPECT_LE(q.size(), sent.size() - got.size());
    }
    got += Took(q.take(q.size()));
    EXPECT_EQ(got, sent);
    EXPECT_TRUE(q.empty());
}

TEST(ByteQueue, BinaryBytesAndDropKeepTheRest) {
    ByteQueue q;
    const char bytes[] = {'\0', '\xff', '\r', '\n', '\0'};
    q.append(bytes, sizeof bytes);
    q.drop(1);
    EXPECT_EQ(std::string(q.data(), q.size()), std::string(bytes + 1, sizeof bytes - 1));
    q.drop(99);
    EXPECT_TRUE(q.empty());
}

TEST(ByteQueue, ReceivesIntoReservedRoomKeepOnlyWhatWasCommitted) {
    // A receive fills part of the room it asked for, interleaved with reads
    // that empty the front: the bytes come out in order, nothing uncommitted.
    ByteQueue q;
    std::string sent, got;
    for (int round = 0; round < 300; ++round) {
        const size_t asked = 1 + size_t(round * 37 % 5000);
        const size_t used = asked * size_t(round % 4) / 3;  // none, part, all
        char* room = q.reserve(asked);
        ASSERT_NE(room, nullptr);
        for (size_t i = 0; i < asked; ++i) room[i] = char(i < used ? 'a' + (sent.size() + i) % 26 : '#');
        sent.append(room, used);
        q.commit(used);
        got += Took(q.take(size_t(round * 53 % 4000)));
    }
    got += Took(q.take(q.size()));
    EXPECT_EQ(got, sent);
    EXPECT_EQ(got.find('#'), std::string::npos);
}

TEST(ByteQueue, TakingEverythingHandsOverTheBufferAndReusesItOnceLetGo) {
    ByteQueue q;
    char* room = q.reserve(5000);
    ASSERT_NE(room, nullptr);
    std::memset(room, 'x', 5000);
    q.commit(5000);
    StringHandle first = q.take(5000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StringLength(first), 5000);
    EXPECT_EQ(StringBytes(first)[5000], '\0');

    // Held by its receiver: what arrives next goes elsewhere and the
    // handed-over string keeps its bytes.
    char* next = q.reserve(100);
    EXPECT_NE(next, StringBytes(first));
    std::memset(next, 'y', 100);
    q.commit(100);
    EXPECT_EQ(Took(q.take(100)), std::string(100, 'y'));
    EXPECT_EQ(std::string(StringBytes(first), 5000), std::string(5000, 'x'));

    // Let go: the buffer that was handed over last is received into again.
    ByteQueue r;
    r.append(std::string(6000, 'a').data(), 6000);
    StringHandle handed = r.take(6000);
    const char* where = StringBytes(handed);
    RuntimeUnlockString(handed);
    EXPECT_EQ(r.reserve(6000), where);
    RuntimeUnlockString(first);
}

TEST(ByteQueue, ASmallTakeFromALargeBufferIsACopy) {
    // A string kept by the application does not hold a buffer many times its size.
    ByteQueue q;
    q.reserve(1 << 20);
    q.commit(10);
    StringHandle small = q.take(10);
    EXPECT_EQ(StringLength(small), 10);
    EXPECT_LT(small->bufferSize, 100);
    RuntimeUnlockString(small);
}

}  // namespace
}  // namespace vx::net
