/*
 * Implements the runtime's Date class. Each DateObject holds a moment in ticks and its calendar
 * fields, filled with the current local time on first use. Field setters only mark fieldsChanged;
 * Settle later normalises the fields into the moment, so getters and DateMoment see one consistent
 * date. TotalSeconds replaces the moment outright and drops pending field changes. parseDate
 * builds a new Date from text in the short-date field order and replaces the caller's variable
 * only on success.
 */
#include "runtime/services/date.h"

#include "runtime/core/objects/classkit.h"

#include <iterator>
#include <string>

#include "runtime/services/datelocale.h"

namespace vx {

namespace {

using date::CalendarFields;

// Parameter values shared by the getters and setters. The first seven also select a stored field
// in FieldSlot; day of year and week of year are only computed.
enum DateField : int32_t {
    kYear = 0,
    kMonth = 1,
    kDay = 2,
    kHour = 3,
    kMinute = 4,
    kSecond = 5,
    kDayOfWeek = 6,
    kDayOfYear = 7,
    kWeekOfYear = 8,
};

DateObject* AsDate(ObjectHandle object) { return reinterpret_cast<DateObject*>(object); }

// When the ticks cannot be converted, the object keeps its previous moment and fields.
void SetMoment(DateObject* d, int64_t moment) {
    CalendarFields fields;
    if (!date::CalendarFromTicks(moment, &fields)) return;
    d->moment = moment;
    d->fields = fields;
}

void Fill(DateObject* d) {
    if (d->filled) return;
    SetMoment(d, date::CurrentLocalMoment());
    // Marked filled even when the current moment could not be converted, so the clock is read only
    // once.
    d->filled = 1;
}

// Fill, then carry pending field changes into the moment. Fields that leave
// the calendar altogether keep the previous moment.
void Settle(DateObject* d) {
    Fill(d);
    if (!d->fieldsChanged) return;
    d->fieldsChanged = 0;
    // When normalising fails, the fields are derived again from the unchanged previous moment, so
    // the fields and the moment agree again.
    if (!date::Normalise(&d->fields, &d->moment)) SetMoment(d, d->moment);
}

// Returns null for day of year, week of year and unknown parameters, so the setter ignores them
// and the getter answers 0.
uint16_t* FieldSlot(DateObject* d, int32_t parameter) {
    switch (parameter) {
        case kYear:
            return &d->fields.year;
        case kMonth:
            return &d->fields.month;
        case kDay:
            return &d->fields.day;
        case kHour:
            return &d->fields.hour;
        case kMinute:
            return &d->fields.minute;
        case kSecond:
            return &d->fields.second;
        case kDayOfWeek:
            return &d->fields.dayOfWeek;
        default:
            return nullptr;
    }
}

}  // namespace

ClassObject* DateClass() {
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            Property("Year", dateFieldGetter, dateFieldSetter, kYear),
            Property("Month", dateFieldGetter, dateFieldSetter, kMonth),
            Property("Day", dateFieldGetter, dateFieldSetter, kDay),
            Property("Hour", dateFieldGetter, dateFieldSetter, kHour),
            Property("Minute", dateFieldGetter, dateFieldSetter, kMinute),
            Property("Second", dateFieldGetter, dateFieldSetter, kSecond),
            ReadOnlyProperty("DayOfWeek", dateFieldGetter, kDayOfWeek),
            ReadOnlyProperty("DayOfYear", dateFieldGetter, kDayOfYear),
            ReadOnlyProperty("WeekOfYear", dateFieldGetter, kWeekOfYear),
            ReadOnlyProperty("ShortDate", dateStringGetter, date::kShortDate),
            ReadOnlyProperty("LongDate", dateStringGetter, date::kLongDate),
            ReadOnlyProperty("AbbreviatedDate", dateStringGetter, date::kAbbreviatedDate),
            ReadOnlyProperty("ShortTime", dateStringGetter, date::kShortTime),
            ReadOnlyProperty("LongTime", dateStringGetter, date::kLongTime),
            Property("TotalSeconds", dateTotalSecondsGetter, dateTotalSecondsSetter),
        };
        return ClassKit("Date").InstanceSize(sizeof(DateObject)).Properties(properties).Define();
    }();
    return cls;
}

// Answers null for a moment outside the calendar. The new Date is marked filled, so it is never
// overwritten with the current time.
ObjectHandle NewDateFromMoment(int64_t localMoment) {
    CalendarFields fields;
    if (!date::CalendarFromTicks(localMoment, &fields)) return nullptr;
    ObjectHandle object = CreateInstance(DateClass());
    DateObject* d = AsDate(object);
    d->moment = localMoment;
    d->fields = fields;
    d->filled = 1;
    return object;
}

bool DateMoment(ObjectHandle object, int64_t* localMoment) {
    if (!object) return false;
    Settle(AsDate(object));
    *localMoment = AsDate(object)->moment;
    return true;
}

}  // namespace vx

