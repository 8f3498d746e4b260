// The memory block plug-in's members on two blocks of exact heap sizes (so
// that the sanitizer sees any byte read or written outside them) with
// offsets, counts and texts from the input; the search is checked against
// std::search and parsed 64-bit texts against their formatting.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzzbytes.h"
#include "plugins/memblockplus/blockaccess.h"
#include "plugins/memblockplus/blocksearch.h"
#include "plugins/memblockplus/blocktransfer.h"
#include "plugins/memblockplus/int64text.h"

namespace {

using namespace memblockplus;

// Mostly small values around the blocks' sizes, sometimes any 32-bit value.
int32_t Argument(vxfuzz::FuzzBytes& in) {
    // When the kind byte's high bit is set, the next four bytes form a little-endian word.
    // Otherwise the next byte is read as signed, giving -128..127 (byte 0xFE gives -2). Bytes past
    // the end of the input read as 0.
    const uint8_t kind = in.Byte();
    if (kind & 0x80) return int32_t(in.Word());
    return int32_t(int8_t(in.Byte()));
}

void CheckSearch(BlockView b, int32_t srcOfs, int32_t maxBytes, const std::string& pattern) {
    const int32_t found = FindString(b, srcOfs, maxBytes, pattern.data(), int32_t(pattern.size()));
    // Each of these argument cases must be refused with -2: an empty pattern, a negative count or
    // offset, an offset at or past the block's end, or a zero count on an empty block.
    if (pattern.empty() || maxBytes < 0 || srcOfs < 0 || srcOfs >= b.size || (maxBytes == 0 && b.size == 0)) {
        if (found != -2) std::abort();
        return;
    }
    // A count of 0 means search to the end of the block, and the end is clipped to the block size.
    // For example, size 10, offset 4 and count 20 give an end of 10. The sum is taken in 64 bits
    // so that a large offset plus count cannot wrap.
    const int64_t end = std::min<int64_t>(b.size, int64_t(srcOfs) + (maxBytes == 0 ? b.size : maxBytes));
    const auto* bytes = reinterpret_cast<const uint8_t*>(pattern.data());
    const uint8_t* at = std::search(b.data + srcOfs, b.data + end, bytes, bytes + pattern.size());
    // std::search returns the end when the pattern is absent, which must match -1. Otherwise the
    // expected value is the index from the block's start, not from srcOfs.
    if (found != (at == b.data + end ? -1 : int32_t(at - b.data))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::FuzzBytes in(data, size);
    // Each size comes from one byte and falls in 1..64. The arrays are value-initialised, so both
    // blocks start as zeros.
    const int32_t sizeA = 1 + in.Byte() % 64, sizeB = 1 + in.Byte() % 64;
    std::unique_ptr<uint8_t[]> a(new uint8_t[size_t(sizeA)]()), b(new uint8_t[size_t(sizeB)]());
    // The third view is default-constructed, so op % 3 picks a nil block a third of the time.
    const BlockView blocks[] = {{a.get(), sizeA}, {b.get(), sizeB}, {}};
    for (int steps = 0; steps < 64 && !in.Done(); ++steps) {
        const uint8_t op = in.Byte();
        // op % 3 picks x, (op / 3) % 3 picks y and (op / 9) % 14 picks the member. For example, op
        // 40 gives x = blocks[1], y = blocks[1] and case 4.
        const BlockView x = blocks[op % 3], y = blocks[(op / 3) % 3];
        const int32_t p = Argument(in), q = Argument(in), r = Argument(in);
        switch ((op / 9) % 14) {
            case 0:
                // Address may point one past the end. The byte is flipped only when the pointer is
                // non-null, the block is non-empty and the pointer is not at the end.
                if (uint8_t* at = Address(x, p); at && x.size && at != x.data + x.size) *at ^= 1;
                break;
            case 1:
                SetDouble(x, p, GetDouble(x, q) + 1);
                break;
            case 2:
                SetBool(x, p, !GetBool(x, q));
                break;
            case 3: {
                const std::string t = GetOSType(x, q);
                SetOSType(x, p, t.data(), int32_t(t.size()));
                break;
            }
            case 4: {
                const std::string t = GetString(x, p, q);
                SetString(y, t.data(), int32_t(t.size()), r);
                break;
            }
            case 5:
                // The eight bytes become any double bit pattern, including NaN, infinities and
                // negatives.
                SetULong(x, p, in.Double());
                (void)GetULong(x, q);
                break;
            case 6: {
                const std::string t = in.Piece();
                SetInt64Str(x, p, t.data(), int32_t(t.size()));
                int64_t v;
                // The format-then-parse round trip is checked only for texts that ParseInt64
                // accepts.
                if (ParseInt64(t.data(), int32_t(t.size()), &v)) {
                    const std::string back = FormatInt64(v);
                    int64_t again;
                    if (!ParseInt64(back.data(), int32_t(back.size()), &again) || again != v) std::abort();
                }
                (void)GetInt64Str(x, q);
                break;
            }
            case 7:
                SwapBytes(x, p, q);
                break;
            case 8:
                CopyBytes(x, p, q, y, r);
                break;
            case 9:
                (void)BytesEqual(x, p, q, y, r);
                break;
            case 10: {
                uint8_t outside[8] = {};
                // The count is at most 8, the size of the stack buffer. Negative counts pass
                // through unchanged.
                CopyBytesToAddress(x, p, std::min(q, 8), outside);
                CopyBytesFromAddress(outside, std::min(q, 8), y, r);
                break;
            }
            case 11:
                // A nil x is replaced by block A, since CheckSearch reads b.data and b.size
                // directly.
                CheckSearch(x.IsNil() ? blocks[0] : x, p, q, in.Piece());
                break;
            case 12:
                (void)FindBytes(x, p, q, y, r, Argument(in));
                break;
            case 13: {
                const std::string t = in.Piece();
                SetString(x, t.data(), int32_t(t.size()), p);
                break;
            }
        }
    }
    return 0;
}
