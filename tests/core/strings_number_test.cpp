// Conversions between numbers and text: Str, Val, CStr, CDbl, Hex/Oct/Bin and
// Format, with the prefix rules of the decimal reader.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "runtime/core/text/decimalscan.h"
#include "runtime/core/text/stringformat.h"
#include "runtime/core/text/stringnumber.h"
#include "runtime/core/text/decimalprint.h"
#include "runtime/core/text/textlocale.h"
#include "tests/support/stringhandles.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Writes the locale's separators where a test text has "," and ".".
std::string Localise(std::string text) {
    // Commas are marked first so each original ',' and '.' is mapped once; a separator written by
    // the second loop is never converted again.
    for (char& c : text) {
        if (c == ',') c = '\x01';
    }
    for (char& c : text) {
        if (c == '.') c = vx::textlocale::DecimalSeparator();
        if (c == '\x01') c = vx::textlocale::ThousandsSeparator();
    }
    return text;
}

struct StrCase {
    double x;
    const char* text;
};

// 1000000 and 0.00001 stay fixed while 1000001 and 0.000001 switch to six decimals and a
// three-digit exponent; exact ties round away from zero, so 12345675 gives 1.234568e+007 and
// 12345665 gives 1.234567e+007.
TEST(StringStr, FixedAndExponentialTexts) {
    const StrCase cases[] = {
        {2, "2"},
        {0.1, "0.1"},
        {1234.5678, "1234.5678"},
        {1.0 / 3, "0.3333333"},
        {1000000, "1000000"},
        {-1000000, "-1000000"},
        {-7, "-7"},
        {1000001, "1.000001e+006"},
        {0.000001, "1.000000e-006"},
        {-0.0, "0"},
        {0, "0"},
        {100, "100"},
        {0.5, "0.5"},
        {0.00001, "0.00001"},
        {-2.5, "-2.5"},
        {-1e-7, "-1.000000e-007"},
        {123456789, "1.234568e+008"},
        {1e300, "1.000000e+300"},
        {-1.7976931348623157e308, "-1.797693e+308"},
        {5e-324, "4.940656e-324"},
        {0.12345678, "0.1234568"},
        // Exact ties round away from zero, as the platform's C library prints them.
        {0.00390625, "0.0039063"},
        {-0.00390625, "-0.0039063"},
        {1000000.5, "1.000001e+006"},
        {12345675, "1.234568e+007"},
        {12345665, "1.234567e+007"},
        {12345670, "1.234567e+007"},
        {0.00000390625, "3.906250e-006"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Take(StringStr(c.x)), c.text) << c.x;
    }
}

TEST(StringStr, CStrUsesTheLocaleDecimalSeparator) {
    // CStr writes the locale's decimal separator but no grouping; 7 has no point to localise.
    EXPECT_EQ(Take(runCStr(1234.5)), Localise("1234.5"));
    EXPECT_EQ(Take(runCStr(1000001)), Localise("1.000001e+006"));
    EXPECT_EQ(Take(runCStr(7)), "7");
}

struct ScanCase {
    const char* text;
    double value;
    int32_t consumed;
};

// consumed counts bytes taken, leading whitespace included, and 0 means no number; an exponent is
// taken only with a digit after it, so "1e+" stops after "1", a sign must touch the digits, so " -
// 1" fails, and "0x1p3" yields only its leading 0.
TEST(DecimalScan, PrefixRules) {
    const ScanCase cases[] = {
        {"  3.5kg", 3.5, 5},
        {"abc", 0, 0},
        {"", 0, 0},
        {"1e3", 1000, 3},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"1E-2x", 0.01, 4},
        {"-.5", -0.5, 3},
        {"+", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {"+-1", 0, 0},
        {" - 1", 0, 0},
        {"1.2.3", 1.2, 3},
        {"5.", 5, 2},
        {".5", 0.5, 2},
        {"+7", 7, 2},
        {"1,5", 1, 1},
        {"\t\n\v\f\r 7", 7, 7},
        {"\xA0"
         "1",
         0, 0},
        {"2.9", 2.9, 3},
        {"-2.9", -2.9, 4},
        {"007", 7, 3},
        // Not numbers to the classic runtime's "%lf".
        {"inf", 0, 0},
        {"-infinity", 0, 0},
        {"nan", 0, 0},
        {"0x1p3", 0, 1},
        // Out of range: infinity or zero, keeping the sign.
        {"1e400", kInf, 5},
        {"-1e400", -kInf, 6},
        {"0.001e-400", 0, 10},
        {"1e-400", 0, 6},
        {"0.000001e320", kInf, 12},
        {"1e99999999999999999999", kInf, 22},
        {"0e99999999999999999999", 0, 22},
    };
    for (const auto& c : cases) {
        vx::DecimalScan r = vx::ScanDecimal(c.text, int32_t(std::strlen(c.text)));
        EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(r.consumed, c.consumed) << '"' << c.text << '"';
    }
    // The scan stops at the given length, not at a NUL.
    EXPECT_EQ(vx::ScanDecimal("12345", 3).value, 123);
    // Negative zero and a negative underflow keep their sign bit, which comparing with 0 could not
    // show.
    EXPECT_TRUE(std::signbit(vx::ScanDecimal("-0", 2).value));
    EXPECT_TRUE(std::signbit(vx::ScanDecimal("-1e-999", 7).value));
}

