#include "runtime/net/bytequeue.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::net {
namespace {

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
        EXPECT_EQ(q.take(c.take), c.expectTaken) << c.name;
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
        got += q.take(1 + round % 700);
        EXPECT_LE(q.size(), sent.size() - got.size());
    }
    got += q.take(q.size());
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
        got += q.take(size_t(round * 53 % 4000));
    }
    got += q.take(q.size());
    EXPECT_EQ(got, sent);
    EXPECT_EQ(got.find('#'), std::string::npos);
}

}  // namespace
}  // namespace vx::net
