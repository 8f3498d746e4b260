// Dictionaries natively: keys and positions, growth and rebuilding, removal
// and shrinking, the raises, releases that re-enter the dictionary, and a
// randomized run against std::unordered_map with the same fold.
#include "runtime/services/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "raise_double.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/services/variant.h"

namespace {

using namespace vx;

// Returns a string variant that the caller must unlock. The temporary string handle is unlocked
// before returning.
ObjectHandle Text(const std::string& s) {
    StringHandle text = NewString(s.data(), int32_t(s.size()));
    ObjectHandle v = stringToVariant(text);
    RuntimeUnlockString(text);
    return v;
}

// Copies by length rather than up to a NUL, so bytes such as 0x8A come back intact.
std::string TextOf(ObjectHandle variant) {
    StringHandle s = variantToString(variant);
    std::string t(StringBytes(s), size_t(StringLength(s)));
    RuntimeUnlockString(s);
    return t;
}

// Each test gets a new dictionary in SetUp, which is unlocked in TearDown.
class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override { d_ = CreateInstance(DictionaryClass()); }
    void TearDown() override { RuntimeUnlockObject(d_); }

    DictionaryObject* Raw() { return reinterpret_cast<DictionaryObject*>(d_); }

    // Sets key -> value, releasing the caller's variants.
    void Set(ObjectHandle key, ObjectHandle value) {
        dictionaryValueSetter(d_, key, value);
        RuntimeUnlockObject(key);
        RuntimeUnlockObject(value);
    }
    void SetInt(int32_t key, int32_t value) { Set(intToVariant(key), intToVariant(value)); }
    bool Has(ObjectHandle key) {
        bool has = dictionaryHasKey(d_, key);
        RuntimeUnlockObject(key);
        return has;
    }
    // The value under key as an integer, or -1 when it raises.
    int32_t Get(ObjectHandle key) {
        // -1 stands for a raise, so the values these tests store are never negative. The key is
        // unlocked after the catch, so it is released on both paths.
        int32_t result = -1;
        try {
            ObjectHandle v = dictionaryValueGetter(d_, key);
            result = variantToInt(v);
            RuntimeUnlockObject(v);
        } catch (const RaisedLanguageException&) {}
        RuntimeUnlockObject(key);
        return result;
    }
    std::string KeyText(int32_t index) {
        ObjectHandle k = dictionaryKey(d_, index);
        std::string t = TextOf(k);
        RuntimeUnlockObject(k);
        return t;
    }
    int32_t Count() { return dictionaryCount(d_, 0); }
    int32_t Bins() { return dictionaryGetBins(d_, 0); }
    // The bin chains and the entry list describe the same entries.
    void ExpectConsistent() {
        // Checks the invariants: each entry chained in bin b has hash % binCount == b, its
        // position lies in [0, count), and entries[position] points back to it. The chains
        // together hold exactly count entries, and count never exceeds capacity.
        const DictionaryObject* d = Raw();
        int32_t linked = 0;
        for (int32_t b = 0; b < d->binCount; ++b) {
            for (const DictionaryEntry* e = d->bins[b]; e; e = e->next) {
                ++linked;
                // An ASSERT here returns only from this helper; the calling test carries on.
                ASSERT_EQ(e->hash % uint32_t(d->binCount), uint32_t(b));
                ASSERT_GE(e->position, 0);
                ASSERT_LT(e->position, d->count);
                ASSERT_EQ(d->entries[e->position], e);
            }
        }
        ASSERT_EQ(linked, d->count);
        ASSERT_LE(d->count, d->capacity);
    }

    ObjectHandle d_ = nullptr;
};

// Returns the raised class name, or "" when f returns normally. Other exception types pass
// through.
std::string Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const RaisedLanguageException& e) {
        return e.className;
    }
    return "";
}

