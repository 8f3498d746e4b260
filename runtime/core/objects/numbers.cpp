#include "runtime/core/objects/numbers.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kIntegerOverflow = std::numeric_limits<int32_t>::min();

// The high word of a double: sign, 11 exponent bits, 20 fraction bits.
constexpr uint32_t kSignBit = 0x80000000u;
constexpr int kExponentShift = 20;
constexpr uint32_t kExponentMask = 0x7FF;
constexpr int kExponentBias = 1023;
constexpr uint32_t kHighFractionMask = 0xFFFFF;
constexpr int kLowFractionBits = 11;  // fraction bits taken from the low word
constexpr int kIntegerBits = 31;
constexpr uint32_t kImplicitBit = 0x80000000u;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// rnd: a SplitMix64 sequence. Its state only ever advances by a constant,
// so threads can share it through one atomic addition.
constexpr uint64_t kRandomIncrement = 0x9E3779B97F4A7C15ull;
constexpr int kRandomMantissaBits = 53;
constexpr double kRandomScale = 1.0 / double(uint64_t(1) << kRandomMantissaBits);

uint64_t RandomSeed() {
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return uint64_t(wall) * kRandomIncrement ^ uint64_t(ticks);
}

uint64_t NextRandom() {
    static std::atomic<uint64_t> state{RandomSeed()};
    uint64_t z = state.fetch_add(kRandomIncrement, std::memory_order_relaxed) + kRandomIncrement;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Sqrt and Log reject negative numbers and NaN the way the C library reports
// a domain error.
bool DomainError(double x) {
    if (!(x < 0.0) && !std::isnan(x)) return false;
    errno = EDOM;
    return true;
}

}  // namespace

extern "C" {

double IntToFP(int32_t value) { return value; }

// Truncation from the bits of the double: the x87 conversion has to switch
// the unit's rounding mode twice, which costs more than this. The value is
// sign * 1.f * 2^e; from e = 31 on it lies outside the integer range, and
// the one truncation there that fits, -2^31, is the overflow mark itself.
int32_t FPToInt(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t high = uint32_t(bits >> 32);
    const int exponent = int((high >> kExponentShift) & kExponentMask) - kExponentBias;
    if (exponent < 0) return 0;
    if (exponent >= kIntegerBits) return kIntegerOverflow;
    // The leading 1 and the top 31 fraction bits; the lower ones never reach
    // the integer part.
    const uint32_t significand =
        kImplicitBit | (high & kHighFractionMask) << kLowFractionBits | uint32_t(bits) >> (32 - kLowFractionBits);
    const uint32_t magnitude = significand >> (kIntegerBits - exponent);
    return (high & kSignBit) ? int32_t(0u - magnitude) : int32_t(magnitude);
}

// Beyond the single range the value is outside the integer range too.
int32_t SingleToInt(double value) {
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return kIntegerOverflow;
    return FPToInt(float(value));
}

int32_t RuntimeShortToInteger(int32_t value) { return int16_t(uint16_t(uint32_t(value) & 0xFFFFu)); }

double RuntimeAbs(double x) { return std::fabs(x); }

// Written through atan so that the ends of the range come out exact: -1
// gives 2 * atan(infinity), which is pi.
double RuntimeACos(double x) {
    if (!(x >= -1.0 && x <= 1.0)) return kNaN;
    return 2.0 * std::atan(std::sqrt((1.0 - x) / (1.0 + x)));
}

double RuntimeASin(double x) { return std::asin(x); }
double RuntimeATan(double x) { return std::atan(x); }
double RuntimeATan2(double y, double x) { return std::atan2(y, x); }
double RuntimeCos(double x) { return std::cos(x); }
double RuntimeSin(double x) { return std::sin(x); }
double RuntimeTan(double x) { return std::tan(x); }
double RuntimeExp(double x) { return std::exp(x); }

double RuntimeLog(double x) {
    if (DomainError(x)) return kNaN;
    if (x == 0.0) return -kInfinity;
    return std::log(x);
}

double RuntimePow(double x, double y) { return std::pow(x, y); }

double RuntimeSqrt(double x) {
    if (DomainError(x)) return kNaN;
    return std::sqrt(x);
}

double RuntimeCeil(double x) { return std::ceil(x); }
double RuntimeFloor(double x) { return std::floor(x); }
double RuntimeRound(double x) { return std::round(x); }
double RuntimeMax(double a, double b) { return a > b ? a : b; }
double RuntimeMin(double a, double b) { return a < b ? a : b; }

double rnd(void) { return double(NextRandom() >> (64 - kRandomMantissaBits)) * kRandomScale; }

int32_t BitwiseAnd(int32_t a, int32_t b) { return a & b; }
int32_t BitwiseOr(int32_t a, int32_t b) { return a | b; }
int32_t BitwiseXor(int32_t a, int32_t b) { return a ^ b; }

}  // extern "C"
