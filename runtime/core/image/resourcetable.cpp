/*
 * Reads the resource table of an application record and the length-prefixed streams of its
 * records, over a relocated data block. Each word goes through ReadWordAt, which copies it in host
 * byte order only after InsideData puts it wholly inside the block.
 */
#include "runtime/core/image/resourcetable.h"

#include <cstring>

#include "runtime/core/image/datarecords.h"

namespace vx {
namespace {

bool ReadWordAt(const RelocatedData& data, uint64_t offset, uint32_t* value) {
    if (!InsideData(data, offset, 4)) return false;
    std::memcpy(value, data.bytes + offset, 4);
    return true;
}

}  // namespace

bool ReadResourceTable(const RelocatedData& data, uint32_t applicationAddress, std::vector<ResourceEntry>* entries) {
    entries->clear();
    // References hold base + offset mod 2^32, so this unsigned subtraction recovers the offset. An
    // address below base wraps to a huge offset that the next check refuses.
    uint64_t at = uint32_t(applicationAddress - data.base);
    uint32_t classCount = 0, resourceCount = 0;
    if (!ReadWordAt(data, at, &classCount) || !InsideData(data, at + 4, uint64_t(classCount) * 4)) return false;
    at += 4 + uint64_t(classCount) * 4;
    if (!ReadWordAt(data, at, &resourceCount) || !InsideData(data, at + 4, uint64_t(resourceCount) * 4)) return false;
    entries->resize(resourceCount);
    for (uint32_t i = 0; i < resourceCount; ++i) {
        ResourceEntry& e = (*entries)[i];
        uint32_t reference = 0;
        // The result is not tested because the check on the resource count already placed the
        // whole reference table inside the block.
        ReadWordAt(data, at + 4 + uint64_t(i) * 4, &reference);
        if (reference == 0) continue;
        e.offset = reference - data.base;
        if (!ReadWordAt(data, e.offset, &e.kind)) {
            e.slot = ResourceSlot::kOutside;
        } else if (e.kind < records::kResourceKindFirst || e.kind > records::kResourceKindLast) {
            e.slot = ResourceSlot::kBadKind;
        } else {
            e.slot = ResourceSlot::kRecord;
        }
    }
    return true;
}

bool ResourceStream(const RelocatedData& data, uint32_t recordOffset, uint32_t lengthOffset, const uint8_t** stream,
                    uint32_t* length) {
    // The sum is taken in 64 bits so that a large record offset cannot wrap. For example, a
    // settings record at 100 has its length word at 108 and its stream from 112.
    uint64_t at = uint64_t(recordOffset) + lengthOffset;
    if (!ReadWordAt(data, at, length) || !InsideData(data, at + 4, *length)) return false;
    *stream = data.bytes + at + 4;
    return true;
}

}  // namespace vx