// "A" and "a" fold to one key, so the second Set replaces the value, and Get("A") gives 2. Integer
// 1, double 1.0 and boolean true stay three separate keys, and the text "1" matches none of them,
// so the count is 4.
TEST_F(DictionaryTest, KeysMatchByTypeAndFoldedText) {
    Set(Text("A"), intToVariant(1));
    Set(Text("a"), intToVariant(2));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Get(Text("A")), 2);

    SetInt(1, 10);
    Set(doubleToVariant(1.0), intToVariant(20));
    Set(booleanToVariant(1), intToVariant(30));
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(Get(intToVariant(1)), 10);
    EXPECT_EQ(Get(doubleToVariant(1.0)), 20);
    EXPECT_EQ(Get(booleanToVariant(1)), 30);
    EXPECT_FALSE(Has(Text("1")));
    // Fold-table pairs outside a to z hash apart: two keys, though
    // VariantEqual holds.
    Set(Text("\x8A"
             "x"),
        intToVariant(7));
    EXPECT_FALSE(
        Has(Text("\x80"
                 "X")));
    // Case folding still applies to the letter after 0x8A, so "\x8A" "X" finds the key stored as
    // "\x8A" "x".
    EXPECT_TRUE(
        Has(Text("\x8A"
                 "X")));
    Set(Text("\x80"
             "x"),
        intToVariant(8));
    // The 0x80 spelling became its own key, giving 4 + 2 = 6.
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(Get(Text("\x8A"
                       "X")),
              7);
    ExpectConsistent();
}

// "K0" folds to k0, so the remove finds it. The last entry, k2, then moves into slot 0, so a key's
// position can change whenever another key is removed.
TEST_F(DictionaryTest, RemovalMovesTheLastEntryIntoTheGap) {
    for (const char* k : {"k0", "k1", "k2"}) Set(Text(k), getNilVariant());
    ObjectHandle k0 = Text("K0");
    dictionaryRemove(d_, k0);
    RuntimeUnlockObject(k0);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(KeyText(0), "k2");
    EXPECT_EQ(KeyText(1), "k1");
    ExpectConsistent();
}

TEST_F(DictionaryTest, MissingKeysAndPositionsRaise) {
    SetInt(1, 1);
    ObjectHandle missing = intToVariant(2);
    EXPECT_EQ(Raised([&] { RuntimeUnlockObject(dictionaryValueGetter(d_, missing)); }), "KeyNotFoundException");
    EXPECT_EQ(Raised([&] { dictionaryRemove(d_, missing); }), "KeyNotFoundException");
    // Setting a value under a nil key raises, whereas dictionaryHasKey with a nil key just answers
    // false.
    EXPECT_EQ(Raised([&] { dictionaryValueSetter(d_, nullptr, missing); }), "NilObjectException");
    EXPECT_FALSE(dictionaryHasKey(d_, nullptr));
    RuntimeUnlockObject(missing);
    // With one entry, the only valid position is 0. -1, 1 (equal to the count) and 1000 are all
    // out of bounds.
    for (int32_t index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Raised([&] { RuntimeUnlockObject(dictionaryKey(d_, index)); }), "OutOfBoundsException");
    }
    // A raise leaves the busy flag clear: the next operation goes through.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Get(intToVariant(1)), 1);
}

TEST_F(DictionaryTest, GrowsPastThreeQuartersFull) {
    struct Step {
        int32_t keys;
        int32_t bins;
    };
    // 61 * 3 / 4 = 45: the 46th key asks for 46 * 4 / 3 = 61 bins again, the
    // 47th for 62, which takes 127.
    // Growth stops at 65,521 bins however many keys follow.
    const Step steps[] = {{45, 61},     {46, 61},     {47, 127},     {95, 127},
                          {96, 251},    {1000, 2039}, {5000, 8191},  {100000, 65521}};
    int32_t added = 0;
    for (const Step& s : steps) {
        while (added < s.keys) SetInt(added, added), ++added;
        SCOPED_TRACE(s.keys);
        EXPECT_EQ(Bins(), s.bins);
        // The growth step always follows the current bin count.
        EXPECT_EQ(Raw()->growthStep, DictionaryGrowthStep(s.bins));
        ExpectConsistent();
    }
    for (int32_t k = 0; k < added; k += 97) EXPECT_EQ(Get(intToVariant(k)), k);
}

TEST(DictionarySizes, BinsForCountAndGrowthStep) {
    struct Case {
        int32_t count;
        int32_t bins;
    };
    // Growth stops at 65,521 bins.
    const Case cases[] = {{0, 61},        {46, 61},         {47, 127},       {24000, 32749},     {24562, 32749},
                          {24563, 65521}, {49141, 65521},   {49142, 65521},  {1000000, 65521},   {2000000000, 65521}};
    // Bins are found by computing count * 4 / 3 with integer division, then taking the smallest
    // size in the table that is at least that, with 61 as the minimum. For example, 24562 gives
    // 32749, which fits 32749 bins, while 24563 gives 32750 and moves to 65521.
    for (const Case& c : cases) EXPECT_EQ(DictionaryBinsFor(c.count), c.bins) << c.count;
    struct Step {
        int32_t bins;
        int32_t step;
    };
    const Step steps[] = {{1, 1}, {3, 1}, {4, 1}, {61, 15}, {4099, 1024}, {4100, 1024}, {4093, 1023}};
    // The step is bins / 4, kept between 1 and 1024. For example, 61 gives 15, 4093 gives 1023,
    // and 4100 would give 1025 but is capped at 1024.
    for (const Step& s : steps) EXPECT_EQ(DictionaryGrowthStep(s.bins), s.step) << s.bins;
}