// 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even 2^53;
// 9007199254740995 goes up to 2^53 + 4; 1.7976931348623159e308 rounds past the largest double, so
// infinity.
TEST(DecimalScan, CorrectlyRounded) {
    // Expected values are the compiler's own (correctly rounded) literals.
    const ScanCase cases[] = {
        {"0.1", 0.1, 3},
        {"2.2250738585072011e-308", 2.2250738585072011e-308, 23},
        {"2.2250738585072012e-308", 2.2250738585072012e-308, 23},
        {"9007199254740993", 9007199254740993.0, 16},
        {"9007199254740995", 9007199254740995.0, 16},
        {"9007199254740992", 9007199254740992.0, 16},
        {"0.9007199254740993", 0.9007199254740993, 18},
        {"99999999999999999999", 99999999999999999999.0, 20},
        {"0.0000000000000000000001", 1e-22, 24},
        {"0.00000000000000000000001", 1e-23, 25},
        {"1234567.1234567", 1234567.1234567, 15},
        // Exactly halfway between 1 and the next double: ties to even.
        {"1.00000000000000011102230246251565404236316680908203125", 1.0, 55},
        {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002, 55},
        {"123456789012345678901234567890", 123456789012345678901234567890.0, 30},
        {"4.9406564584124654e-324", 4.9406564584124654e-324, 23},
        {"1.7976931348623157e308", 1.7976931348623157e308, 22},
        {"1.7976931348623159e308", kInf, 22},
    };
    for (const auto& c : cases) {
        vx::DecimalScan r = vx::ScanDecimal(c.text, int32_t(std::strlen(c.text)));
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.consumed, c.consumed) << c.text;
    }
}

TEST(DecimalScan, VeryLongDigitStrings) {
    // 5000 ones lie far past the double range, so infinity, yet every digit counts as consumed.
    std::string ones(5000, '1');
    vx::DecimalScan r = vx::ScanDecimal(ones.data(), int32_t(ones.size()));
    EXPECT_EQ(r.value, kInf);
    EXPECT_EQ(r.consumed, 5000);

    // 400 zeros push the 1 below the smallest subnormal: zero, with all but the trailing x
    // consumed.
    std::string small = "0." + std::string(400, '0') + "1x";
    r = vx::ScanDecimal(small.data(), int32_t(small.size()));
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(r.consumed, int32_t(small.size()) - 1);

    // 0.1 written with 3000 more digits of zeros: still exactly 0.1.
    std::string tenth = "0.1" + std::string(3000, '0');
    r = vx::ScanDecimal(tenth.data(), int32_t(tenth.size()));
    EXPECT_EQ(r.value, 0.1);

    // Many digits just above the halfway point between 1 and the next double.
    std::string above = "1.00000000000000011102230246251565404236316680908203125" + std::string(2000, '0') + "1";
    r = vx::ScanDecimal(above.data(), int32_t(above.size()));
    EXPECT_EQ(r.value, 1.0000000000000002);
}

// Short numbers without an exponent take a quicker path than long ones; both
// must agree with a correctly rounded parser on every digit count and point
// position around the limits of that path.
TEST(DecimalScan, ShortNumbersMatchTheGeneralParser) {
    // Fixed seed so a failing text recurs; 1 to 21 digits, with a point at a random place in two
    // cases of three, and from_chars as the correctly rounded reference for both value and
    // stopping point.
    std::mt19937 random(20261212);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + int(random() % 21);
        std::string text;
        for (int d = 0; d < digits; ++d) text += char('0' + random() % 10);
        if (random() % 3) text.insert(random() % (text.size() + 1), ".");
        double expected = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(r.ec, std::errc()) << text;
        vx::DecimalScan scan = vx::ScanDecimal(text.data(), int32_t(text.size()));
        ASSERT_EQ(scan.value, expected) << text;
        ASSERT_EQ(scan.consumed, int32_t(r.ptr - text.data())) << text;
    }
}

