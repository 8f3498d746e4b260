// The runtime's case-insensitive string map: hash, fold-table lookup,
// replacement in place, insertion order across removals, key ownership.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/base/heap.h"
#include "runtime/core/text/stringmap.h"

namespace {

// Holds one reference to a runtime string and drops it on destruction, so a string kept alive only
// by the map still shows in TearDown's heap check; copying is deleted so the reference is dropped
// once.
class Key {
public:
    explicit Key(const std::string& text) : s_(vx::NewString(text.data(), int32_t(text.size()))) {}
    ~Key() { RuntimeUnlockString(s_); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    operator StringHandle() const { return s_; }

private:
    StringHandle s_;
};

uint32_t Hash(const std::string& text) { return vx::StringMapHash(text.data(), int32_t(text.size())); }

// Follows orderNext from StringMapFirst, the chain the tests expect in insertion order whatever
// the bucket layout.
std::vector<std::string> KeysInOrder(const vx::StringMap* map) {
    std::vector<std::string> keys;
    for (const vx::StringMapEntry* e = vx::StringMapFirst(map); e; e = e->orderNext) {
        keys.emplace_back(vx::StringBytes(e->key), size_t(vx::StringLength(e->key)));
    }
    return keys;
}

class StringMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Heap use is sampled before the map exists and compared after it is destroyed, so any key
        // or entry the map fails to release fails the test.
        heapAtStart_ = vx::RuntimeHeapBytesInUse();
        map_ = vx::StringMapCreate();
    }
    void TearDown() override {
        vx::StringMapDestroy(map_);
        EXPECT_EQ(vx::RuntimeHeapBytesInUse(), heapAtStart_);
    }
    // 0 stands for a missing key, so the tests store only nonzero values.
    uintptr_t ValueOf(const std::string& text) {
        const vx::StringMapEntry* e = vx::StringMapFindBytes(map_, text.data(), int32_t(text.size()));
        return e ? e->value : 0;
    }

    vx::StringMap* map_ = nullptr;

private:
    uint32_t heapAtStart_ = 0;
};

TEST(StringMapHash, ShiftsInSignedUpperCasedBytes) {
    EXPECT_EQ(Hash(""), 0u);
    EXPECT_EQ(Hash("A"), 0x41u);
    // Each byte is upper-cased, the running hash shifted left by 2 and the byte XORed in: 0x41 <<
    // 2 is 0x104, ^ 0x42 gives 0x146.
    EXPECT_EQ(Hash("ab"), (0x41u << 2) ^ 0x42u);
    EXPECT_EQ(Hash("AB"), Hash("ab"));
    // Bytes are taken as signed, so 0xE9 extends to 0xFFFFFFE9 before the XOR.
    EXPECT_EQ(Hash("\xE9"), 0xFFFFFFE9u);
    EXPECT_EQ(Hash("a\xE9"), (0x41u << 2) ^ 0xFFFFFFE9u);
    // Keys equal under the fold table share their hash.
    EXPECT_EQ(Hash("caf\x8E"), Hash("CAF\x83"));
    EXPECT_EQ(Hash("\xF5"), Hash("i"));
}

TEST_F(StringMapTest, LooksUpWithoutRegardToCase) {
    Key window("Window"), cafe("caf\x8E"), dotless("\xF5x");
    vx::StringMapInsert(map_, window, 1);
    vx::StringMapInsert(map_, cafe, 2);
    vx::StringMapInsert(map_, dotless, 3);
    // A null key counts as its own entry and matches the empty text.
    vx::StringMapInsert(map_, nullptr, 4);
    EXPECT_EQ(vx::StringMapCount(map_), 4);
    EXPECT_EQ(ValueOf("WINDOW"), 1u);
    EXPECT_EQ(ValueOf("window"), 1u);
    EXPECT_EQ(ValueOf("CAF\x83"), 2u);
    EXPECT_EQ(ValueOf("IX"), 3u);
    EXPECT_EQ(ValueOf(""), 4u);
    EXPECT_EQ(ValueOf("Windows"), 0u);
    EXPECT_EQ(ValueOf("Windo"), 0u);
    EXPECT_EQ(ValueOf("caf\xC9"), 0u);
    // A negative length is read as empty, so it finds the null key's value.
    EXPECT_EQ(vx::StringMapFindBytes(map_, "Window", -3)->value, 4u);
    const vx::StringMapEntry* found = vx::StringMapFind(map_, Key("wINDOW"));
    ASSERT_NE(found, nullptr);
    // The entry keeps the handle first inserted, not the one used to search.
    EXPECT_EQ(found->key, static_cast<StringHandle>(window));
}

