#include "runtime/core/text/stringnumber.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/core/text/decimalprint.h"
#include "runtime/core/text/decimalscan.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/text/textlocale.h"

namespace vx {
namespace {

// Str switches to exponential notation outside this magnitude range.
constexpr double kStrFixedMin = 0.00001;
constexpr double kStrFixedMax = 1000000.0;
constexpr int kStrFixedDigits = 7;
constexpr int kStrExponentDigits = 6;
constexpr int kClassicExponentWidth = 3;

// Infinities and NaN have no digits; they read as these words.
constexpr char kInfinityText[] = "INF";
constexpr char kNegativeInfinityText[] = "-INF";
constexpr char kNanText[] = "NAN";

// Texts that runCDbl rewrites are copied here first; longer ones go to the
// runtime heap.
constexpr int32_t kCDblStackBytes = 256;

const char kDigitLetters[] = "0123456789ABCDEF";

int32_t CopyWord(const char* word, char* out) {
    auto n = int32_t(std::strlen(word));
    std::memcpy(out, word, size_t(n) + 1);
    return n;
}

// Value of one digit byte of an "&" literal in the given base, or -1 for a
// byte that is skipped.
int DigitOf(char c, uint32_t base) {
    if (base == 16) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
        if (c >= 'a' && c <= 'z') return c - 'a' + 10;
        return -1;
    }
    if (c >= '0' && c < char('0' + base)) return c - '0';
    return -1;
}

StringHandle BaseText(int32_t n, unsigned bitsPerDigit) {
    // 32 binary digits at most, filled from the end.
    char text[32];
    char* p = text + sizeof text;
    uint32_t v = uint32_t(n);
    const uint32_t mask = (1u << bitsPerDigit) - 1;
    do {
        *--p = kDigitLetters[v & mask];
        v >>= bitsPerDigit;
    } while (v != 0);
    return NewString(p, int32_t(text + sizeof text - p));
}

// Writes an exponent as the classic runtime does: sign always, at least
// three digits. Returns the end of what was written.
char* WriteClassicExponent(char* out, int exponent) {
    *out++ = exponent < 0 ? '-' : '+';
    unsigned magnitude = exponent < 0 ? 0u - unsigned(exponent) : unsigned(exponent);
    char digits[12];
    auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    for (auto width = r.ptr - digits; width < kClassicExponentWidth; ++width) *out++ = '0';
    std::memcpy(out, digits, size_t(r.ptr - digits));
    return out + (r.ptr - digits);
}

}  // namespace

int32_t FormatStrText(double x, char* out) {
    if (std::isnan(x)) return CopyWord(kNanText, out);
    if (std::isinf(x)) return CopyWord(x < 0 ? kNegativeInfinityText : kInfinityText, out);
    if (x == 0) x = 0;  // negative zero prints as 0
    const double e = std::fabs(x);
    char* end;
    if (e <= kStrFixedMax && x == std::trunc(x)) {
        // Whole numbers have no fraction digits to trim.
        end = std::to_chars(out, out + kStrTextMax, int32_t(x)).ptr;
    } else if (e >= kStrFixedMin && e <= kStrFixedMax) {
        end = PrintFixed(out, out + kStrTextMax, x, kStrFixedDigits).ptr;
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    } else {
        end = PrintScientific(out, out + kStrTextMax, x, kStrExponentDigits).ptr;
        // Rewrite the exponent to the classic runtime's three digits.
        char* mark = end;
        while (*--mark != 'e') {}
        int exponent = 0;
        std::from_chars(mark + (mark[1] == '+' ? 2 : 1), end, exponent);
        end = WriteClassicExponent(mark + 1, exponent);
    }
    *end = 0;
    return int32_t(end - out);
}

double ValText(const char* text, int32_t n) {
    if (n > 1 && text[0] == '&') {
        uint32_t base;
        switch (text[1]) {
            case 'B':
            case 'b':
                base = 2;
                break;
            case 'H':
            case 'h':
                base = 16;
                break;
            case 'O':
            case 'o':
                base = 8;
                break;
            default:
                return 0;
        }
        uint32_t v = 0;  // wraps like the language's 32-bit integer
        for (int32_t i = 2; i < n; ++i) {
            int d = DigitOf(text[i], base);
            if (d >= 0) v = v * base + uint32_t(d);
        }
        return double(int32_t(v));
    }
    return ScanDecimal(text, n).value;
}

}  // namespace vx

using namespace vx;

extern "C" StringHandle StringStr(double x) {
    char text[kStrTextMax + 1];
    int32_t n = FormatStrText(x, text);
    return NewString(text, n);
}

extern "C" StringHandle runCStr(double x) {
    char text[kStrTextMax + 1];
    int32_t n = FormatStrText(x, text);
    if (char* point = static_cast<char*>(std::memchr(text, '.', size_t(n)))) {
        *point = textlocale::DecimalSeparator();
    }
    return NewString(text, n);
}

// A line of a data file is mostly a short run of digits: read here without
// the general reader's calls. Nine digits always fit in 32 bits.
extern "C" double StringVal(StringHandle s) {
    constexpr int32_t kPlainDigits = 9;
    const char* text = StringBytes(s);
    const int32_t n = StringLength(s);
    if (n > 0 && n <= kPlainDigits) {
        uint32_t value = 0;
        int32_t i = 0;
        for (; i < n; ++i) {
            const uint32_t digit = uint32_t(uint8_t(text[i])) - '0';
            if (digit > 9) break;
            value = value * 10 + digit;
        }
        if (i == n) return double(int32_t(value));
    }
    return ValText(text, n);
}

extern "C" double runCDbl(StringHandle s) {
    const int32_t n = StringLength(s);
    const char* source = StringBytes(s);
    const char thousands = textlocale::ThousandsSeparator();
    const char decimal = textlocale::DecimalSeparator();

    char stackCopy[kCDblStackBytes];
    char* copy = n <= kCDblStackBytes ? stackCopy : static_cast<char*>(RuntimeHeapAllocateOrDie(size_t(n)));
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        char c = source[i];
        if (c == thousands) continue;
        copy[m++] = c == decimal ? '.' : c;
    }
    double value = ValText(copy, m);
    if (copy != stackCopy) RuntimeHeapRelease(copy, size_t(n));
    return value;
}

extern "C" StringHandle RuntimeHex(int32_t n) { return BaseText(n, 4); }
extern "C" StringHandle RuntimeOct(int32_t n) { return BaseText(n, 3); }
extern "C" StringHandle RuntimeBin(int32_t n) { return BaseText(n, 1); }
