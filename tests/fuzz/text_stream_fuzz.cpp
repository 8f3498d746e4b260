// The text stream's line reader over any file content, each line handed to
// StringVal as an application reading numbers does; then the rest at once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/text/stringnumber.h"
#include "runtime/files/textreader.h"
#include "tests/files/memoryfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte says after how many lines the rest is read at once.
    size_t linesBeforeRest = data[0];
    vxtest::MemoryFile file(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    vx::TextReaderState state{};
    state.file = &file;
    for (size_t n = 0; n < linesBeforeRest && !vx::TextAtEnd(state); ++n) {
        StringHandle line = vx::TextReadLine(state);
        StringVal(line);
        RuntimeUnlockString(line);
    }
    RuntimeUnlockString(vx::TextReadAll(state));
    vx::TextReleaseLastLine(state);
    return 0;
}
