// Signed 64-bit integers as decimal text, without the C library's 64-bit
// format and scan conversions (the platform's older C library lacks them).
// Parsing accepts what a decimal scan would: leading blanks (space, tab,
// line breaks), an optional sign and at least one digit, and ignores what
// follows the digits. Text without digits, or a value outside the 64-bit
// range, fails and leaves the result alone.
#pragma once

#include <cstdint>
#include <string>

namespace memblockplus {

std::string FormatInt64(int64_t value);
bool ParseInt64(const char* text, int32_t n, int64_t* value);

}  // namespace memblockplus
