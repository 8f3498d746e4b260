/*
 * Formats a number by a digit-place pattern in two scans of one section. Format picks the section
 * by the value's sign, and ScanSection counts its places, percent signs and marks. MakeDigits then
 * prints the scaled absolute value, rounded to the section's decimal places, into a stack buffer.
 * Writer walks the same section again, placing integer digits by their distance from the point,
 * fraction digits in order, and the sign, separators and exponent where their marks stand.
 */
#include "runtime/core/text/stringformat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "runtime/core/text/decimalprint.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/text/stringnumber.h"
#include "runtime/core/text/textlocale.h"

namespace vx {
namespace {

// Matched without case against the whole pattern, then replaced by kScientificPattern.
constexpr char kScientificName[] = "Scientific";
constexpr char kScientificPattern[] = "-#.000000E+";
constexpr int kMaxSections = 3;

// A double's exact value never needs more fraction digits than these, so
// larger requests only add zeros, which are stripped anyway.
constexpr int kMaxFixedPrecision = 1074;
constexpr int kMaxScientificPrecision = 800;
// Room for 309 integer digits, the point and the fraction of either form.
constexpr size_t kDigitBufferBytes = 1408;

// A span of the pattern, not NUL-terminated; n may be 0.
struct Section {
    const char* text;
    int32_t n;
};

// What one scan of a section finds.
struct Layout {
    // Places after the exponent mark count in neither field, and each percent sign multiplies the
    // value by 100 once.
    int integerPlaces = 0;
    int decimalPlaces = 0;
    int percent = 0;
    bool grouping = false;
    bool exponential = false;
};

// The digits to place: integer part, fraction without trailing zeros,
// and the decimal exponent in exponential notation.
struct Digits {
    const char* integer;
    int32_t integerCount;
    const char* fraction;
    int32_t fractionCount;
    int exponent;
};

bool IsPlace(char c) { return c == '#' || c == '0'; }

// A backslash skips the next byte, so an escaped ";" stays text, and only the first two unescaped
// ";" split: "#;-#;0;x" gives "#", "-#" and "0;x", whose ";" is then written as text.
int SplitSections(const char* spec, int32_t n, Section (&sections)[kMaxSections]) {
    int count = 1;
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (spec[i] == '\\') {
            ++i;
        } else if (spec[i] == ';' && count < kMaxSections) {
            sections[count - 1] = {spec + start, i - start};
            start = i + 1;
            ++count;
        }
    }
    sections[count - 1] = {spec + start, n - start};
    return count;
}

Layout ScanSection(const Section& s) {
    Layout layout;
    bool afterPoint = false;
    for (int32_t i = 0; i < s.n; ++i) {
        char c = s.text[i];
        if (c == '\\') {
            ++i;
        } else if (IsPlace(c)) {
            if (layout.exponential) continue;
            ++(afterPoint ? layout.decimalPlaces : layout.integerPlaces);
        } else if (c == '.') {
            if (!layout.exponential) afterPoint = true;
        } else if (c == '%') {
            ++layout.percent;
        } else if (c == ',') {
            layout.grouping = true;
        } else if (c == 'e' || c == 'E') {
            layout.exponential = true;
        }
    }
    return layout;
}

// Converts v (>= 0, finite) with the section's decimal places into buffer.
Digits MakeDigits(double v, const Layout& layout, char* buffer) {
    Digits d{};
    char* end;
    if (layout.exponential) {
        int precision = layout.decimalPlaces < kMaxScientificPrecision ? layout.decimalPlaces : kMaxScientificPrecision;
        end = PrintScientific(buffer, buffer + kDigitBufferBytes, v, precision).ptr;
        // The printed text ends in 'e' and the exponent; a leading '+' is skipped before parsing,
        // and the mantissa ends at the 'e'.
        char* mark = static_cast<char*>(std::memchr(buffer, 'e', size_t(end - buffer)));
        std::from_chars(mark + (mark[1] == '+' ? 2 : 1), end, d.exponent);
        end = mark;
    } else {
        int precision = layout.decimalPlaces < kMaxFixedPrecision ? layout.decimalPlaces : kMaxFixedPrecision;
        end = PrintFixed(buffer, buffer + kDigitBufferBytes, v, precision).ptr;
    }
    char* point = static_cast<char*>(std::memchr(buffer, '.', size_t(end - buffer)));
    char* integerEnd = point ? point : end;
    d.integer = buffer;
    d.integerCount = int32_t(integerEnd - buffer);
    // In fixed notation an integer part of 0 is no digit at all, so that "#"
    // places stay empty and "0" places show it.
    if (!layout.exponential && d.integerCount == 1 && buffer[0] == '0') d.integerCount = 0;
    d.fraction = point ? point + 1 : end;
    while (end > d.fraction && end[-1] == '0') --end;
    d.fractionCount = int32_t(end - d.fraction);
    return d;
}

// Writes one section in a single pass. It holds references to the caller's Digits and Layout,
// which must outlive Write, and Write moves its text out, so each Writer writes once.
class Writer {
public:
    Writer(const Digits& digits, const Layout& layout, int sign)
        : digits_(digits),
          layout_(layout),
          sign_(sign),
          decimal_(textlocale::DecimalSeparator()),
          thousands_(textlocale::ThousandsSeparator()),
          placesLeft_(layout.integerPlaces) {}

