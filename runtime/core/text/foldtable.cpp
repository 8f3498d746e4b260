/*
 * Builds a 256-entry fold table at compile time and compares byte strings through it. FoldOf maps
 * one byte, the macros expand it for every value from 0 to 255 in order, and FoldCompare and
 * FoldEqual read the result through FoldByte.
 */
#include "runtime/core/text/foldtable.h"

namespace vx {
namespace {

struct FoldPair {
    uint8_t from;
    uint8_t to;
};

// The upper-case mapping of the 8-bit name character set beyond ASCII.
constexpr FoldPair kExtraFolds[] = {
    {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81}, {0x8D, 0x82}, {0x8E, 0x83},
    {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA}, {0x93, 0xED}, {0x94, 0xEB}, {0x95, 0xEC}, {0x96, 0x84},
    {0x97, 0xEE}, {0x98, 0xF1}, {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD}, {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3},
    {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE}, {0xD8, 0xD9}, {0xF5, 0x49},
};
static_assert(sizeof(kExtraFolds) / sizeof(kExtraFolds[0]) == 30, "fold pair count");

// ASCII letters fold arithmetically, other bytes by a linear search of the pairs, and any unlisted
// byte maps to itself; 'q' gives 'Q'.
constexpr uint8_t FoldOf(int c) {
    if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 'A');
    for (const FoldPair& pair : kExtraFolds) {
        if (pair.from == c) return pair.to;
    }
    return uint8_t(c);
}

}  // namespace

// Constant-initialised, so it is ready before any static constructor runs.
#define VX_FOLD4(n) FoldOf(n), FoldOf(n + 1), FoldOf(n + 2), FoldOf(n + 3)
#define VX_FOLD16(n) VX_FOLD4(n), VX_FOLD4(n + 4), VX_FOLD4(n + 8), VX_FOLD4(n + 12)
#define VX_FOLD64(n) VX_FOLD16(n), VX_FOLD16(n + 16), VX_FOLD16(n + 32), VX_FOLD16(n + 48)
const uint8_t kFoldTable[256] = {VX_FOLD64(0), VX_FOLD64(64), VX_FOLD64(128), VX_FOLD64(192)};
#undef VX_FOLD64
#undef VX_FOLD16
#undef VX_FOLD4

int FoldCompare(const char* a, int32_t na, const char* b, int32_t nb) {
    const int32_t common = na < nb ? na : nb;
    for (int32_t i = 0; i < common; ++i) {
        const int fa = FoldByte(uint8_t(a[i]));
        const int fb = FoldByte(uint8_t(b[i]));
        // The first differing folded byte decides, as the int difference of the two unsigned
        // values.
        if (fa != fb) return fa - fb;
    }
    // With an equal common prefix the shorter sorts first: "ab" against "ABC" gives -1.
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

bool FoldEqual(const char* a, int32_t na, const char* b, int32_t nb) {
    // Differing lengths fail before any byte is read.
    if (na != nb) return false;
    for (int32_t i = 0; i < na; ++i) {
        if (FoldByte(uint8_t(a[i])) != FoldByte(uint8_t(b[i]))) return false;
    }
    return true;
}

}  // namespace vx
