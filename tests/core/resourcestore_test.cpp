// The resource store after the image: entries found by their 1-based index,
// and counts, offsets and lengths that a damaged store may set to anything.
#include "runtime/core/image/resourcestore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vx::image;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

void PutBE32(std::vector<uint8_t>* store, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*store)[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

std::string Entry(const std::vector<uint8_t>& store, int32_t index) {
    StoreEntry e;
    if (!FindStoreEntry(store.data(), store.size(), index, &e)) return "<none>";
    return std::string(e.bytes, e.bytes + e.size);
}

TEST(ResourceStore, EntriesByIndex) {
    const std::vector<uint8_t> store = BuildResourceStore({Bytes("first"), Bytes(""), Bytes("third entry")});
    // Count 3, offsets 0, 9, 13, then each entry behind its length.
    EXPECT_EQ(store.size(), 4u + 12u + 9u + 4u + 15u);
    EXPECT_EQ(store[3], 3);
    const struct {
        int32_t index;
        std::string want;
    } cases[] = {{1, "first"}, {2, ""}, {3, "third entry"}, {0, "<none>"}, {4, "<none>"}, {-1, "<none>"}};
    for (const auto& c : cases) EXPECT_EQ(Entry(store, c.index), c.want) << c.index;
}

TEST(ResourceStore, DamagedStoresFindNothing) {
    const std::vector<uint8_t> good = BuildResourceStore({Bytes("abc"), Bytes("defgh")});
    const struct {
        const char* what;
        size_t at;  // where a big-endian word is overwritten
        uint32_t value;
        int32_t index;
    } cases[] = {
        {"count past the store", 0, 1000, 1},
        {"count that wraps in 32 bits", 0, 0x40000001u, 1},
        {"offset past the store", 8, 1000, 2},
        {"offset that wraps in 32 bits", 8, 0xFFFFFFF0u, 2},
        {"length past the store", 12, 100, 1},
        {"length that wraps in 32 bits", 12, 0xFFFFFFFFu, 1},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> store = good;
        PutBE32(&store, c.at, c.value);
        EXPECT_EQ(Entry(store, c.index), "<none>") << c.what;
    }
    // Every truncation of the good store: entries that still fit are found,
    // no other.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<uint8_t> store(good.begin(), good.begin() + long(cut));
        EXPECT_EQ(Entry(store, 1), cut >= 4 + 8 + 4 + 3 ? "abc" : "<none>") << cut;
        EXPECT_EQ(Entry(store, 2), "<none>") << cut;
    }
    StoreEntry e;
    EXPECT_FALSE(FindStoreEntry(nullptr, 0, 1, &e));
}

}  // namespace
