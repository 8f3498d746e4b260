#include "runtime/core/text/decimalprint.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vx {
namespace {

constexpr int kMantissaBits = 53;
// 5^23 exceeds every 53-bit odd part.
constexpr int kMaxFivePower = 22;
// Room for the digits of any scientific tie, its sign and its exponent.
constexpr size_t kTieDigitsBytes = 1100;

// Rounds exact digits that end in the tie's "5" away from zero: drops the 5
// (and a point left bare) and adds one unit in the last kept place. Returns
// the new end; a carry out of the first digit writes one more character,
// which fits where the 5 was.
char* DropTieDigit(char* first, char* end, bool* carried) {
    --end;
    if (end[-1] == '.') --end;
    char* start = first + (*first == '-');
    for (char* d = end; d > start;) {
        --d;
        if (*d == '.') continue;
        if (*d != '9') {
            ++*d;
            *carried = false;
            return end;
        }
        *d = '0';
    }
    std::memmove(start + 1, start, size_t(end - start));
    *start = '1';
    *carried = true;
    return end + 1;
}

}  // namespace

// x = odd * 2^b. x * 10^place is a half-integer exactly when
// 2 * x * 10^place = odd * 5^place * 2^(b + place + 1) is an odd integer:
// b == -(place + 1), and for a negative place the odd part holds 5^-place.
bool IsDecimalTie(double x, int place) {
    if (x == 0 || !std::isfinite(x)) return false;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);
    uint64_t odd = uint64_t(std::ldexp(fraction, kMantissaBits));
    int lowBit = exponent - kMantissaBits;
    while ((odd & 1) == 0) {
        odd >>= 1;
        ++lowBit;
    }
    if (lowBit != -(place + 1)) return false;
    if (place >= 0) return true;
    if (-place > kMaxFivePower) return false;
    uint64_t five = 1;
    for (int i = 0; i < -place; ++i) five *= 5;
    return odd % five == 0;
}

std::to_chars_result PrintFixed(char* first, char* last, double x, int precision) {
    if (!IsDecimalTie(x, precision)) return std::to_chars(first, last, x, std::chars_format::fixed, precision);
    // One place more shows the tie exactly: the digits, then "5".
    std::to_chars_result r = std::to_chars(first, last, x, std::chars_format::fixed, precision + 1);
    if (r.ec != std::errc()) return r;
    bool carried = false;
    r.ptr = DropTieDigit(first, r.ptr, &carried);
    return r;
}

std::to_chars_result PrintScientific(char* first, char* last, double x, int precision) {
    std::to_chars_result r = std::to_chars(first, last, x, std::chars_format::scientific, precision);
    if (r.ec != std::errc()) return r;
    // The tie's place follows from the printed exponent. When rounding
    // carried into a new power of ten it went away from zero already; the
    // exponent then names a place no value of this size is a tie at.
    const char* mark = static_cast<const char*>(std::memchr(first, 'e', size_t(r.ptr - first)));
    int exponent = 0;
    if (mark) std::from_chars(mark + (mark[1] == '+' ? 2 : 1), r.ptr, exponent);
    if (!IsDecimalTie(x, precision - exponent)) return r;
    char digits[kTieDigitsBytes];
    std::to_chars_result exact =
        std::to_chars(digits, digits + sizeof digits, x, std::chars_format::scientific, precision + 1);
    if (exact.ec != std::errc()) return r;
    char* e = static_cast<char*>(std::memchr(digits, 'e', size_t(exact.ptr - digits)));
    bool carried = false;
    char* end = DropTieDigit(digits, e, &carried);
    if (carried) {
        // 9.99...95 became 10.00...0: one digit, the point, the zeros.
        char* start = digits + (digits[0] == '-');
        start[1] = '.';
        end = start + (precision > 0 ? 2 + precision : 1);
        for (char* z = start + 2; z < end; ++z) *z = '0';
        ++exponent;
    }
    const size_t mantissa = size_t(end - digits);
    if (last - first < std::ptrdiff_t(mantissa + 2)) return {last, std::errc::value_too_large};
    std::memcpy(first, digits, mantissa);
    char* out = first + mantissa;
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        if (out == last) return {last, std::errc::value_too_large};
        *out++ = '0';
    }
    return std::to_chars(out, last, magnitude);
}

}  // namespace vx
