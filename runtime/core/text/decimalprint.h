// Fixed and scientific conversions of doubles as the platform's C library
// prints them ("%.*f", "%.*e" without the exponent rewrite): the correctly
// rounded digits, except that a value exactly halfway between two results
// rounds away from zero, where the standard conversions round to even.
#pragma once

#include <charconv>

namespace vx {

// Whether |x| lies exactly halfway between two multiples of 10^-place
// (place may be negative: 12345675 is a tie at place -1).
bool IsDecimalTie(double x, int place);

std::to_chars_result PrintFixed(char* first, char* last, double x, int precision);
std::to_chars_result PrintScientific(char* first, char* last, double x, int precision);

}  // namespace vx
