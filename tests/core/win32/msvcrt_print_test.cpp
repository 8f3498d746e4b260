// The runtime's number printing against the platform's C library itself:
// sprintf loaded from msvcrt.dll (not the replacement the cross compiler
// links), for every conversion Str and Format use: "%.7f" and "%.6e" for
// Str, "%.*f" and "%.*e" for Format. Exact ties at 0 to 8 places over a
// range of magnitudes, then random doubles of every magnitude, wherever the
// text has at most 15 significant digits.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "runtime/core/text/decimalprint.h"
#include "runtime/core/text/string.h"
#include "runtime/core/text/stringnumber.h"

namespace {

using SnPrintf = int(__cdecl*)(char*, size_t, const char*, ...);

SnPrintf PlatformSnPrintf() {
    static SnPrintf routine = [] {
        HMODULE crt = LoadLibraryA("msvcrt.dll");
        return crt ? reinterpret_cast<SnPrintf>(GetProcAddress(crt, "_snprintf")) : nullptr;
    }();
    return routine;
}

// Large enough for "%.8f" of the largest double.
constexpr size_t kTextBytes = 400;

std::string Platform(const char* conversion, int precision, double x) {
    char text[kTextBytes] = {};
    PlatformSnPrintf()(text, sizeof text - 1, conversion, precision, x);
    return text;
}

std::string Runtime(bool scientific, int precision, double x) {
    char text[kTextBytes] = {};
    std::to_chars_result r = scientific ? vx::PrintScientific(text, text + sizeof text, x, precision)
                                        : vx::PrintFixed(text, text + sizeof text, x, precision);
    if (r.ec != std::errc()) return "<no room>";
    std::string s(text, r.ptr);
    if (!scientific) return s;
    // The platform writes three exponent digits.
    const size_t e = s.find('e');
    std::string digits = s.substr(e + 2);
    while (digits.size() < 3) digits.insert(0, "0");
    return s.substr(0, e + 2) + digits;
}

// Str's text made from the platform's own conversions.
std::string PlatformStr(double x) {
    const double e = std::fabs(x);
    if (e <= 1000000.0 && x == std::trunc(x)) return std::to_string(int32_t(x));
    if (e >= 0.00001 && e <= 1000000.0) {
        std::string s = Platform("%.*f", 7, x);
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        return s;
    }
    return Platform("%.*e", 6, x);
}

std::string RuntimeStr(double x) {
    char text[vx::kStrTextMax + 1];
    return std::string(text, size_t(vx::FormatStrText(x, text)));
}

class PlatformPrintingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(PlatformSnPrintf(), nullptr) << "msvcrt.dll has no _snprintf"; }

    // Compares one value in every conversion; stops reporting after a few.
    void Compare(double x, int fixedPlaces, int scientificPlaces) {
        Check("%.*f", false, fixedPlaces, x);
        Check("%.*e", true, scientificPlaces, x);
        if (failures_ < kMaxReports) {
            const std::string want = PlatformStr(x), got = RuntimeStr(x);
            if (want != got) Report("Str", 7, x, want, got);
        }
    }

    void Check(const char* conversion, bool scientific, int precision, double x) {
        if (failures_ >= kMaxReports) return;
        if (x != 0 && (scientific ? precision + 1 : std::floor(std::log10(std::fabs(x))) + 1 + precision) > kDigits)
            return;
        const std::string want = Platform(conversion, precision, x), got = Runtime(scientific, precision, x);
        if (want != got) Report(conversion, precision, x, want, got);
    }

    void Report(const char* what, int precision, double x, const std::string& want, const std::string& got) {
        ++failures_;
        char value[40];
        std::snprintf(value, sizeof value, "%a", x);
        ADD_FAILURE() << what << " places " << precision << " of " << value << ": platform " << want << ", runtime "
                      << got;
    }

    static constexpr int kMaxReports = 10;
    // The platform's digits past the fifteenth significant one are not the
    // value's (its "%.1f" of 1444045236197959 is 1444045236197958.8): it is
    // a reference up to the precision a double holds.
    static constexpr int kDigits = 15;
    int failures_ = 0;
};

TEST_F(PlatformPrintingTest, ExactTiesAtZeroToEightPlaces) {
    for (int places = 0; places <= 8; ++places) {
        // odd * 2^-(places + 1) is a tie at `places`; odd runs over small
        // values and over values with fifteen significant digits.
        for (uint64_t odd = 1; odd < 40000; odd += 2) {
            const double x = std::ldexp(double(odd), -(places + 1));
            ASSERT_TRUE(vx::IsDecimalTie(x, places));
            Compare(x, places, places);
            Compare(-x, places, places);
        }
        const uint64_t large = (uint64_t(1) << int(places + 3.3 * (15 - places))) + 1;
        for (uint64_t odd = large; odd < large + 4000; odd += 2) {
            const double x = std::ldexp(double(odd), -(places + 1));
            Compare(x, places, places);
        }
    }
    // Ties of the scientific conversion with six places: 1234567.5,
    // 12345675, ... and with their digits spread over magnitudes.
    std::mt19937_64 random(12);
    for (int exponent = 6; exponent <= 15; ++exponent) {
        for (int i = 0; i < 2000; ++i) {
            const double digits = double(1000000 + random() % 9000000);
            const double x = (digits + 0.5) * std::pow(10.0, exponent - 6);
            Compare(x, 2, 6);
        }
    }
}

TEST_F(PlatformPrintingTest, RandomDoublesOfEveryMagnitude) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> places(0, 17);
    for (int i = 0; i < 300000; ++i) {
        // Any bit pattern: every exponent is as likely as any other.
        const uint64_t bits = random();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) continue;
        Compare(x, places(random), places(random));
    }
    // Values where Str prints fixed digits, and short decimals that sit
    // near ties after rounding to binary.
    std::uniform_real_distribution<double> moderate(-1000000.0, 1000000.0);
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 2 ? moderate(random) : double(int64_t(random() % 2000000) - 1000000) / 1000.0;
        Compare(x, places(random) % 9, 6);
    }
}

}  // namespace