TEST_F(StringMapTest, EqualHashesStillCompareKeys) {
    // '@' << 2 is 0x100, ^ 'F' (0x46) gives 0x146, as for "AB", so both land in one chain and only
    // the key comparison tells them apart.
    ASSERT_EQ(Hash("@F"), Hash("AB"));
    vx::StringMapInsert(map_, Key("AB"), 1);
    vx::StringMapInsert(map_, Key("@F"), 2);
    EXPECT_EQ(vx::StringMapCount(map_), 2);
    EXPECT_EQ(ValueOf("ab"), 1u);
    EXPECT_EQ(ValueOf("@f"), 2u);
}

TEST_F(StringMapTest, InsertingAPresentKeyReplacesItsValueInPlace) {
    Key first("Name"), second("Other"), again("NAME");
    vx::StringMapInsert(map_, first, 1);
    vx::StringMapInsert(map_, second, 2);
    // Equal under folding, so this replaces the value of "Name" but keeps its key handle and its
    // place in the order.
    vx::StringMapInsert(map_, again, 3);
    EXPECT_EQ(vx::StringMapCount(map_), 2);
    EXPECT_EQ(ValueOf("name"), 3u);
    EXPECT_EQ(KeysInOrder(map_), (std::vector<std::string>{"Name", "Other"}));
    // The map holds one reference to the key it kept and none to the other.
    EXPECT_EQ(static_cast<StringHandle>(first)->refCount, 2);
    EXPECT_EQ(static_cast<StringHandle>(again)->refCount, 1);
}

TEST_F(StringMapTest, IteratesInInsertionOrderAcrossRemovals) {
    std::vector<std::string> expected;
    // Enough keys that every bucket chain holds several.
    for (int i = 0; i < 600; ++i) {
        // 7919 has no factor 2 or 5, so i * 7919 % 1000 never repeats for i below 1000: 600
        // distinct keys in scrambled order.
        const std::string text = "key" + std::to_string(i * 7919 % 1000);
        vx::StringMapInsert(map_, Key(text), uintptr_t(i + 1));
        expected.push_back(text);
    }
    ASSERT_EQ(KeysInOrder(map_), expected);
    for (const std::string& gone : {expected.front(), expected[300], expected.back()}) {
        EXPECT_TRUE(vx::StringMapRemove(map_, Key(gone)));
        EXPECT_FALSE(vx::StringMapRemove(map_, Key(gone)));
        EXPECT_EQ(ValueOf(gone), 0u);
    }
    // Erasing index 300 before the front keeps it pointing at the removed middle key.
    expected.erase(expected.begin() + 300);
    expected.erase(expected.begin());
    expected.pop_back();
    EXPECT_EQ(KeysInOrder(map_), expected);
    EXPECT_EQ(vx::StringMapCount(map_), int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); i += 37) EXPECT_NE(ValueOf(expected[i]), 0u) << expected[i];

    // key0 was removed above; inserted again it goes to the end, not its old place.
    vx::StringMapInsert(map_, Key("KEY0"), 99);
    EXPECT_EQ(KeysInOrder(map_).back(), "KEY0");
}

TEST_F(StringMapTest, RemovingTheOnlyEntryEmptiesTheMap) {
    vx::StringMapInsert(map_, Key("solo"), 1);
    EXPECT_TRUE(vx::StringMapRemove(map_, Key("SOLO")));
    EXPECT_EQ(vx::StringMapCount(map_), 0);
    // With the only entry gone the order chain's head is null too, and the next insert starts it
    // afresh.
    EXPECT_EQ(vx::StringMapFirst(map_), nullptr);
    vx::StringMapInsert(map_, Key("next"), 2);
    EXPECT_EQ(KeysInOrder(map_), std::vector<std::string>{"next"});
}

}  // namespace
