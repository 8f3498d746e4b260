/*
 * Checks the runtime's numeric helpers against fixed cases: conversion of doubles and singles to
 * 32-bit integers, sign extension of 16-bit values, the math functions and their domain errors,
 * arc cosine, rounding and bitwise operations, and the spread of the random source. Each test
 * walks a table of inputs with expected outputs, streaming the input into the failure message so a
 * mismatch names the case that failed.
 */
#include "runtime/core/objects/numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;
// The target's C library numbers EDOM 33, as does the host's.
constexpr int kEdom = 33;

// Truncation is toward zero (2.9 and -2.9 both lose their fraction), and every out-of-range,
// infinite or NaN input yields INT32_MIN rather than a saturated value: 2147483648.0 gives
// INT32_MIN even though INT32_MAX is its neighbour.
TEST(NumbersTest, FloatToIntegerTruncatesAndMarksOverflow) {
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, INT32_MAX},
        {2147483647.99, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.99, INT32_MIN},
        {2147483648.0, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {kInf, INT32_MIN},
        {-kInf, INT32_MIN},
        {kNaN, INT32_MIN},
        {5e-324, 0},
        {-0.999999, 0},
        {1.0, 1},
        {-1.0, -1},
        {12345.678, 12345},
        {1073741824.5, 1073741824},
        {-1073741823.75, -1073741823},
        {4503599627370497.0, INT32_MIN},
    };
    // The last table entry, 4503599627370497.0, is above 2^52, so it has no fraction to drop and
    // must still be rejected as out of range.
    for (const auto& c : cases) EXPECT_EQ(c.out, FPToInt(c.in)) << c.in;
    // Every magnitude of the range, against the language's truncation.
    for (double x = 0.7; x < 2147483647.0; x = x * 1.37 + 0.31) {
        EXPECT_EQ(int32_t(std::trunc(x)), FPToInt(x)) << x;
        EXPECT_EQ(int32_t(std::trunc(-x)), FPToInt(-x)) << -x;
    }

    // Singles narrow first: 16777217 has no single-precision form.
    EXPECT_EQ(16777216, SingleToInt(16777217.0));
    EXPECT_EQ(-3, SingleToInt(-3.75));
    // 3e39 overflows single precision and becomes infinity once narrowed, so it takes the
    // out-of-range result.
    EXPECT_EQ(INT32_MIN, SingleToInt(3e38 * 10));

    // 16777217 is exact in a double, so widening must not pass through single precision the way
    // SingleToInt does.
    for (int32_t v : {0, 1, -1, INT32_MAX, INT32_MIN, 16777217}) EXPECT_EQ(double(v), IntToFP(v));

    const struct {
        int32_t in, out;
    } shorts[] = {{0x7FFF, 32767}, {0x8000, -32768}, {0xFFFF, -1}, {0x12345678, 0x5678}, {-1, -1}, {0x1FFFE, -2}};
    for (const auto& c : shorts) EXPECT_EQ(c.out, RuntimeShortToInteger(c.in)) << c.in;
}

TEST(NumbersTest, SqrtAndLogReportDomainErrors) {
    const struct {
        const char* name;
        double (*f)(double);
    } functions[] = {{"Sqrt", RuntimeSqrt}, {"Log", RuntimeLog}};
    for (const auto& f : functions) {
        // Every negative input, tiny or infinite, and NaN must give NaN and set errno to the
        // domain error code; errno is cleared first so a stale value cannot pass.
        for (double x : {-1.0, -1e-300, -kInf, kNaN}) {
            errno = 0;
            EXPECT_TRUE(std::isnan(f.f(x))) << f.name << " " << x;
            EXPECT_EQ(kEdom, errno) << f.name << " " << x;
        }
    }
    // The valid inputs below, including zero to the logarithm, must leave errno untouched.
    errno = 0;
    EXPECT_EQ(3.0, RuntimeSqrt(9.0));
    EXPECT_EQ(0.0, RuntimeSqrt(0.0));
    EXPECT_EQ(-kInf, RuntimeLog(0.0));
    EXPECT_EQ(-kInf, RuntimeLog(-0.0)) << "-0 is zero, not negative";
    EXPECT_DOUBLE_EQ(1.0, RuntimeLog(std::exp(1.0)));
    EXPECT_EQ(0, errno);
}

