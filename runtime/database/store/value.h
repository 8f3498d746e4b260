// Column types and values of table rows, and the stored form of each value.
// Dates and times take 6 bytes that sort chronologically byte by byte:
//   date: year as u16 with the top bit inverted (signed years), month, day, 0, 0
//   time: hour, minute, second, microseconds as a 24-bit big-endian count.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vx {
namespace db {

enum class ColType : uint8_t {
    Null = 0,  // a value only: the column is absent from the row
    Smallint = 2,
    Integer = 3,
    Char = 5,
    Float = 6,
    Double = 7,
    Date = 8,
    Time = 9,
    Timestamp = 10,  // declared type without a stored form
    Boolean = 12,
    Binary = 14,
    LongVarchar = 15,    // stored as a reference into sys$blob
    LongVarbinary = 16,  // stored as a reference into sys$blob
};

// True for type codes a stored row may hold.
bool storableType(uint8_t code);

struct Value {
    ColType type = ColType::Null;
    int64_t i = 0;        // Smallint, Integer, Boolean
    double d = 0;         // Float, Double
    std::string s;        // Char, Binary, LongVarchar, LongVarbinary
    uint8_t raw[6] = {};  // Date, Time

    bool isNull() const { return type == ColType::Null; }

    static Value null() { return Value(); }
    static Value smallint(int16_t v);
    static Value integer(int32_t v);
    static Value boolean(bool v);
    static Value real(double v);
    static Value single(float v);
    static Value text(std::string v);
    static Value binary(std::string v);
    static Value longText(std::string v);
    static Value longBinary(std::string v);
    static Value date(int year, int month, int day);
    static Value time(int hour, int minute, int second, int microsecond = 0);

    int dateYear() const;
    int dateMonth() const { return raw[2]; }
    int dateDay() const { return raw[3]; }
    int timeHour() const { return raw[0]; }
    int timeMinute() const { return raw[1]; }
    int timeSecond() const { return raw[2]; }
    int timeMicrosecond() const { return int(raw[3]) << 16 | int(raw[4]) << 8 | raw[5]; }

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }
};

using Row = std::vector<Value>;  // indexed by column number; Null = absent

std::string describe(const Value& v);  // for test messages

}  // namespace db
}  // namespace vx