TEST_F(DictionaryTest, BinCountSetByTheProgramStopsGrowth) {
    struct Case {
        int32_t bins;
    };
    // Tiny tables once divided by zero when shrinking and overran the entry
    // list; every count from 1 up works like any other.
    for (int32_t bins : {1, 2, 3, 7, 61}) {
        // For each fixed count, 300 keys never change the bin count. The even keys and then the
        // odd keys are removed, so the entry list shrinks while chains are long.
        SCOPED_TRACE(bins);
        dictionaryRemoveAll(d_);
        dictionarySetBins(d_, 0, bins);
        EXPECT_EQ(Bins(), bins);
        for (int32_t k = 0; k < 300; ++k) SetInt(k, k * 2);
        EXPECT_EQ(Bins(), bins);
        ExpectConsistent();
        for (int32_t k = 0; k < 300; k += 2) {
            ObjectHandle key = intToVariant(k);
            dictionaryRemove(d_, key);
            RuntimeUnlockObject(key);
        }
        ExpectConsistent();
        for (int32_t k = 1; k < 300; k += 2) EXPECT_EQ(Get(intToVariant(k)), k * 2);
        for (int32_t k = 1; k < 300; k += 2) {
            ObjectHandle key = intToVariant(k);
            dictionaryRemove(d_, key);
            RuntimeUnlockObject(key);
        }
        EXPECT_EQ(Count(), 0);
        ExpectConsistent();
    }
    // A count below 1 picks the size from Count and leaves growth on.
    dictionaryRemoveAll(d_);
    for (int32_t k = 0; k < 200; ++k) SetInt(k, k);
    dictionarySetBins(d_, 0, 1);
    dictionarySetBins(d_, 0, 0);
    // Setting the count to 1 and then 0 sizes the table from the count: 200 × 4 / 3 = 266 gives
    // 509. The 400 keys added next reach 533 and grow the table to 1021.
    EXPECT_EQ(Bins(), 509);
    for (int32_t k = 200; k < 400; ++k) SetInt(k, k);
    EXPECT_EQ(Bins(), 1021);
    ExpectConsistent();
}

TEST_F(DictionaryTest, EntryListShrinksAfterRemovals) {
    for (int32_t k = 0; k < 40; ++k) SetInt(k, k);
    // With 40 keys, the table has 61 bins and a step of 15, so the capacity is three steps, that
    // is 45.
    const int32_t step = Raw()->growthStep;  // 15 for 61 bins
    EXPECT_EQ(Raw()->capacity, 45);
    for (int32_t k = 0; k < 40; ++k) {
        ObjectHandle key = intToVariant(k);
        dictionaryRemove(d_, key);
        RuntimeUnlockObject(key);
        const int32_t empty = Raw()->capacity - Count();
        // After each removal, the spare capacity is at most two steps or at most the count. The
        // capacity stays a multiple of the step and above the count, and ends at one step, 15.
        EXPECT_TRUE(empty <= 2 * step || empty <= Count()) << k;
        EXPECT_GT(Raw()->capacity, Count());
        EXPECT_EQ(Raw()->capacity % step, 0);
    }
    EXPECT_EQ(Raw()->capacity, 15);
}

TEST_F(DictionaryTest, RemoveAllStartsAgain) {
    for (int32_t k = 0; k < 100; ++k) SetInt(k, k);
    dictionarySetBins(d_, 0, 1000);
    dictionaryRemoveAll(d_);
    EXPECT_EQ(Count(), 0);
    // RemoveAll drops the fixed count of 1000 and turns growth back on, so 47 keys take the table
    // from 61 to 127 bins again.
    EXPECT_EQ(Bins(), 61);
    for (int32_t k = 0; k < 47; ++k) SetInt(k, k);
    EXPECT_EQ(Bins(), 127);
}