struct ValCase {
    const char* text;
    double value;
};

// Val reads &h, &o and &b literals: in hex any letter counts from 10 (G is 16, z is 35), in binary
// other bytes are skipped, and an unknown base letter gives 0; the result wraps to signed 32 bits,
// so &hFFFFFFFF is -1 and &h100000001 is 1.
TEST(StringVal, BaseLiteralsAndDecimals) {
    const ValCase cases[] = {
        {"&hFF", 255},
        {"&b101", 5},
        {"&o17", 15},
        {"&x1", 0},
        {"&HG", 16},
        {"&hz", 35},
        {"&H7FFFFFFF", 2147483647},
        {"&hFFFFFFFF", -1},
        {"&h100000001", 1},  // wraps at 32 bits
        {"&b1 0-1", 5},      // other bytes are skipped
        {"&o19", 1},
        {"&h", 0},
        {"&", 0},
        {"  3.5kg", 3.5},
        {"abc", 0},
        {"1e3", 1000},
        {"1e", 1},
        {"-.5", -0.5},
        {"1.2.3", 1.2},
        {"0.1", 0.1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringVal(Text(c.text)), c.value) << c.text;
    }
    // A null string reads as 0.
    EXPECT_EQ(StringVal(nullptr), 0);
}

TEST(StringVal, CDblDropsGroupingAndReadsTheLocalePoint) {
    // CDbl drops the thousands separators before reading, so 1,234,567.25 becomes 1234567.25.
    EXPECT_EQ(runCDbl(Text(Localise("1,234,567.25"))), 1234567.25);
    EXPECT_EQ(runCDbl(Text(Localise("-0.5"))), -0.5);
    EXPECT_EQ(runCDbl(Text("&hFF")), 255);
    EXPECT_EQ(runCDbl(nullptr), 0);
    // Longer than the stack copy.
    std::string longText = Localise("1,000") + std::string(600, '0');
    EXPECT_EQ(runCDbl(Text(longText)), kInf);
}

