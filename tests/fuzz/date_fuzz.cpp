// Dates: parsing text into a Date, the pattern rules, and the field
// arithmetic an application drives with any values it likes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzbytes.h"
#include "runtime/core/text/string.h"
#include "runtime/services/date.h"
#include "runtime/services/datecalc.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::FuzzBytes in(data, size);
    // Field settings first: parameter, value pairs, then a read of every field.
    ObjectHandle date = CreateInstance(DateClass());
    uint8_t settings = in.Byte() % 8;
    for (uint8_t i = 0; i < settings; ++i) {
        int32_t parameter = int32_t(in.Byte() % 10);
        int32_t value = int32_t(in.Word());
        dateFieldSetter(date, parameter, value);
    }
    for (int32_t p = 0; p <= 8; ++p) dateFieldGetter(date, p);
    dateTotalSecondsGetter(date, 0);
    dateTotalSecondsSetter(date, 0, in.Double());
    RuntimeUnlockString(dateStringGetter(date, 0));
    RuntimeUnlockObject(date);

    std::string pattern = in.Piece();
    date::AbbreviatePattern(pattern);
    date::FieldOrder order = date::OrderFromPattern(pattern);
    std::string text = in.Rest();
    const std::string months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
    date::ParsedDate parsed;
    date::ParseDateText(text, order, months, 2026, &parsed);

    StringHandle s = NewString(text.data(), int32_t(text.size()));
    ObjectHandle result = nullptr;
    parseDate(s, &result);
    RuntimeUnlockObject(result);
    RuntimeUnlockString(s);
    return 0;
}