using vx::AsDate;

extern "C" int32_t dateFieldGetter(ObjectHandle object, int32_t parameter) {
    if (!object) return 0;
    vx::DateObject* d = AsDate(object);
    vx::Settle(d);
    switch (parameter) {
        case vx::kDayOfWeek:
            // The weekday is stored 0-based and shown 1-based: a stored 0 reads as 1.
            return d->fields.dayOfWeek + 1;
        case vx::kDayOfYear:
            return vx::date::DayOfYear(d->moment, d->fields);
        case vx::kWeekOfYear:
            return vx::date::WeekOfYear(d->moment, d->fields);
        default: {
            const uint16_t* slot = vx::FieldSlot(d, parameter);
            return slot ? *slot : 0;
        }
    }
}

extern "C" void dateFieldSetter(ObjectHandle object, int32_t parameter, int32_t value) {
    if (!object) return;
    vx::DateObject* d = AsDate(object);
    // Filling first means that the fields not being set come from the current time, not from
    // zeros.
    vx::Fill(d);
    d->fieldsChanged = 1;
    // Stored as 16 bits: the wrap-around subtraction gives the same field for any value.
    if (parameter == vx::kDayOfWeek) value = int32_t(uint32_t(value) - 1u);
    // Parameters without a slot only mark fieldsChanged.
    if (uint16_t* slot = vx::FieldSlot(d, parameter)) *slot = uint16_t(value);
}

extern "C" double dateTotalSecondsGetter(ObjectHandle object, int32_t) {
    if (!object) return 0.0;
    vx::Settle(AsDate(object));
    return vx::date::TotalSeconds(AsDate(object)->moment);
}

extern "C" void dateTotalSecondsSetter(ObjectHandle object, int32_t, double seconds) {
    if (!object) return;
    vx::DateObject* d = AsDate(object);
    vx::Fill(d);
    int64_t moment;
    // Seconds that cannot be converted leave the date unchanged, including any pending field
    // changes.
    if (!vx::date::MomentFromTotalSeconds(seconds, &moment)) return;
    vx::SetMoment(d, moment);
    // The moment now set explicitly replaces the pending field edits.
    d->fieldsChanged = 0;
}

extern "C" StringHandle dateStringGetter(ObjectHandle object, int32_t parameter) {
    if (!object || parameter < vx::date::kShortDate || parameter > vx::date::kLongTime) return nullptr;
    vx::DateObject* d = AsDate(object);
    vx::Fill(d);
    // A text shows the normalised date but leaves pending changes pending.
    const int64_t savedMoment = d->moment;
    const vx::date::CalendarFields savedFields = d->fields;
    const uint8_t savedChanged = d->fieldsChanged;
    // The settle is undone after formatting, so a later field setter still builds on the unsettled
    // fields.
    vx::Settle(d);
    const std::string text = vx::date::FormatDateText(parameter, d->fields);
    d->moment = savedMoment;
    d->fields = savedFields;
    d->fieldsChanged = savedChanged;
    return vx::NewString(text.data(), int32_t(text.size()));
}

extern "C" uint8_t parseDate(StringHandle text, ObjectHandle* variable) {
    if (!variable) return 0;
    std::string monthNames[12];
    vx::date::MonthNames(monthNames);
    const vx::date::FieldOrder order = vx::date::OrderFromPattern(vx::date::ShortDatePattern());
    vx::date::ParsedDate parsed;
    const std::string source(vx::StringBytes(text), size_t(vx::StringLength(text)));
    if (!vx::date::ParseDateText(source, order, monthNames, vx::date::CurrentSystemYear(), &parsed)) return 0;

    ObjectHandle object = CreateInstance(vx::DateClass());
    vx::DateObject* d = AsDate(object);
    vx::Fill(d);
    const int64_t before = d->moment;
    // A parsed date equal to today's date is accepted as is.
    bool ok = parsed.month == d->fields.month && parsed.day == d->fields.day && parsed.year == d->fields.year;
    if (!ok) {
        vx::date::CalendarFields fields = d->fields;
        fields.month = uint16_t(parsed.month);
        fields.day = uint16_t(parsed.day);
        fields.year = uint16_t(parsed.year);
        int64_t moment;
        if (vx::date::TicksFromCalendar(fields, &moment)) vx::SetMoment(d, moment);
        // Otherwise, success requires the moment to change; if TicksFromCalendar fails, the moment
        // stays at before and the text is refused.
        ok = d->moment != before;
    }
    if (!ok) {
        // On failure the new object is released and the caller's variable is left untouched.
        RuntimeUnlockObject(object);
        return 0;
    }
    // The variable's old object is released and the new Date takes its place.
    RuntimeUnlockObject(*variable);
    *variable = object;
    return 1;
}
