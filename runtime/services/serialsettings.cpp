/*
 * Turns stored serial settings into device values through clamped lookups, where each out-of-range
 * input maps to a fixed fallback instead of failing. It also computes write time-outs and
 * receive-buffer splits; the functions share no state.
 */
#include "runtime/services/serialsettings.h"

namespace vx::serial {
namespace {

constexpr uint32_t kBaudTable[] = {300,  600,  1200,  1800,  2400,  3600,  4800,
                                   7200, 9600, 14400, 19200, 28800, 38400, 57600};
// The count comes from the table itself, so adding a rate widens the accepted index range.
constexpr int32_t kBaudCount = int32_t(sizeof kBaudTable / sizeof kBaudTable[0]);
// A byte on the line: start bit, up to 8 data bits, parity, two stop bits.
constexpr uint32_t kMaxBitsPerByte = 12;
constexpr uint32_t kWriteTimeoutMargin = 2000;
// Below the value that means "no time-out".
constexpr uint32_t kLongestTimeout = 0xFFFFFFFEu;

}  // namespace

uint32_t BitsPerSecond(int32_t baud) { return baud >= 0 && baud < kBaudCount ? kBaudTable[baud] : 57600; }

uint8_t DataBits(int32_t bits) { return bits >= 0 && bits <= 3 ? uint8_t(5 + bits) : 8; }

uint8_t StopBitsCode(int32_t stop) { return stop >= 0 && stop <= 2 ? uint8_t(stop) : 0; }

uint8_t ParityCode(int32_t parity) { return parity >= 0 && parity <= 2 ? uint8_t(parity) : 0; }

// Widening to int64_t keeps port + 1 from overflowing at INT32_MAX.
std::string PortName(int32_t port) { return "COM" + std::to_string(int64_t(port) + 1); }

uint32_t WriteTimeoutMilliseconds(uint32_t bitsPerSecond, uint32_t n) {
    if (bitsPerSecond == 0) bitsPerSecond = 300;
    // Rounds up. At 9600 bps and n = 100: (1,200,000 + 9599) / 9600 = 125 ms on the line, so total
    // = 2 × 125 + 2000 = 2250.
    const uint64_t lineTime = (uint64_t(n) * kMaxBitsPerByte * 1000 + bitsPerSecond - 1) / bitsPerSecond;
    const uint64_t total = 2 * lineTime + kWriteTimeoutMargin;
    // Clamping keeps the result below the no-time-out value even for huge n.
    return total > kLongestTimeout ? kLongestTimeout : uint32_t(total);
}

Split TakeFront(const std::string& buffer, int32_t n) {
    if (n <= 0) return {std::string(), buffer};
    if (size_t(n) >= buffer.size()) return {buffer, std::string()};
    return {buffer.substr(0, size_t(n)), buffer.substr(size_t(n))};
}

}  // namespace vx::serial
