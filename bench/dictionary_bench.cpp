// Dictionary inserts and lookups of string keys beside std::unordered_map
// with the same hash and fold, in one run. The dictionary side goes the way
// compiled code does: every key and value is boxed into a variant for the
// call and released after it. Not a test: it prints figures only.
//
// Usage: dictionary_bench [scale]   (scale multiplies the key count)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/benchclock.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/text/string.h"
#include "runtime/services/dictionary.h"
#include "runtime/services/variant.h"

namespace {

volatile int64_t g_sink;

// A prime above the key count, for the run whose program sets BinCount.
constexpr int32_t kSizedBins = 1048573;

using bench::Seconds;

struct FoldHash {
    size_t operator()(const std::string& s) const { return vx::DictionaryTextHash(s.data(), int32_t(s.size())); }
};
struct FoldEq {
    bool operator()(const std::string& a, const std::string& b) const {
        return vx::FoldEqual(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int64_t scale = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 1;
    const int32_t n = int32_t(1000000 * scale);
    std::vector<std::string> texts;
    std::vector<StringHandle> keys;
    texts.reserve(size_t(n));
    keys.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        char text[24];
        const int len = std::snprintf(text, sizeof text, "Key%07d", int(i));
        texts.emplace_back(text, size_t(len));
        keys.push_back(vx::NewString(text, len));
    }

    // Inserts, then lookups in the reverse order, boxing as compiled code
    // does. `bins` > 0 sets the bin count first, as a program may.
    struct DictionaryRun {
        double insert, lookup;
        int32_t bins;
    };
    auto runDictionary = [&](int32_t bins) {
        DictionaryRun run = {};
        ObjectHandle dictionary = CreateInstance(vx::DictionaryClass());
        if (bins > 0) dictionarySetBins(dictionary, 0, bins);
        run.insert = Seconds([&] {
            for (int32_t i = 0; i < n; ++i) {
                ObjectHandle key = stringToVariant(keys[size_t(i)]);
                ObjectHandle value = intToVariant(i);
                dictionaryValueSetter(dictionary, key, value);
                RuntimeUnlockObject(key);
                RuntimeUnlockObject(value);
            }
        });
        run.lookup = Seconds([&] {
            int64_t sum = 0;
            for (int32_t i = n - 1; i >= 0; --i) {
                ObjectHandle key = stringToVariant(keys[size_t(i)]);
                ObjectHandle value = dictionaryValueGetter(dictionary, key);
                sum += variantToInt(value);
                RuntimeUnlockObject(value);
                RuntimeUnlockObject(key);
            }
            g_sink = sum;
        });
        run.bins = dictionaryGetBins(dictionary, 0);
        RuntimeUnlockObject(dictionary);
        return run;
    };
    // Growth stops at the largest table prime, 65521 bins; a program that
    // expects many keys sets a larger count.
    const DictionaryRun grown = runDictionary(0);
    const DictionaryRun sized = runDictionary(kSizedBins);

    std::unordered_map<std::string, int32_t, FoldHash, FoldEq> map;
    const double mapInsert = Seconds([&] {
        for (int32_t i = 0; i < n; ++i) map[texts[size_t(i)]] = i;
    });
    const double mapLookup = Seconds([&] {
        int64_t sum = 0;
        for (int32_t i = n - 1; i >= 0; --i) sum += map.find(texts[size_t(i)])->second;
        g_sink = sum;
    });

    auto report = [&](const char* what, const DictionaryRun& d) {
        std::printf("Dictionary %s: %d bins; unordered_map: %zu buckets\n", what, int(d.bins), map.bucket_count());
        std::printf("  %-8s Dictionary %8.3f s   unordered_map %8.3f s   ratio %5.2f\n", "insert", d.insert, mapInsert,
                    d.insert / mapInsert);
        std::printf("  %-8s Dictionary %8.3f s   unordered_map %8.3f s   ratio %5.2f\n", "lookup", d.lookup, mapLookup,
                    d.lookup / mapLookup);
        std::printf("  %-8s Dictionary %8.3f s   unordered_map %8.3f s   ratio %5.2f\n", "both", d.insert + d.lookup,
                    mapInsert + mapLookup, (d.insert + d.lookup) / (mapInsert + mapLookup));
    };
    std::printf("%d string keys\n", int(n));
    report("grown by itself", grown);
    report("with BinCount set first", sized);
    for (StringHandle k : keys) RuntimeUnlockString(k);
    return 0;
}
