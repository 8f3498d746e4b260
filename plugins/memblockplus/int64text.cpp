/*
 * Converts between int64_t and decimal text by hand. FormatInt64 writes the digits of the unsigned
 * magnitude, and ParseInt64 scans blanks, a sign and digits, checking for overflow against the
 * limit set by the sign; the result is written only on success.
 */
#include "plugins/memblockplus/int64text.h"

namespace memblockplus {

std::string FormatInt64(int64_t value) {
    // Work on the magnitude as unsigned so that the most negative value has one.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    // Twenty digits hold any uint64_t magnitude; the largest here, 2^63, has 19.
    char digits[20];
    int n = 0;
    // A do-while, so that 0 still yields the single digit "0"; digits are stored least significant
    // first, so -42 leaves "24" in the buffer.
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    std::string text;
    // One extra byte for a possible minus sign.
    text.reserve(size_t(n) + 1);
    if (value < 0) text.push_back('-');
    while (n) text.push_back(digits[--n]);
    return text;
}

bool ParseInt64(const char* text, int32_t n, int64_t* value) {
    // A count of n <= 0 finds no digit and fails.
    int32_t i = 0;
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    // Only one sign is taken; "+-5" stops at the second sign with no digits and fails.
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The largest magnitude the sign allows.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t magnitude = 0;
    const int32_t first = i;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = uint64_t(text[i] - '0');
        // This holds exactly when magnitude * 10 + digit would exceed limit, so the product never
        // overflows: for "-9223372036854775808" the last step has magnitude 922337203685477580 and
        // digit 8, (limit - 8) / 10 equals 922337203685477580, and the digit is accepted; a
        // positive text ending in 9 there is rejected.
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // No digits after the blanks and the sign, as in "-" or " x", fails with *value untouched.
    if (i == first) return false;
    *value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

}  // namespace memblockplus