TEST(StringBases, HexOctBin) {
    struct Case {
        int32_t n;
        const char* hex;
        const char* oct;
        const char* bin;
    };
    // Negative numbers print their 32-bit two's complement, so -1 is FFFFFFFF and INT_MIN is
    // 80000000; other values get no leading zeros.
    const Case cases[] = {
        {-1, "FFFFFFFF", "37777777777", "11111111111111111111111111111111"},
        {0, "0", "0", "0"},
        {1, "1", "1", "1"},
        {255, "FF", "377", "11111111"},
        {std::numeric_limits<int32_t>::min(), "80000000", "20000000000", "10000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Take(RuntimeHex(c.n)), c.hex) << c.n;
        EXPECT_EQ(Take(RuntimeOct(c.n)), c.oct) << c.n;
        EXPECT_EQ(Take(RuntimeBin(c.n)), c.bin) << c.n;
    }
}

struct FormatCase {
    double x;
    const char* spec;
    const char* text;  // "," and "." stand for the locale's separators
};

// Exact ties by the value's lowest set bit, for places on both sides of the
// point.
TEST(DecimalTie, HalfwayValuesOnly) {
    // place counts decimal digits right of the point, negative ones left of it; 0.00390625 is
    // 2^-8, eight decimals ending in 5, so a tie when rounding to 7 places and exact at 8; 125 at
    // -2 lies between 100 and 200 but not at 150, while 1250 is halfway between 1200 and 1300.
    const struct {
        double x;
        int place;
        bool tie;
    } cases[] = {
        {2.5, 0, true},
        {-2.5, 0, true},
        {2.5, 1, false},
        {0.25, 1, true},
        {0.25, 0, false},
        {0.3, 0, false},
        {0.00390625, 7, true},
        {0.00390625, 8, false},
        {1000000.5, 0, true},
        {12345675, -1, true},
        {12345665, -1, true},
        {12345670, -1, false},
        {1234567.5 * 8, -1, false},
        {25, -1, true},
        {125, -2, false},
        {1250, -2, true},
        {50, -2, true},
        {0, 0, false},
        {5e-324, 1073, true},
        {5e-324, 1074, false},
    };
    for (const auto& c : cases) EXPECT_EQ(vx::IsDecimalTie(c.x, c.place), c.tie) << c.x << " at " << c.place;
}

TEST(StringFormat, Patterns) {
    // Rounding is half away from zero (2.5 gives 3, -0.125 gives -0.13); a sign appears only where
    // the pattern has '-' or '+', and '+' leaves zero unsigned; each '%' scales by 100, so 0.5
    // under "0%%" is 5000; with three sections -0.0 takes the zero one, with two a zero takes the
    // first; a backslash makes the next byte literal and a lone trailing one is dropped.
    const FormatCase cases[] = {
        {1234.567, "#,##0.00", "1,234.57"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0, "#,##0.00", "0.00"},
        {5, "0,000", "0,005"},
        {-1234.5, "#,##0.00", "1,234.50"},  // the sign only where asked
        {-1234.5, "-#,##0.00", "-1,234.50"},
        {0.256, "0.0%", "25.6%"},
        {2.5, "0", "3"},
        {3.5, "0", "4"},
        {0.25, "0.0", "0.3"},
        {-0.125, "-0.00", "-0.13"},
        {0.375, "0.00", "0.38"},
        {0.5, "0%%", "5000%%"},
        {1.5, "#.##", "1.5"},
        {0.5, "#.##", ".5"},
        {2, "#.##", "2."},
        {12345, "#", "12345"},
        {12345, "0", "12345"},
        {123456, "##0", "123456"},
        {5, "000", "005"},
        {1234567, ".00", "1234567.00"},
        {3, "+0.0", "+3.0"},
        {-3, "+0.0", "-3.0"},
        {0, "+0.0", "0.0"},
        {1234.5, "-#.000000E+", "1.234500E+3"},
        {-1234.5, "Scientific", "-1.234500E+3"},
        {0.00012, "sCIENTIFIC", "1.200000E-4"},
        {0, "Scientific", "0.000000E+0"},
        {1234.5, "0.00e+00", "1.23e+03"},
        {0.012, "0.0E-00", "1.2E-02"},
        {12000, "0.0E-0", "1.2E4"},
        {12000, "0.0E", "1.2E4"},
        {1234, "#,##0;(#,##0);\\z\\e\\r\\o", "1,234"},
        {-1234, "#,##0;(#,##0);\\z\\e\\r\\o", "(1,234)"},
        {0, "#,##0;(#,##0);\\z\\e\\r\\o", "zero"},
        {-0.0, "0;minus;nil", "nil"},
        {0, "0.0;-0.0", "0.0"},  // one ";": zero takes the first
        {-2, "0.0;-0.0", "-2.0"},
        {-2, "0;\\(0\\);", "(2)"},
        {5, "\\#0", "#5"},
        {5, "0\\;0", "0;5"},
        {3, "0 \\k\\g", "3 kg"},
        {7, "\\\\0", "\\7"},
        {5, "0\\", "5"},
        {5, "", ""},
        {kInf, "#", "INF"},
        {-kInf, "-#", "-INF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Take(StringFormat(c.x, Text(c.spec))), Localise(c.text)) << c.x << " \"" << c.spec << '"';
    }
    // A null pattern formats to empty, as an empty one does.
    EXPECT_EQ(Take(StringFormat(42, nullptr)), "");
}

TEST(StringFormat, HugeValuesAndPlaceCounts) {
    // 309 digits and 102 separators.
    std::string grouped = Take(StringFormat(1e308, Text("#,##0")));
    // 309 digits in groups of three need 102 separators: 309 + 102 = 411.
    EXPECT_EQ(grouped.size(), 411u);
    EXPECT_EQ(grouped.substr(0, 4), Localise("100,"));

    // More places than a double has digits: zeros fill the "0" places.
    std::string pattern = "0." + std::string(3000, '0');
    std::string third = Take(StringFormat(1.0 / 3, Text(pattern)));
    // "0", the point and 3000 places.
    ASSERT_EQ(third.size(), 3002u);
    EXPECT_EQ(third.substr(0, 8), Localise("0.333333"));
    EXPECT_EQ(third.back(), '0');

    std::string hashes = "#." + std::string(3000, '#');
    // '#' places drop trailing zeros, and with no digit before the point none is printed.
    EXPECT_EQ(Take(StringFormat(0.25, Text(hashes))), Localise(".25"));

    // Scaling past the double range.
    EXPECT_EQ(Take(StringFormat(1e300, Text(std::string(200, '%')))), "INF");
}

}  // namespace
