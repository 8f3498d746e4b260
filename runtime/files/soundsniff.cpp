/*
 * Decides from the first four bytes of a file whether it holds sound. The RIFF and MIDI signatures
 * are compared first. The bytes are then read as a big-endian word and checked as an MPEG audio
 * frame header, and last the three ID3 bytes are compared.
 */
#include "runtime/files/soundsniff.h"

#include <cstring>

namespace vx::sound {

namespace {

constexpr char kRiff[] = "RIFF";
constexpr char kMidi[] = "MThd";
constexpr char kId3[] = "ID3";

// MPEG audio frame header, read as a big-endian word.
constexpr uint32_t kSyncMask = 0xFFE00000u;     // top 11 bits
constexpr uint32_t kVersionMask = 0x00180000u;  // bits 19-20
constexpr uint32_t kVersionReserved = 0x00080000u;
constexpr uint32_t kLayerMask = 0x00060000u;       // bits 17-18
constexpr uint32_t kBitrateMask = 0x0000F000u;     // bits 12-15
constexpr uint32_t kSampleRateMask = 0x00000C00u;  // bits 10-11
constexpr uint32_t kEmphasisMask = 0x00000003u;    // bits 0-1
constexpr uint32_t kEmphasisReserved = 0x00000002u;

// A word passes only when all eleven sync bits are set and no field holds a value these checks
// reject: the reserved version, a layer of 0, the all-ones sample rate, a bitrate index of 0 or
// all ones, or the reserved emphasis.
bool IsMpegFrameHeader(uint32_t w) {
    if ((w & kSyncMask) != kSyncMask) return false;
    if ((w & kVersionMask) == kVersionReserved) return false;
    if ((w & kLayerMask) == 0) return false;
    if ((w & kSampleRateMask) == kSampleRateMask) return false;
    const uint32_t bitrate = w & kBitrateMask;
    if (bitrate == 0 || bitrate == kBitrateMask) return false;
    return (w & kEmphasisMask) != kEmphasisReserved;
}

}  // namespace

bool LooksLikeSound(const uint8_t* bytes, size_t n) {
    // Fewer than four bytes fail even when the three ID3 bytes are present.
    if (n < kSniffBytes) return false;
    if (std::memcmp(bytes, kRiff, 4) == 0 || std::memcmp(bytes, kMidi, 4) == 0) return true;
    // The word is built byte by byte, so the header is read big-endian whatever the host's byte
    // order.
    const uint32_t w = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    return IsMpegFrameHeader(w) || std::memcmp(bytes, kId3, 3) == 0;
}

}  // namespace vx::sound