TEST(NumbersTest, ArcCosineByItsHalfAngleFormula) {
    const struct {
        double x, expected;
    } cases[] = {{1.0, 0.0}, {-1.0, kPi}, {0.0, kPi / 2}, {0.5, kPi / 3}, {-0.5, 2 * kPi / 3}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.expected, RuntimeACos(c.x)) << c.x;
    // EXPECT_EQ rather than EXPECT_DOUBLE_EQ: the result at -1 must equal pi to the last bit.
    EXPECT_EQ(kPi, RuntimeACos(-1.0)) << "exact at the end of the range";
    // Inputs just past 1, below -1, infinite or NaN all give NaN.
    for (double x : {1.0000001, -1.5, kInf, kNaN}) EXPECT_TRUE(std::isnan(RuntimeACos(x))) << x;
}

TEST(NumbersTest, OtherFunctions) {
    const struct {
        const char* name;
        double (*f)(double);
        double in, out;
    } unary[] = {
        {"Abs", RuntimeAbs, -2.5, 2.5},      {"ASin", RuntimeASin, 1.0, kPi / 2}, {"ATan", RuntimeATan, 1.0, kPi / 4},
        {"Cos", RuntimeCos, 0.0, 1.0},       {"Sin", RuntimeSin, kPi / 2, 1.0},   {"Tan", RuntimeTan, kPi / 4, 1.0},
        {"Exp", RuntimeExp, 0.0, 1.0},       {"Ceil", RuntimeCeil, -1.5, -1.0},   {"Ceil", RuntimeCeil, 1.2, 2.0},
        {"Floor", RuntimeFloor, -1.5, -2.0}, {"Floor", RuntimeFloor, 1.8, 1.0},   {"Round", RuntimeRound, 2.5, 3.0},
        {"Round", RuntimeRound, -2.5, -3.0}, {"Round", RuntimeRound, 2.49, 2.0},
    };
    for (const auto& c : unary) EXPECT_DOUBLE_EQ(c.out, c.f(c.in)) << c.name << " " << c.in;
    EXPECT_TRUE(std::isnan(RuntimeASin(2.0)));

    const struct {
        const char* name;
        double (*f)(double, double);
        double a, b, out;
    } binary[] = {
        {"ATan2", RuntimeATan2, 1.0, -1.0, 3 * kPi / 4},
        {"ATan2", RuntimeATan2, -1.0, 0.0, -kPi / 2},
        {"Pow", RuntimePow, 2.0, 10.0, 1024.0},
        {"Pow", RuntimePow, 4.0, 0.5, 2.0},
        {"Max", RuntimeMax, -1.0, 3.0, 3.0},
        {"Max", RuntimeMax, 3.0, -1.0, 3.0},
        {"Min", RuntimeMin, -1.0, 3.0, -1.0},
        {"Min", RuntimeMin, 3.0, -1.0, -1.0},
    };
    for (const auto& c : binary) EXPECT_DOUBLE_EQ(c.out, c.f(c.a, c.b)) << c.name << " " << c.a << ", " << c.b;

    const struct {
        int32_t a, b, andv, orv, xorv;
    } bits[] = {{0x0F0F, 0x00FF, 0x000F, 0x0FFF, 0x0FF0},
                {-1, 0x1234, 0x1234, -1, ~0x1234},
                {INT32_MIN, 1, 0, INT32_MIN | 1, INT32_MIN | 1}};
    for (const auto& c : bits) {
        EXPECT_EQ(c.andv, BitwiseAnd(c.a, c.b));
        EXPECT_EQ(c.orv, BitwiseOr(c.a, c.b));
        EXPECT_EQ(c.xorv, BitwiseXor(c.a, c.b));
    }
}

TEST(NumbersTest, RandomNumbersCoverTheUnitInterval) {
    constexpr int kDraws = 100000;
    constexpr int kBuckets = 10;
    int buckets[kBuckets] = {};
    for (int i = 0; i < kDraws; ++i) {
        // ASSERT stops the test at the first value outside [0, 1), which would otherwise index
        // past the bucket array.
        const double r = rnd();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        // Since r is below 1, int(r * 10) is 0 through 9; 0.37 lands in bucket 3.
        ++buckets[int(r * kBuckets)];
    }
    // Each tenth should get about 10000 draws; 9000 .. 11000 is far outside
    // chance for a uniform source.
    for (int count : buckets) {
        // 100000 / 10 * 9 / 10 is 9000 and the upper bound works out to 11000; integer division is
        // exact here.
        EXPECT_GT(count, kDraws / kBuckets * 9 / 10);
        EXPECT_LT(count, kDraws / kBuckets * 11 / 10);
    }
}

}  // namespace