TEST_F(DictionaryTest, ReferencesAreHeldAndReleased) {
    ObjectHandle key = Text("key");
    ObjectHandle first = intToVariant(1);
    ObjectHandle second = intToVariant(2);
    // The dictionary takes one reference to the key and one to the value. Replacing the value
    // releases the old one, the getter hands out an extra reference, and remove releases both the
    // key and the value.
    dictionaryValueSetter(d_, key, first);
    EXPECT_EQ(key->refCount, 2);
    EXPECT_EQ(first->refCount, 2);
    dictionaryValueSetter(d_, key, second);
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(second->refCount, 2);
    ObjectHandle got = dictionaryValueGetter(d_, key);
    EXPECT_EQ(got, second);
    EXPECT_EQ(second->refCount, 3);
    RuntimeUnlockObject(got);
    dictionaryRemove(d_, key);
    EXPECT_EQ(key->refCount, 1);
    EXPECT_EQ(second->refCount, 1);
    // A nil value is stored as an entry and read back as nullptr. That entry holds the key until
    // RemoveAll releases it, which takes the count back to 1.
    dictionaryValueSetter(d_, key, nullptr);
    ObjectHandle none = dictionaryValueGetter(d_, key);
    EXPECT_EQ(none, nullptr);
    dictionaryRemoveAll(d_);
    EXPECT_EQ(key->refCount, 1);
    for (ObjectHandle o : {key, first, second}) RuntimeUnlockObject(o);
}

// An object whose destructor looks its dictionary up: releasing it inside an
// operation would wait on the dictionary's own busy flag forever.
ObjectHandle g_watched = nullptr;
int g_lookups = 0;
// Looks up key 99 in the watched dictionary from inside the destructor and counts each completed
// lookup.
void LookUpOnDestroy(ObjectHandle, ClassObject*) {
    ObjectHandle key = intToVariant(99);
    dictionaryHasKey(g_watched, key);
    ++g_lookups;
    RuntimeUnlockObject(key);
}

TEST_F(DictionaryTest, ReleasedValuesMayUseTheDictionary) {
    // The class is defined once and shared by every run of this test.
    static ClassObject* const cls = [] {
        return ClassKit("DictionaryWatcher").InstanceSize(24).Destructor(LookUpOnDestroy).Define();
    }();
    g_watched = d_;
    g_lookups = 0;
    SetInt(99, 0);
    auto setWatcher = [&](int32_t key) {
        ObjectHandle watcher = CreateInstance(cls);
        Set(intToVariant(key), objectToVariant(watcher));
        RuntimeUnlockObject(watcher);
    };
    setWatcher(1);
    SetInt(1, 0);  // replaced
    setWatcher(2);
    ObjectHandle two = intToVariant(2);
    dictionaryRemove(d_, two);  // removed
    RuntimeUnlockObject(two);
    setWatcher(3);
    dictionaryRemoveAll(d_);  // cleared
    // Three completed lookups, one each for replacement, removal and clearing, show that every
    // release reached a lookup that returned.
    EXPECT_EQ(g_lookups, 3);
}

TEST_F(DictionaryTest, FailedRebuildRaisesAndKeepsTheTable) {
    // 50 keys grow the table to 127 bins. The next two calls each fail to rebuild it: the first
    // through an injected system-heap failure, the second at a size of 0x7FFFFFFF bins.
    for (int32_t k = 0; k < 50; ++k) SetInt(k, k);
    // Tables this large come straight from the system heap.
    SetHeapSystemFailureForTesting(1);
    EXPECT_EQ(Raised([&] { dictionarySetBins(d_, 0, 100000); }), "OutOfMemoryException");
    SetHeapSystemFailureForTesting(0);
    EXPECT_EQ(Raised([&] { dictionarySetBins(d_, 0, 0x7FFFFFFF); }), "OutOfMemoryException");
    EXPECT_EQ(Bins(), 127);
    EXPECT_EQ(Count(), 50);
    ExpectConsistent();
    for (int32_t k = 0; k < 50; ++k) EXPECT_EQ(Get(intToVariant(k)), k);
    SetInt(50, 50);
    // The failed rebuilds left both the table and the growth setting unchanged.
    EXPECT_EQ(Bins(), 127);  // growth still on
}

