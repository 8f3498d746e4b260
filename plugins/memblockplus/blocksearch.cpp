#include "plugins/memblockplus/blocksearch.h"

#include <algorithm>
#include <cstring>

namespace memblockplus {
namespace {

constexpr int32_t kBadArguments = -2;
constexpr int32_t kNotFound = -1;
// Offsets are answered as 32-bit values: a search of a block of unknown
// size stops before a match could start beyond them.
constexpr int64_t kLastOffset = INT32_MAX;
// Patterns this long and longer may move to a skip table; shorter ones stay
// with their first byte, where the skips would be too short to pay.
constexpr size_t kSkipTablePattern = 4;
// The first-byte search moves to the skip table once its candidates come
// more often than one per this many bytes (after a few for free): each
// candidate costs a restart of the byte scan and a call of memcmp.
constexpr size_t kBytesPerCandidate = 64;
constexpr size_t kFreeCandidates = 16;

// The first `byte` in [p, stop), two machine words at a time: the
// platform's memchr may go a byte at a time. A word holds the byte where
// (w - ones) & ~w & highs is non-zero for w = word ^ (byte * ones).
const uint8_t* FindByte(const uint8_t* p, const uint8_t* stop, uint8_t byte) {
    using Word = size_t;
    constexpr Word kOnes = ~Word(0) / 0xFF, kHighs = kOnes << 7;
    const Word pattern = kOnes * byte;
    for (; p < stop && reinterpret_cast<uintptr_t>(p) % sizeof(Word) != 0; ++p)
        if (*p == byte) return p;
    // Two words a step; the bytes of the step that holds the byte are
    // looked at one by one below.
    for (; size_t(stop - p) >= 2 * sizeof(Word); p += 2 * sizeof(Word)) {
        Word w[2];
        std::memcpy(w, p, sizeof w);
        w[0] ^= pattern;
        w[1] ^= pattern;
        if ((((w[0] - kOnes) & ~w[0]) | ((w[1] - kOnes) & ~w[1])) & kHighs) break;
    }
    for (; p < stop; ++p)
        if (*p == byte) return p;
    return nullptr;
}

// The first match of pattern[0, n) in hay[0, span) by the skip table of the
// byte under the pattern's last position (Horspool): each mismatch moves the
// pattern to the next place where that byte could line up.
const uint8_t* SearchBySkipTable(const uint8_t* hay, size_t span, const uint8_t* pattern, size_t n) {
    size_t skip[256];
    for (size_t& s : skip) s = n;
    for (size_t i = 0; i + 1 < n; ++i) skip[pattern[i]] = n - 1 - i;
    const uint8_t lastByte = pattern[n - 1];
    for (size_t p = 0; p + n <= span;) {
        const uint8_t c = hay[p + n - 1];
        if (c == lastByte && std::memcmp(hay + p, pattern, n - 1) == 0) return hay + p;
        p += skip[c];
    }
    return nullptr;
}

// The same with candidates found by the first byte (fast on bytes where it
// is rare) and confirmed by the rest, moving to the skip table when
// candidates come too often.
const uint8_t* Search(const uint8_t* hay, size_t span, const uint8_t* pattern, size_t n) {
    const uint8_t* const stop = hay + span - n;  // the last start position
    size_t candidates = 0;
    for (const uint8_t* p = hay; p <= stop; ++p) {
        p = FindByte(p, stop + 1, pattern[0]);
        if (!p) return nullptr;
        if (std::memcmp(p + 1, pattern + 1, n - 1) == 0) return p;
        if (n >= kSkipTablePattern && ++candidates > kFreeCandidates + size_t(p - hay) / kBytesPerCandidate)
            return SearchBySkipTable(p + 1, size_t(stop - p) + n - 1, pattern, n);
    }
    return nullptr;
}

}  // namespace

int32_t FindPattern(BlockView b, int32_t srcOfs, int32_t maxBytes, const uint8_t* pattern, int32_t n) {
    if (b.IsNil() || !pattern) return kBadArguments;
    const int64_t window = maxBytes == 0 ? b.size : maxBytes;
    const int64_t end = int64_t(srcOfs) + window;
    const int64_t size = b.size == 0 ? end : b.size;
    if (n <= 0 || window <= 0 || srcOfs < 0 || srcOfs >= size) return kBadArguments;
    const int64_t last = std::min(std::min(size, end) - n, kLastOffset);
    if (srcOfs > last) return kNotFound;
    const uint8_t* from = b.data + srcOfs;
    const size_t span = size_t(last - srcOfs) + size_t(n);
    const uint8_t* hit = Search(from, span, pattern, size_t(n));
    return hit ? int32_t(hit - b.data) : kNotFound;
}

int32_t FindString(BlockView b, int32_t srcOfs, int32_t maxBytes, const char* text, int32_t n) {
    return FindPattern(b, srcOfs, maxBytes, reinterpret_cast<const uint8_t*>(text), n);
}

int32_t FindBytes(BlockView b, int32_t srcOfs, int32_t maxBytes, BlockView target, int32_t targOfs, int32_t targLen) {
    if (target.IsNil()) return kBadArguments;
    const int64_t n = targLen <= 0 ? int64_t(target.size) - targOfs : targLen;
    if (n <= 0 || targOfs < 0 || (target.size != 0 && targOfs >= target.size)) return kBadArguments;
    if (!target.Fits(targOfs, n)) return kBadArguments;
    return FindPattern(b, srcOfs, maxBytes, target.data + targOfs, int32_t(n));
}

}  // namespace memblockplus
