/*
 * Converts column values to and from SQL text and defines how values order. parseValue dispatches
 * on the column type to the helpers in the anonymous namespace: a strict decimal integer reader
 * with range bounds, a character-filtered strtod, and date and time readers built on readParts. A
 * failure becomes a Status carrying a message. formatValue writes values back, using
 * shortestDigits for floats and doubles. compareValues orders numbers, and dates or times of one
 * type, directly; every other pair falls back to text from formatValue compared through
 * kCollation.
 */
#include "runtime/database/sql/valuetext.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "runtime/database/store/collation.h"

namespace vx {
namespace db {
namespace {

// Accepts an optional sign and then at least one digit, nothing else. The running check against hi
// + 1 stops the digits before int64 overflow yet lets the magnitude of lo through. For Smallint,
// "-32768" reaches 32768, is negated and passes the range test, while "32768" fails it.
bool parseInt(const std::string& t, int64_t lo, int64_t hi, int64_t& out) {
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    if (i == t.size()) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        if (v > hi + 1) return false;
    }
    if (neg) v = -v;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseDouble(const std::string& t, double& out) {
    // Only digits, dot, signs and e/E reach strtod, so "inf", "nan", hex and surrounding spaces
    // are refused.
    if (t.empty() || t.size() > 400) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(t.c_str(), &end);
    // The whole text must be consumed and the result finite, so "1e999" fails.
    return end == t.c_str() + t.size() && std::isfinite(out);
}

// Reads up to `parts` numbers separated by `sep`; returns the position after.
bool readParts(const std::string& t, size_t& i, char sep, int parts, long* out, bool allowSign) {
    for (int p = 0; p < parts; ++p) {
        if (p > 0) {
            if (i >= t.size() || t[i] != sep) return false;
            ++i;
        }
        bool neg = false;
        if (allowSign && p == 0 && i < t.size() && t[i] == '-') {
            neg = true;
            ++i;
        }
        size_t start = i;
        long v = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - start < 6) v = v * 10 + (t[i++] - '0');
        if (i == start || (i < t.size() && t[i] >= '0' && t[i] <= '9')) return false;
        out[p] = neg ? -v : v;
    }
    return true;
}

bool parseDate(const std::string& t, Value& out) {
    size_t i = 0;
    long ymd[3];
    if (!readParts(t, i, '-', 3, ymd, true)) return false;
    // After the date, only a space may follow; whatever comes after it is ignored here.
    if (i < t.size() && t[i] != ' ') return false;
    // The year must fit 16 bits and the day must lie in 1..31.
    if (ymd[0] < -32768 || ymd[0] > 32767 || ymd[1] < 1 || ymd[1] > 12 || ymd[2] < 1 || ymd[2] > 31) return false;
    out = Value::date(int(ymd[0]), int(ymd[1]), int(ymd[2]));
    return true;
}

bool parseTime(const std::string& t, Value& out) {
    size_t i = t.find(' ');
    // When a space comes before the first colon, reading starts after the space, so "2024-01-05
    // 13:04:09" is read from 13. Otherwise reading starts at offset 0.
    i = (i == std::string::npos || t.find(':') < i) ? 0 : i + 1;
    long hms[3];
    if (!readParts(t, i, ':', 3, hms, false)) return false;
    long micro = 0;
    if (i < t.size()) {
        if (t[i] != '.') return false;
        ++i;
        int digits = 0;
        for (; i < t.size(); ++i, ++digits) {
            if (t[i] < '0' || t[i] > '9' || digits >= 6) return false;
            micro = micro * 10 + (t[i] - '0');
        }
        if (digits == 0) return false;
        // The fraction is scaled to microseconds: ".5" gives 500000 and ".000123" gives 123. A dot
        // with no digits, or more than six digits, fails.
        for (; digits < 6; ++digits) micro *= 10;
    }
    // No part can be negative because readParts is called here without signs.
    if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59) return false;
    out = Value::time(int(hms[0]), int(hms[1]), int(hms[2]), int(micro));
    return true;
}

}  // namespace

bool isNumeric(ColType t) {
    return t == ColType::Smallint || t == ColType::Integer || t == ColType::Float || t == ColType::Double ||
           t == ColType::Boolean;
}

bool isText(ColType t) {
    return t == ColType::Char || t == ColType::Binary || t == ColType::LongVarchar || t == ColType::LongVarbinary;
}