TEST_F(DictionaryTest, KeyFamiliesSpreadOverBins) {
    struct Family {
        const char* what;
        int32_t count;
        std::function<std::string(int32_t)> key;
    };
    // Hashing only the last 16 bytes of a text would put every long key in
    // one chain; the two-bit shifts of the variant hash give ten thousand
    // numbered keys a few hundred values.
    const Family families[] = {
        {"long keys ending alike", 500, [](int32_t k) { return std::to_string(k) + std::string(40, '.'); }},
        {"numbered keys", 10000,
         [](int32_t k) {
             char text[16];
             std::snprintf(text, sizeof text, "Key%07d", int(k));
             return std::string(text);
         }},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.what);
        dictionaryRemoveAll(d_);
        for (int32_t k = 0; k < f.count; ++k) Set(Text(f.key(k)), intToVariant(k));
        int32_t longest = 0;
        for (int32_t b = 0; b < Raw()->binCount; ++b) {
            int32_t chain = 0;
            for (const DictionaryEntry* e = Raw()->bins[b]; e; e = e->next) ++chain;
            longest = std::max(longest, chain);
        }
        // A chain of 10 is the limit for both families; the middle key is then looked up to check
        // that lookups still succeed.
        EXPECT_LE(longest, 10);
        ExpectConsistent();
        EXPECT_EQ(Get(Text(f.key(f.count / 2))), f.count / 2);
    }
}

// The model: std::unordered_map over texts with the same fold for hashing
// and equality.
struct FoldHash {
    // The model uses the dictionary's own text hash, so its buckets follow the same fold.
    size_t operator()(const std::string& s) const { return DictionaryTextHash(s.data(), int32_t(s.size())); }
};
struct FoldEq {
    // Equality also requires equal folded hashes. This mirrors KeysMatchByTypeAndFoldedText, where
    // fold-table pairs compare equal but hash apart and so stay two keys.
    bool operator()(const std::string& a, const std::string& b) const {
        return FoldEqual(a.data(), int32_t(a.size()), b.data(), int32_t(b.size())) &&
               FoldedTextHash(a.data(), int32_t(a.size())) == FoldedTextHash(b.data(), int32_t(b.size()));
    }
};

TEST_F(DictionaryTest, RandomOperationsMatchAHashMapWithTheSameFold) {
    // A fixed seed makes every run repeat the same 60000 operations.
    std::mt19937 rng(20261213);
    // Keys from a small alphabet with mixed case and fold-table pairs, so
    // that the same key turns up under several spellings.
    const char alphabet[] = {'a', 'A', 'b', 'B', 'z', '\x8A', '\x80', '\xE9', '\x8E', '0'};
    auto randomKey = [&] {
        std::string k(1 + rng() % 4, ' ');
        for (char& c : k) c = alphabet[rng() % sizeof alphabet];
        // About one key in eight gets a run of 20 to 27 'q' characters, making it a long text.
        if (rng() % 8 == 0) k += std::string(20 + rng() % 8, 'q');
        return k;
    };
    std::unordered_map<std::string, int32_t, FoldHash, FoldEq> model;
    for (int step = 0; step < 60000; ++step) {
        const std::string k = randomKey();
        // Half the operations set a value, two tenths remove a key and two tenths read one. The
        // last tenth clears both maps with a 1-in-500 chance.
        const unsigned op = rng() % 10;
        if (op < 5) {
            const int32_t value = int32_t(rng() % 100000);
            Set(Text(k), intToVariant(value));
            model[k] = value;
        } else if (op < 7) {
            auto it = model.find(k);
            ObjectHandle key = Text(k);
            // The remove must raise exactly when the model lacks the key.
            EXPECT_EQ(Raised([&] { dictionaryRemove(d_, key); }), it == model.end() ? "KeyNotFoundException" : "");
            RuntimeUnlockObject(key);
            if (it != model.end()) model.erase(it);
        } else if (op < 9) {
            auto it = model.find(k);
            ASSERT_EQ(Get(Text(k)), it == model.end() ? -1 : it->second) << k;
        } else if (rng() % 500 == 0) {
            dictionaryRemoveAll(d_);
            model.clear();
        }
        // The counts are compared after each step, so the first mismatch stops the test.
        ASSERT_EQ(size_t(Count()), model.size());
    }
    ExpectConsistent();
    // Every key, listed by position, must be in the model exactly once.
    for (int32_t i = 0; i < Count(); ++i) {
        ObjectHandle key = dictionaryKey(d_, i);
        EXPECT_EQ(model.count(TextOf(key)), 1u);
        RuntimeUnlockObject(key);
    }
}

}  // namespace