    std::string Write(const Section& s) {
        for (int32_t i = 0; i < s.n; ++i) {
            char c = s.text[i];
            if (c == '\\') {
                if (i + 1 < s.n) out_ += s.text[++i];
            } else if (IsPlace(c) && !inExponent_) {
                if (afterPoint_) {
                    FractionPlace(c);
                } else {
                    IntegerPlace(c);
                }
            } else if (IsPlace(c)) {
                // Exponent places not taken right after the "e" stay empty.
            } else if (c == '.') {
                if (!afterPoint_ && !inExponent_) {
                    // With no integer places, every integer digit is written just before the
                    // point.
                    if (layout_.integerPlaces == 0) Surplus(0);
                    afterPoint_ = true;
                }
                out_ += decimal_;
            } else if (c == ',') {
                // A grouping request, not text.
            } else if (c == '+') {
                if (sign_ != 0) out_ += sign_ < 0 ? '-' : '+';
            } else if (c == '-') {
                if (sign_ < 0) out_ += '-';
            } else if ((c == 'e' || c == 'E') && !inExponent_) {
                // A second 'e' falls through to text. Exponent returns the position after what it
                // used, one less here because the loop steps on.
                out_ += c;
                inExponent_ = true;
                i = Exponent(s, i + 1) - 1;
            } else {
                out_ += c;
            }
        }
        return std::move(out_);
    }

private:
    // Integer digit k places left of the point, grouped when asked.
    void IntegerDigit(int k, char digit) {
        out_ += digit;
        // A separator follows each digit whose distance from the point is a nonzero multiple of 3.
        // Example: 1234567 with "#,##0": the first place (k 3) writes the surplus 1, 2 and 3, a
        // separator after the 1, then 4 and a separator; the last three places write 5, 6 and 7,
        // giving "1,234,567".
        if (layout_.grouping && k > 0 && k % 3 == 0) out_ += thousands_;
    }

    // The integer digits that have no place of their own: from digit index
    // `from` (counted from the point) up to the highest.
    void Surplus(int from) {
        for (int k = digits_.integerCount - 1; k >= from; --k) {
            IntegerDigit(k, digits_.integer[digits_.integerCount - 1 - k]);
        }
    }