Status parseValue(ColType type, const std::string& text, Value& out) {
    int64_t n;
    double d;
    switch (type) {
        case ColType::Smallint:
            if (!parseInt(text, -32768, 32767, n)) break;
            out = Value::smallint(int16_t(n));
            return Status();
        case ColType::Integer:
            if (!parseInt(text, INT32_MIN, INT32_MAX, n)) break;
            out = Value::integer(int32_t(n));
            return Status();
        case ColType::Float:
            // Magnitudes above the largest finite float are refused, so the narrowing below stays
            // finite.
            if (!parseDouble(text, d) || std::fabs(d) > 3.4028234663852886e38) break;
            out = Value::single(float(d));
            return Status();
        case ColType::Double:
            if (!parseDouble(text, d)) break;
            out = Value::real(d);
            return Status();
        case ColType::Boolean:
            // Besides the words accepted by namesEqual, only the exact digits "1" and "0" are
            // taken.
            if (namesEqual(text, "true") || text == "1") {
                out = Value::boolean(true);
            } else if (namesEqual(text, "false") || text == "0") {
                out = Value::boolean(false);
            } else {
                break;
            }
            return Status();
        case ColType::Char:
            out = Value::text(text);
            return Status();
        case ColType::Binary:
            out = Value::binary(text);
            return Status();
        case ColType::LongVarchar:
            out = Value::longText(text);
            return Status();
        case ColType::LongVarbinary:
            out = Value::longBinary(text);
            return Status();
        case ColType::Date:
            if (parseDate(text, out)) return Status();
            return Status(Err::Invalid, "Invalid date format");
        case ColType::Time:
            if (parseTime(text, out)) return Status();
            return Status(Err::Invalid, "Invalid time format");
        default:
            return Status(Err::Unsupported, "Unsupported column type");
    }
    // Failed numeric and boolean reads fall out of the switch to here; the message names the type
    // by its enum number.
    return Status(Err::Invalid, "Invalid value '" + text + "' for a column of type " + std::to_string(int(type)));
}

namespace {

// The fewest significant digits that read back as the same value, written
// without an exponent for magnitudes from 1e-4 to below 1e17.
std::string shortestDigits(double d, bool single) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[48];
    int precision = 1;
    // Tries precisions 1 to 16 in exponent form until the text reads back equal, comparing as
    // floats for single values. If none does, the loop ends at 17 digits.
    for (; precision < 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, d);
        double back = std::strtod(buf, nullptr);
        if (single ? float(back) == float(d) : back == d) break;
    }
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, d);
    int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // For decimal exponents -4 to 16, the precision is raised to cover every integer digit so that
    // %g prints fixed notation. For 1e16, precision 1 becomes 17 and prints "10000000000000000",
    // while 1e17 stays "1e+17".
    if (exponent >= -4 && exponent < 17) precision = std::max(precision, exponent + 1);
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    return buf;
}

}  // namespace

std::string shortestDouble(double d) { return shortestDigits(d, false); }

std::string formatValue(const Value& v) {
    char buf[48];
    switch (v.type) {
        case ColType::Null:
            return std::string();
        case ColType::Smallint:
        case ColType::Integer:
            return std::to_string(v.i);
        case ColType::Boolean:
            return v.i ? "true" : "false";
        case ColType::Float:
            // The value is narrowed to float first, so the digits describe the stored
            // single-precision value.
            return shortestDigits(double(float(v.d)), true);
        case ColType::Double:
            return shortestDouble(v.d);
        case ColType::Date:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.dateYear(), v.dateMonth(), v.dateDay());
            return buf;
        case ColType::Time:
            if (v.timeMicrosecond())
                std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06d", v.timeHour(), v.timeMinute(), v.timeSecond(),
                              v.timeMicrosecond());
            else
                std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", v.timeHour(), v.timeMinute(), v.timeSecond());
            return buf;
        default:
            return v.s;
    }
}

int compareValues(const Value& a, const Value& b) {
    // Returns -1 when only a is null, 1 when only b is null, and 0 when both are.
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    if (isNumeric(a.type) && isNumeric(b.type)) {
        // Smallint, Integer and Boolean compare exactly through i; a pair that includes a Float or
        // Double compares as doubles.
        bool ai = a.type != ColType::Float && a.type != ColType::Double;
        bool bi = b.type != ColType::Float && b.type != ColType::Double;
        if (ai && bi) return a.i < b.i ? -1 : a.i > b.i;
        double x = ai ? double(a.i) : a.d, y = bi ? double(b.i) : b.d;
        return x < y ? -1 : x > y;
    }
    // Same-type dates or times compare by the first six bytes of raw.
    if (a.type == b.type && (a.type == ColType::Date || a.type == ColType::Time)) return std::memcmp(a.raw, b.raw, 6);
    std::string fa, fb;
    // fa and fb hold the formatted text of non-text values so that the references stay valid. For
    // example, Integer 10 against Char "9" compares "10" with "9" by collation weight.
    const std::string& sa = isText(a.type) ? a.s : (fa = formatValue(a));
    const std::string& sb = isText(b.type) ? b.s : (fb = formatValue(b));
    size_t n = std::min(sa.size(), sb.size());
    for (size_t i = 0; i < n; ++i) {
        uint8_t x = kCollation[uint8_t(sa[i])], y = kCollation[uint8_t(sb[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    // When the common prefix is equal, the shorter string orders first.
    return sa.size() < sb.size() ? -1 : sa.size() > sb.size();
}

}  // namespace db
}  // namespace vx
