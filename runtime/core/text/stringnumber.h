// Conversions between numbers and text: Str, CStr, Val, CDbl, Hex, Oct, Bin.
// Returned handles are owned by the caller; arguments are borrowed.
//
// Number texts follow the classic Windows C runtime the language was built
// on: exponents are written with at least three digits ("1.000001e+006") in
// every build, whatever the host C library prints. Conversions are locale
// free except CStr and CDbl, which use the user's decimal and thousands
// separators.
#pragma once

#include <cstdint>

#include "runtime/core/text/string.h"

extern "C" {

StringHandle StringStr(double x);
StringHandle runCStr(double x);
double StringVal(StringHandle s);
double runCDbl(StringHandle s);
StringHandle RuntimeHex(int32_t n);
StringHandle RuntimeOct(int32_t n);
StringHandle RuntimeBin(int32_t n);

}  // extern "C"

namespace vx {

// Longest text FormatStrText writes, NUL excluded.
constexpr int32_t kStrTextMax = 31;

// The text of Str(x) into out (kStrTextMax + 1 bytes); returns its length.
int32_t FormatStrText(double x, char* out);
// Val of a byte range.
double ValText(const char* text, int32_t n);

}  // namespace vx