    void IntegerPlace(char place) {
        // placesLeft_ counts down, so k is this place's distance from the point; the first place
        // also writes the digits above the highest place.
        int k = --placesLeft_;
        if (k == layout_.integerPlaces - 1) Surplus(layout_.integerPlaces);
        // Places above the digits write '0' or nothing: 5 with "#,##0" leaves three places empty
        // and gives "5", and 0 has no integer digits, so its '0' place writes "0".
        if (k < digits_.integerCount) {
            IntegerDigit(k, digits_.integer[digits_.integerCount - 1 - k]);
        } else if (place == '0') {
            IntegerDigit(k, '0');
        }
    }

    void FractionPlace(char place) {
        int j = fractionUsed_++;
        if (j < digits_.fractionCount) {
            out_ += digits_.fraction[j];
        } else if (place == '0') {
            out_ += '0';
        }
    }

    // Lays out the exponent from section position i (just after the "e");
    // returns the position after what it used.
    int32_t Exponent(const Section& s, int32_t i) {
        // Only '0' places widen the exponent; '#' places are used up without effect. Example:
        // exponent -5 with "E+00" writes "-05" after the E, and exponent 3 writes "+03".
        bool alwaysSign = false;
        if (i < s.n && (s.text[i] == '+' || s.text[i] == '-')) alwaysSign = s.text[i++] == '+';
        int width = 0;
        for (; i < s.n && IsPlace(s.text[i]); ++i) {
            if (s.text[i] == '0') ++width;
        }
        if (digits_.exponent < 0) {
            out_ += '-';
        } else if (alwaysSign) {
            out_ += '+';
        }
        // The negation is done unsigned, so the lowest int cannot overflow.
        unsigned magnitude = digits_.exponent < 0 ? 0u - unsigned(digits_.exponent) : unsigned(digits_.exponent);
        char text[12];
        auto r = std::to_chars(text, text + sizeof text, magnitude);
        for (auto n = r.ptr - text; n < width; ++n) out_ += '0';
        out_.append(text, r.ptr);
        return i;
    }

    const Digits& digits_;
    const Layout& layout_;
    const int sign_;
    const char decimal_;
    const char thousands_;
    int placesLeft_;
    int fractionUsed_ = 0;
    bool afterPoint_ = false;
    bool inExponent_ = false;
    std::string out_;
};

StringHandle Format(double x, StringHandle spec) {
    const char* specText = StringBytes(spec);
    int32_t specLength = StringLength(spec);
    if (FoldEqual(specText, specLength, kScientificName, int32_t(sizeof kScientificName - 1))) {
        specText = kScientificPattern;
        specLength = int32_t(sizeof kScientificPattern - 1);
    }
    Section sections[kMaxSections];
    const int count = SplitSections(specText, specLength, sections);
    const int sign = x < 0 ? -1 : (x > 0 ? 1 : 0);
    // A negative value takes the second section when there is one. Zero takes the third only when
    // all three exist; every other case takes the first. -0.0 and NaN are neither below nor above
    // 0, so they count as zero.
    const Section& section = sign < 0                  ? sections[count > 1 ? 1 : 0]
                             : sign == 0 && count == 3 ? sections[2]
                                                       : sections[0];
    const Layout layout = ScanSection(section);

    double v = std::fabs(x);
    // Scaling stops once the value overflows: 1e307 with "%" becomes infinite and gives the Str
    // text of an infinity with x's sign.
    for (int i = 0; i < layout.percent && std::isfinite(v); ++i) v *= 100;
    if (!std::isfinite(v)) {
        char text[kStrTextMax + 1];
        int32_t n = FormatStrText(std::isnan(v) ? v : std::copysign(v, x), text);
        return NewString(text, n);
    }
    char buffer[kDigitBufferBytes];
    const Digits digits = MakeDigits(v, layout, buffer);
    const std::string out = Writer(digits, layout, sign).Write(section);
    return NewString(out.data(), int32_t(out.size()));
}

}  // namespace
}  // namespace vx

extern "C" StringHandle StringFormat(double x, StringHandle spec) {
    try {
        return vx::Format(x, spec);
    } catch (const std::bad_alloc&) {
        vx::RuntimeOutOfMemory(0);
    }
}
