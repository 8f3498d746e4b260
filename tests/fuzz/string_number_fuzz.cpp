// StringVal over any text and StringFormat over any number and format text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzbytes.h"
#include "runtime/core/text/string.h"
#include "runtime/core/text/stringformat.h"
#include "runtime/core/text/stringnumber.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::FuzzBytes in(data, size);
    // The first eight bytes give any double, NaN included. The spec runs up to the next zero byte,
    // and the text is everything after it.
    double x = in.Double();
    std::string spec = in.Piece();
    std::string text = in.Rest();
    StringHandle specString = NewString(spec.data(), int32_t(spec.size()));
    // Each handle that is made or returned here is unlocked, so the formatting paths run without
    // keeping strings alive.
    RuntimeUnlockString(StringFormat(x, specString));
    RuntimeUnlockString(specString);
    RuntimeUnlockString(StringStr(x));

    StringHandle textString = NewString(text.data(), int32_t(text.size()));
    // The parsed value is also converted by runCDbl and then formatted back through StringStr, so
    // parse results such as infinities or NaN reach the formatter.
    double v = StringVal(textString);
    runCDbl(textString);
    RuntimeUnlockString(textString);
    RuntimeUnlockString(StringStr(v));
    return 0;
}
