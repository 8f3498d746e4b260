// Format(x, spec): a number laid out by a pattern of digit places.
//
// The pattern has up to three sections split at unescaped ";" (positive,
// negative, zero). "#" and "0" are digit places ("0" shows a zero where the
// digits run out, "#" nothing), the first "." the decimal point, "%" scales
// by 100, "," asks for thousands grouping, the first "e"/"E" for exponential
// notation, "+" and "-" write the value's sign, "\" takes the next character
// literally. "Scientific" stands for "-#.000000E+". Separators are the
// user's locale's.
//
// Layout choices: all integer digits are shown; those beyond the integer
// places go in front of the first one (or before the point when there are no
// integer places). After "e"/"E", an optional "+" (sign always) or "-" (sign
// when negative, also the default) sets the exponent sign, and the digit
// places that follow at once give its width: at least the number of "0"
// places, at least one digit. Infinities and NaN give the texts of Str.
#pragma once

#include "runtime/core/text/string.h"

extern "C" StringHandle StringFormat(double x, StringHandle spec);
