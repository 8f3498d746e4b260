/*
 * Builds typed values and compares and prints them. Each constructor sets type and stores the
 * payload in one field: i for integers and booleans, d for both floating types, s for strings and
 * bytes, and raw for dates and times. Equality and describe switch on type to read that same
 * field.
 */
#include "runtime/database/store/value.h"

#include <cstring>
#include <sstream>

namespace vx {
namespace db {

// Only the listed type codes pass. createTable, addColumn and loadSchema reject a column whose
// type code fails here.
bool storableType(uint8_t code) {
    switch (code) {
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 12:
        case 14:
        case 15:
        case 16:
            return true;
        default:
            return false;
    }
}

Value Value::smallint(int16_t v) {
    Value x;
    x.type = ColType::Smallint;
    x.i = v;
    return x;
}
Value Value::integer(int32_t v) {
    Value x;
    x.type = ColType::Integer;
    x.i = v;
    return x;
}
Value Value::boolean(bool v) {
    Value x;
    x.type = ColType::Boolean;
    x.i = v ? 1 : 0;
    return x;
}
Value Value::real(double v) {
    Value x;
    x.type = ColType::Double;
    x.d = v;
    return x;
}
Value Value::single(float v) {
    Value x;
    x.type = ColType::Float;
    x.d = v;
    return x;
}
Value Value::text(std::string v) {
    Value x;
    x.type = ColType::Char;
    x.s = std::move(v);
    return x;
}
Value Value::binary(std::string v) {
    Value x;
    x.type = ColType::Binary;
    x.s = std::move(v);
    return x;
}
Value Value::longText(std::string v) {
    Value x;
    x.type = ColType::LongVarchar;
    x.s = std::move(v);
    return x;
}
Value Value::longBinary(std::string v) {
    Value x;
    x.type = ColType::LongVarbinary;
    x.s = std::move(v);
    return x;
}

Value Value::date(int year, int month, int day) {
    Value x;
    x.type = ColType::Date;
    // Flipping the sign bit makes the big-endian bytes sort like signed years. For example, year
    // -1 is 0xFFFF, stored as 0x7FFF; year 2000 is 0x07D0, stored as 0x87D0.
    uint16_t y = uint16_t(int16_t(year)) ^ 0x8000;
    x.raw[0] = uint8_t(y >> 8);
    x.raw[1] = uint8_t(y);
    x.raw[2] = uint8_t(month);
    x.raw[3] = uint8_t(day);
    return x;
}

Value Value::time(int hour, int minute, int second, int microsecond) {
    Value x;
    x.type = ColType::Time;
    x.raw[0] = uint8_t(hour);
    x.raw[1] = uint8_t(minute);
    x.raw[2] = uint8_t(second);
    // Microseconds take three big-endian bytes, so only the low 24 bits are kept.
    x.raw[3] = uint8_t(microsecond >> 16);
    x.raw[4] = uint8_t(microsecond >> 8);
    x.raw[5] = uint8_t(microsecond);
    return x;
}

// Undoes the sign-bit flip from date(); 0x87D0 reads back as 2000.
int Value::dateYear() const { return int16_t(uint16_t((raw[0] << 8 | raw[1]) ^ 0x8000)); }

bool Value::operator==(const Value& o) const {
    if (type != o.type) return false;
    switch (type) {
        case ColType::Null:
            return true;
        case ColType::Smallint:
        case ColType::Integer:
        case ColType::Boolean:
            return i == o.i;
        case ColType::Float:
        case ColType::Double:
            // Bitwise equality makes a NaN match the same NaN, and numeric equality makes 0.0
            // match -0.0.
            return std::memcmp(&d, &o.d, sizeof d) == 0 || d == o.d;
        case ColType::Date:
        case ColType::Time:
            return std::memcmp(raw, o.raw, 6) == 0;
        default:
            // Char, Binary and both long types compare by their bytes in s.
            return s == o.s;
    }
}

std::string describe(const Value& v) {
    std::ostringstream o;
    switch (v.type) {
        case ColType::Null:
            o << "null";
            break;
        case ColType::Smallint:
        case ColType::Integer:
        case ColType::Boolean:
            o << v.i;
            break;
        case ColType::Float:
        case ColType::Double:
            o << v.d;
            break;
        case ColType::Date:
            o << v.dateYear() << '-' << v.dateMonth() << '-' << v.dateDay();
            break;
        case ColType::Time:
            // Microseconds aren't printed.
            o << v.timeHour() << ':' << v.timeMinute() << ':' << v.timeSecond();
            break;
        default:
            o << '"' << v.s << '"';
            break;
    }
    return o.str();
}

}  // namespace db
}  // namespace vx
