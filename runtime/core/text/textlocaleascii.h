// The ASCII model of the text services: case, character types and byte
// order by ASCII rules, "." and "," as separators, and optionally the lead
// bytes of a double-byte code page (0x81-0x9F, 0xE0-0xFC; 0x81 0x40 is a
// full-width space). The host build runs on it; both builds use it with lead
// bytes for the double-byte test mode.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/text/textlocale.h"

namespace vx::textlocale::ascii {

// Whether the double-byte test mode is on.
inline std::atomic<bool> gSimulateDoubleByte{false};

constexpr uint8_t kFirstLeadLow = 0x81;
constexpr uint8_t kLastLeadLow = 0x9F;
constexpr uint8_t kFirstLeadHigh = 0xE0;
constexpr uint8_t kLastLeadHigh = 0xFC;
constexpr uint8_t kWideSpaceLead = 0x81;
constexpr uint8_t kWideSpaceTrail = 0x40;

inline bool IsLeadByte(uint8_t byte, bool doubleByte) {
    return doubleByte &&
           ((byte >= kFirstLeadLow && byte <= kLastLeadLow) || (byte >= kFirstLeadHigh && byte <= kLastLeadHigh));
}

inline uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; }
inline uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; }

// Converts single-byte characters only; a double-byte character passes whole.
template <uint8_t (*Convert)(uint8_t)>
void ConvertBuffer(char* text, int32_t n, bool doubleByte) {
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (IsLeadByte(c, doubleByte) && i + 1 < n) {
            ++i;
        } else {
            text[i] = char(Convert(c));
        }
    }
}

inline uint16_t ByteType(uint8_t c) {
    uint16_t type = 0;
    if (c >= 'A' && c <= 'Z') type |= kTypeUpper | kTypeAlpha;
    if (c >= 'a' && c <= 'z') type |= kTypeLower | kTypeAlpha;
    if (c >= '0' && c <= '9') type |= kTypeDigit;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) type |= kTypeXDigit;
    if (c == ' ' || (c >= '\t' && c <= '\r')) type |= kTypeSpace;
    if (c == ' ' || c == '\t') type |= kTypeBlank;
    if (c < 0x20 || c == 0x7F) type |= kTypeControl;
    if (c > 0x20 && c < 0x7F && !(type & (kTypeAlpha | kTypeDigit))) type |= kTypePunct;
    return type;
}

inline uint16_t CharType(const char* text, int32_t n, bool doubleByte) {
    if (n <= 0) return 0;
    const uint8_t c = uint8_t(text[0]);
    if (IsLeadByte(c, doubleByte) && n >= 2) {
        return c == kWideSpaceLead && uint8_t(text[1]) == kWideSpaceTrail ? kTypeSpace : kTypeAlpha;
    }
    return ByteType(c);
}

inline int Compare(const char* a, int32_t na, const char* b, int32_t nb, bool ignoreCase) {
    const int32_t common = na < nb ? na : nb;
    for (int32_t i = 0; i < common; ++i) {
        uint8_t ca = uint8_t(a[i]), cb = uint8_t(b[i]);
        if (ignoreCase) {
            ca = Upper(ca);
            cb = Upper(cb);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

constexpr char kDecimalSeparator = '.';
constexpr char kThousandsSeparator = ',';

}  // namespace vx::textlocale::ascii
