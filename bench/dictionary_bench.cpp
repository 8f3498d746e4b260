// Dictionary inserts and lookups of string keys beside std::unordered_map
// with the same hash and fold, in one run. The dictionary side goes the way
// compiled code does: every key and value is boxed into a variant for the
// call and released after it. Not a test: it prints figures only.
//
// Usage: dictionary_bench [scale]   (scale multiplies the key count)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/text/foldtable.h"
#include "runtime/core/text/string.h"
#include "runtime/services/dictionary.h"
#include "runtime/services/variant.h"

namespace {

volatile int64_t g_sink;

template <typename Work>
double Seconds(Work work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct FoldHash {
    size_t operator()(const std::string& s) const { return vx::FoldedTextHash(s.data(), int32_t(s.size())); }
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

    ObjectHandle dictionary = CreateInstance(vx::DictionaryClass());
    const double dictInsert = Seconds([&] {
        for (int32_t i = 0; i < n; ++i) {
            ObjectHandle key = stringToVariant(keys[size_t(i)]);
            ObjectHandle value = intToVariant(i);
            dictionaryValueSetter(dictionary, key, value);
            RuntimeUnlockObject(key);
            RuntimeUnlockObject(value);
        }
    });
    const double dictLookup = Seconds([&] {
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
    const int32_t bins = dictionaryGetBins(dictionary, 0);

    std::unordered_map<std::string, int32_t, FoldHash, FoldEq> map;
    const double mapInsert = Seconds([&] {
        for (int32_t i = 0; i < n; ++i) map[texts[size_t(i)]] = i;
    });
    const double mapLookup = Seconds([&] {
        int64_t sum = 0;
        for (int32_t i = n - 1; i >= 0; --i) sum += map.find(texts[size_t(i)])->second;
        g_sink = sum;
    });

    std::printf("%d string keys; Dictionary ends with %d bins, the map with %zu buckets\n", int(n), int(bins),
                map.bucket_count());
    std::printf("%-8s Dictionary %8.3f s   unordered_map %8.3f s   ratio %5.2f\n", "insert", dictInsert, mapInsert,
                dictInsert / mapInsert);
    std::printf("%-8s Dictionary %8.3f s   unordered_map %8.3f s   ratio %5.2f\n", "lookup", dictLookup, mapLookup,
                dictLookup / mapLookup);
    std::printf("%-8s Dictionary %8.3f s   unordered_map %8.3f s   ratio %5.2f\n", "both", dictInsert + dictLookup,
                mapInsert + mapLookup, (dictInsert + dictLookup) / (mapInsert + mapLookup));
    RuntimeUnlockObject(dictionary);
    for (StringHandle k : keys) RuntimeUnlockString(k);
    return 0;
}
