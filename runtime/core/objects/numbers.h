// The language's numeric functions and conversions. Floating-point values
// are doubles (singles travel as doubles too); integers are signed 32-bit.
// No numeric function raises a language exception: domain errors give NaN,
// and Sqrt and Log also set the C library's errno to EDOM.
#pragma once

#include <cstdint>

extern "C" {

// Exact.
double IntToFP(int32_t value);
// Truncates toward zero; NaN, infinities and values outside the 32-bit
// range give -2147483648.
int32_t FPToInt(double value);
// As FPToInt, after narrowing the value to single precision.
int32_t SingleToInt(double value);
// The low 16 bits of value, sign-extended.
int32_t RuntimeShortToInteger(int32_t value);

double RuntimeAbs(double x);
// NaN outside -1 .. 1.
double RuntimeACos(double x);
double RuntimeASin(double x);
double RuntimeATan(double x);
double RuntimeATan2(double y, double x);
double RuntimeCos(double x);
double RuntimeSin(double x);
double RuntimeTan(double x);
double RuntimeExp(double x);
// NaN and errno EDOM for negative or NaN x; minus infinity for 0.
double RuntimeLog(double x);
double RuntimePow(double x, double y);
// NaN and errno EDOM for negative or NaN x.
double RuntimeSqrt(double x);
double RuntimeCeil(double x);
double RuntimeFloor(double x);
// Halves round away from zero.
double RuntimeRound(double x);
double RuntimeMax(double a, double b);
double RuntimeMin(double a, double b);
// Uniformly distributed in [0, 1).
double rnd(void);

int32_t BitwiseAnd(int32_t a, int32_t b);
int32_t BitwiseOr(int32_t a, int32_t b);
int32_t BitwiseXor(int32_t a, int32_t b);

}  // extern "C"
