// The Date class: a moment in local time (100-ns ticks since 1601) with its
// calendar form. A new date takes the current time on first use; field
// assignments are stored as given and carried over (day 32 -> next month)
// when the date is next read. Entry points serve the fields by parameter
// word (Year 0 .. WeekOfYear 8), the texts (ShortDate 0 .. LongTime 4) and
// TotalSeconds (seconds since 1904-01-01 00:00).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/objects.h"
#include "runtime/services/datecalc.h"

namespace vx {

struct DateObject {
    ObjectHeader header;
    int64_t moment;
    date::CalendarFields fields;
    uint8_t filled;
    uint8_t fieldsChanged;
};

#if defined(__i386__)
static_assert(offsetof(DateObject, moment) == 16, "Date layout");
static_assert(offsetof(DateObject, fields) == 24, "Date layout");
static_assert(offsetof(DateObject, filled) == 40, "Date layout");
static_assert(sizeof(DateObject) == 48, "Date layout");
#endif

// The built-in class "Date" (defined on first use).
ClassObject* DateClass();

// A new date holding a local moment, filled, with no pending changes; null
// when the moment lies outside the calendar.
ObjectHandle NewDateFromMoment(int64_t localMoment);
// The date's moment after filling and recomputing as any read does; false
// for nil.
bool DateMoment(ObjectHandle date, int64_t* localMoment);

}  // namespace vx

extern "C" {
int32_t dateFieldGetter(ObjectHandle date, int32_t parameter);
void dateFieldSetter(ObjectHandle date, int32_t parameter, int32_t value);
double dateTotalSecondsGetter(ObjectHandle date, int32_t parameter);
void dateTotalSecondsSetter(ObjectHandle date, int32_t parameter, double seconds);
StringHandle dateStringGetter(ObjectHandle date, int32_t parameter);
// `date` is the address of a Date variable; on success it releases its old
// object and receives the parsed date.
uint8_t parseDate(StringHandle text, ObjectHandle* date);
}
