#include "decimalscan.h"

#include <charconv>
#include <limits>

namespace vx {
namespace {

inline bool IsScanSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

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
    auto r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return none;
    if (r.ec == std::errc::result_out_of_range) value = OutOfRange(p, r.ptr);
    return DecimalScan{negative ? -value : value, int32_t(r.ptr - text)};
}

}  // namespace vx
