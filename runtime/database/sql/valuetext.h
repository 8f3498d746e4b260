// Values as SQL text: reading a value of a column's type from its text,
// writing a value as text, and the order in which WHERE, ORDER BY, MIN and
// MAX compare values (numbers by value, text through the collation table,
// dates and times chronologically, null before everything).
#pragma once
#include <string>

#include "runtime/database/store/status.h"
#include "runtime/database/store/value.h"

namespace vx {
namespace db {

// Reads `text` as a value of `type`: integers in decimal within the type's
// range, numbers as decimal or exponent notation, booleans as true/false/1/0,
// dates as year-month-day (a time of day after a space is ignored), times as
// [year-month-day ]hour:minute:second[.fraction]. Err::Invalid when the text
// does not fit.
Status parseValue(ColType type, const std::string& text, Value& out);

// The text of a value: decimal integers, the shortest text that reads back
// as the same double, "true"/"false", dates as YYYY-MM-DD, times as
// HH:MM:SS with .ffffff when there are microseconds; "" for null.
std::string formatValue(const Value& v);

// The shortest decimal text that reads back as exactly `d` ("inf", "-inf"
// and "nan" for the non-finite values).
std::string shortestDouble(double d);

bool isNumeric(ColType t);
bool isText(ColType t);

// <0, 0, >0. Numbers compare by value, text through the collation table,
// dates and times chronologically; values of unrelated types compare by
// their text. Null orders before every value.
int compareValues(const Value& a, const Value& b);

}  // namespace db
}  // namespace vx
