// Reading a decimal number from the front of a text, with the prefix rules of
// the classic Windows C runtime's "%lf" conversion and a correctly rounded
// result. Used by StringVal on the line-reading hot path: no heap allocation,
// no locale calls.
//
// Accepted: leading white space (space, tab, LF, VT, FF, CR), one optional
// sign, digits with an optional "." and fraction (at least one digit in all),
// then an exponent only when "e"/"E", an optional sign and at least one digit
// follow. "inf", "nan" and hexadecimal floats are not numbers to that runtime
// and convert nothing ("0x1p3" reads as 0). Overflow gives an infinity of the
// number's sign, underflow a zero of its sign.
#pragma once

#include <cstdint>

namespace vx {

struct DecimalScan {
    double value;      // 0 when nothing converts
    int32_t consumed;  // bytes used, white space included; 0 when nothing converts
};

DecimalScan ScanDecimal(const char* text, int32_t n);

}  // namespace vx
