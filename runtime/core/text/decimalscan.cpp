#include "runtime/core/text/decimalscan.h"

#include <charconv>
#include <limits>

namespace vx {
namespace {

inline bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exponents are saturated here; anything this large is far outside the
// range of a double either way.
constexpr int64_t kExponentSaturation = 1000000000;

// The value of a number too large or too small for a double: infinity when
// its first significant digit lies left of the point, zero otherwise.
double OutOfRange(const char* p, const char* end) {
    int64_t lead = 0;  // decimal position of the first significant digit
    bool significant = false;
    for (; p < end && IsDigit(*p); ++p) {
        significant = significant || *p != '0';
        if (significant) ++lead;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p) && !significant; ++p) {
            significant = *p != '0';
            if (!significant) --lead;
        }
        while (p < end && IsDigit(*p)) ++p;
    }
    int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        for (; p < end && IsDigit(*p); ++p) {
            if (exponent < kExponentSaturation) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    return lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Integers below 2^53 and powers of ten up to 1e22 are exact doubles, so
// one division of the two is correctly rounded.
constexpr uint64_t kExactIntegerLimit = uint64_t(1) << 53;
constexpr int kMaxFastDigits = 19;
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxFastFractionDigits = int(sizeof kExactPowersOfTen / sizeof kExactPowersOfTen[0]) - 1;

// a / b rounded once to double. The x87 unit divides to its 64-bit
// precision and the store rounds again, which can differ in the last bit;
// with its precision control at 53 bits the one rounding is to double.
inline double DivideOnce(double a, double b) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
    constexpr uint16_t kPrecisionControl = 0x0300;
    constexpr uint16_t kDoublePrecision = 0x0200;
    uint16_t saved = 0;
    __asm__ volatile("fnstcw %0" : "=m"(saved));
    const uint16_t narrowed = uint16_t((saved & ~kPrecisionControl) | kDoublePrecision);
    volatile double dividend = a, divisor = b, quotient;
    __asm__ volatile("fldcw %0" : : "m"(narrowed) : "memory");
    quotient = dividend / divisor;
    __asm__ volatile("fldcw %0" : : "m"(saved) : "memory");
    return quotient;
#else
    return a / b;
#endif
}

// The common short number without an exponent ("49931", "2.9"), read
// without the general parser. False when the text needs that parser. The
// first nine digits collect in 32 bits, which is quicker on a 32-bit target.
bool ScanShortDecimal(const char* p, const char* end, double* value, const char** stop) {
    constexpr int kNarrowDigits = 9;
    uint32_t narrow = 0;
    uint64_t wide = 0;
    int digits = 0;
    int fractionDigits = 0;
    auto take = [&](char c) {
        if (digits < kNarrowDigits) {
            narrow = narrow * 10 + uint32_t(c - '0');
        } else {
            if (digits == kNarrowDigits) wide = narrow;
            wide = wide * 10 + uint32_t(c - '0');
        }
        return ++digits <= kMaxFastDigits;
    };
    for (; p < end && IsDigit(*p); ++p) {
        if (!take(*p)) return false;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p, ++fractionDigits) {
            if (!take(*p)) return false;
        }
    }
    if (digits == 0 || (p < end && (*p == 'e' || *p == 'E'))) return false;
    if (digits > kNarrowDigits && wide > kExactIntegerLimit) return false;
    if (fractionDigits > kMaxFastFractionDigits) return false;
    const double mantissa = digits <= kNarrowDigits ? double(int32_t(narrow)) : double(int64_t(wide));
    *value = fractionDigits == 0 ? mantissa : DivideOnce(mantissa, kExactPowersOfTen[fractionDigits]);
    *stop = p;
    return true;
}

}  // namespace

DecimalScan ScanDecimal(const char* text, int32_t n) {
    DecimalScan none{0.0, 0};
    if (!text || n <= 0) return none;
    const char* p = text;
    const char* end = text + n;
    while (p < end && IsScanSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Only digits or a point may start the number: this keeps out the
    // "inf" and "nan" words that the parser below would otherwise accept.
    if (p == end || !(IsDigit(*p) || *p == '.')) return none;

    // The general format reads exactly the prefix "%lf" takes from here:
    // digits, an optional fraction, and an exponent only when digits follow
    // the "e" and its sign; hexadecimal floats are not part of it.
    double value = 0.0;
    const char* stop = nullptr;
    if (ScanShortDecimal(p, end, &value, &stop)) return DecimalScan{negative ? -value : value, int32_t(stop - text)};
    auto r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return none;
    if (r.ec == std::errc::result_out_of_range) value = OutOfRange(p, r.ptr);
    return DecimalScan{negative ? -value : value, int32_t(r.ptr - text)};
}

}  // namespace vx
