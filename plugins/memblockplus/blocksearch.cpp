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

}  // namespace

int32_t FindPattern(BlockView b, int32_t srcOfs, int32_t maxBytes, const uint8_t* pattern, int32_t n) {
    if (b.IsNil() || !pattern) return kBadArguments;
    const int64_t span = maxBytes == 0 ? b.size : maxBytes;
    const int64_t end = int64_t(srcOfs) + span;
    const int64_t size = b.size == 0 ? end : b.size;
    if (n <= 0 || span <= 0 || srcOfs < 0 || srcOfs >= size) return kBadArguments;
    const int64_t last = std::min(std::min(size, end) - n, kLastOffset);
    // Candidates by the first byte (memchr), confirmed by the rest (memcmp).
    const uint8_t first = pattern[0];
    for (int64_t p = srcOfs; p <= last; ++p) {
        const void* hit = std::memchr(b.data + p, first, size_t(last - p + 1));
        if (!hit) return kNotFound;
        p = static_cast<const uint8_t*>(hit) - b.data;
        if (std::memcmp(b.data + p + 1, pattern + 1, size_t(n - 1)) == 0) return int32_t(p);
    }
    return kNotFound;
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
