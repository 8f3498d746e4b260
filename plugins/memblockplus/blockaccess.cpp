/*
 * Reads and writes typed values at byte offsets in a BlockView, each access first asking the view
 * whether the range fits. A read out of range answers 0, false or an empty string, and a write out
 * of range does nothing. Fixed-width values are copied with memcpy, so any offset works and values
 * keep the machine's byte order. String and swap members need only their start to fit and cut the
 * length to the room left. 64-bit integers are exchanged as text through FormatInt64 and
 * ParseInt64.
 */
#include "plugins/memblockplus/blockaccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/memblockplus/int64text.h"

namespace memblockplus {
namespace {

constexpr int32_t kOSTypeBytes = 4;

template <typename T>
T Load(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Store(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// numBytes cut to the room left from offset in a sized block.
int64_t CutToRoom(BlockView b, int32_t offset, int32_t numBytes) {
    const int64_t room = b.RoomFrom(offset);
    // A negative room means the view has no known size, and numBytes is kept; with room 10 and
    // numBytes 16 the answer is 10.
    return room < 0 ? numBytes : std::min<int64_t>(numBytes, room);
}

// A start offset for the members that reach from offset to the end: it must
// lie inside a sized block (or at its end when `endAllowed`).
bool StartFits(BlockView b, int32_t offset, bool endAllowed) { return b.Fits(offset, endAllowed ? 0 : 1); }

}  // namespace

// The end offset is accepted, so the address just past the last byte can be returned.
uint8_t* Address(BlockView b, int32_t offset) { return StartFits(b, offset, true) ? b.data + offset : nullptr; }

double GetDouble(BlockView b, int32_t offset) { return b.Fits(offset, 8) ? Load<double>(b.data + offset) : 0.0; }
void SetDouble(BlockView b, int32_t offset, double value) {
    if (b.Fits(offset, 8)) Store<double>(b.data + offset, value);
}

bool GetBool(BlockView b, int32_t offset) { return b.Fits(offset, 1) && b.data[offset] != 0; }
void SetBool(BlockView b, int32_t offset, bool value) {
    if (b.Fits(offset, 1)) b.data[offset] = value ? 1 : 0;
}

std::string GetOSType(BlockView b, int32_t offset) {
    if (!b.Fits(offset, kOSTypeBytes)) return std::string();
    return std::string(reinterpret_cast<const char*>(b.data + offset), kOSTypeBytes);
}
void SetOSType(BlockView b, int32_t offset, const char* text, int32_t n) {
    if (!b.Fits(offset, kOSTypeBytes)) return;
    // n is clamped to 0..4 and the rest is zero-filled: "ab" with n = 2 writes 'a', 'b', 0, 0; a
    // negative n writes four zeros.
    const int32_t used = std::clamp(n, 0, kOSTypeBytes);
    std::memcpy(b.data + offset, text, size_t(used));
    std::memset(b.data + offset + used, 0, size_t(kOSTypeBytes - used));
}

std::string GetString(BlockView b, int32_t offset, int32_t numBytes) {
    if (numBytes < 0 || !StartFits(b, offset, true)) return std::string();
    return std::string(reinterpret_cast<const char*>(b.data + offset), size_t(CutToRoom(b, offset, numBytes)));
}
void SetString(BlockView b, const char* text, int32_t n, int32_t offset) {
    // Needs n > 0 and a byte at offset; at most the room left is copied, and no terminator is
    // written.
    if (n <= 0 || !StartFits(b, offset, false)) return;
    std::memcpy(b.data + offset, text, size_t(CutToRoom(b, offset, n)));
}

double GetULong(BlockView b, int32_t offset) {
    return b.Fits(offset, 4) ? double(Load<uint32_t>(b.data + offset)) : 0.0;
}

uint32_t ULongBits(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is the first double above the 64-bit range; -2^63 is in it.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    int64_t whole;
    if (value >= kTwoTo63)
        whole = INT64_MAX;
    else if (value < -kTwoTo63)
        whole = INT64_MIN;
    else
        whole = int64_t(value);  // truncates toward zero
    return uint32_t(uint64_t(whole));
}
void SetULong(BlockView b, int32_t offset, double value) {
    if (b.Fits(offset, 4)) Store<uint32_t>(b.data + offset, ULongBits(value));
}

std::string GetInt64Str(BlockView b, int32_t offset) {
    return b.Fits(offset, 8) ? FormatInt64(Load<int64_t>(b.data + offset)) : std::string();
}
void SetInt64Str(BlockView b, int32_t offset, const char* text, int32_t n) {
    int64_t value;
    // Text that does not parse leaves the block unchanged.
    if (b.Fits(offset, 8) && ParseInt64(text, n, &value)) Store<int64_t>(b.data + offset, value);
}

void SwapBytes(BlockView b, int32_t offset, int32_t numBytes) {
    // Reverses the bytes in place, cut to the room left: 01 02 03 04 with numBytes 4 becomes 04 03
    // 02 01.
    if (numBytes <= 0 || !StartFits(b, offset, false)) return;
    uint8_t* first = b.data + offset;
    std::reverse(first, first + CutToRoom(b, offset, numBytes));
}

}  // namespace memblockplus
