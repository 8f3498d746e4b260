/*
 * Encodes the data block's relocations as little-endian 16-bit words, walking sorted fixups with a
 * byte cursor that only moves forward. Skip words move the cursor over unrelocated bytes, and run
 * words mark consecutive 4-byte words of one kind at the cursor; both store their count minus one.
 */
#include "fixupencoder.h"

#include <algorithm>

#include "builderror.h"
#include "runtime/core/image/imageformat.h"

namespace vx::imagebuilder {

using namespace vx::image;

namespace {

// Low byte first.
void AppendWord(std::vector<uint8_t>& out, uint16_t w) {
    out.push_back(uint8_t(w));
    out.push_back(uint8_t(w >> 8));
}

}  // namespace

std::vector<uint8_t> EncodeFixups(std::vector<DataFixup> fixups) {
    std::sort(fixups.begin(), fixups.end(), [](const DataFixup& a, const DataFixup& b) { return a.offset < b.offset; });
    std::vector<uint8_t> out;
    uint32_t cursor = 0;
    size_t i = 0;
    while (i < fixups.size()) {
        if (fixups[i].offset < cursor)
            throw BuildError("two relocated data words overlap at data offset " + std::to_string(fixups[i].offset));
        // A long gap is split into several skip words, e.g. a 12-byte gap is one skip word with
        // count field 11.
        for (uint32_t gap = fixups[i].offset - cursor; gap;) {
            uint32_t step = std::min(gap, kFixupMaxSkip);
            AppendWord(out, uint16_t(kFixupSkip | (step - 1)));
            gap -= step;
        }
        // A run: consecutive words of one kind.
        size_t end = i + 1;
        // A run grows while the next fixup has the same kind and starts exactly 4 bytes after the
        // previous one.
        while (end < fixups.size() && fixups[end].kind == fixups[i].kind &&
               fixups[end].offset == fixups[end - 1].offset + 4)
            ++end;
        uint16_t runWord = fixups[i].kind == FixupKind::kCode ? kFixupRunCode : kFixupRunData;
        for (size_t left = end - i; left;) {
            uint32_t n = uint32_t(std::min<size_t>(left, kFixupMaxRun));
            AppendWord(out, uint16_t(runWord | (n - 1)));
            left -= n;
        }
        // The cursor moves past the last word of the run, so a fixup starting less than 4 bytes
        // later is reported as overlapping.
        cursor = fixups[end - 1].offset + 4;
        i = end;
    }
    return out;
}

}  // namespace vx::imagebuilder
