/*
 * Decodes the unwind data embedded in compiled code, reading every byte through CodeBytes so that
 * each scan stops where Byte() fails. A raise routine checks a return address with
 * IsCallSiteMarker before walking that call's cleanup program with a CallSiteReader, and hands
 * FindMethodTable's result to a MethodTableReader; both readers keep only a cursor that each
 * Next() advances.
 */
#include "runtime/core/objects/unwindcode.h"

#include "runtime/core/base/assertion.h"

namespace vx::unwind {

bool IsCallSiteMarker(const CodeBytes& code, uint32_t address) {
    uint8_t jump = 0, length = 0, filler = 0;
    // The length byte only has to be readable here; its value is not checked.
    return code.Byte(address, &jump) && jump == kMarkerJump && code.Byte(address + kMarkerLengthOffset, &length) &&
           code.Byte(address + kMarkerFillerOffset, &filler) && filler == kMarkerFiller;
}

CallSiteReader::CallSiteReader(const CodeBytes& code, uint32_t marker) : code_(code) {
    uint8_t length = 0;
    code.Byte(marker + kMarkerLengthOffset, &length);
    // Example: two program bytes give n = 5, so a marker at 100 has b1 at 104, b2 at 106 and end_
    // = 107.
    end_ = marker + kMarkerHeaderBytes + length;
    // Program bytes sit at every second byte after the filler, each behind an EB.
    pos_ = marker + kMarkerFillerOffset + 2;
}

bool CallSiteReader::Next(CallSiteOp* op) {
    for (;;) {
        uint8_t opcode = kSiteEnd;
        if (pos_ >= end_ || !code_.Byte(pos_, &opcode) || opcode == kSiteEnd) return false;
        // Steps over the opcode and the EB behind it, onto the next program byte.
        pos_ += 2;
        if (opcode == kSiteReleaseString || opcode == kSiteReleaseObject) {
            uint8_t offset = 0;
            if (pos_ >= end_ || !code_.Byte(pos_, &offset)) return false;
            pos_ += 2;
            *op = CallSiteOp{opcode, offset};
            return true;
        }
        if (opcode == kSiteOutsideHandlers) {
            *op = CallSiteOp{opcode, 0};
            return true;
        }
        // An unknown opcode is reported, and the loop goes on with the next program byte.
        RuntimeAssert(kAssertInternal, kAssertModule, kAssertBadSiteOpcodeLine);
    }
}

uint32_t FindMethodTable(const CodeBytes& code, uint32_t from) {
    uint8_t b = 0;
    int matched = 0;
    for (uint32_t at = from; code.Byte(at, &b); ++at) {
        if (b == kMethodEnd[matched]) {
            if (++matched == int(sizeof kMethodEnd)) return at + 1;
        } else {
            // A mismatch restarts the match, at one byte when this byte is itself C9; the pattern
            // repeats no prefix, so no partial match is lost.
            matched = b == kMethodEnd[0] ? 1 : 0;
        }
    }
    return 0;
}

bool MethodTableReader::ReadBigEndian(int bytes, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        uint8_t b = 0;
        if (!code_.Byte(pos_, &b)) return false;
        ++pos_;
        v = (v << 8) | b;
    }
    *value = v;
    return true;
}

bool MethodTableReader::Next(TableEntry* entry) {
    for (;;) {
        uint8_t opcode = kTableEnd;
        if (!code_.Byte(pos_, &opcode) || opcode == kTableEnd) return false;
        ++pos_;
        uint32_t word = 0;
        switch (opcode) {
            case kTableHandler: {
                if (!ReadBigEndian(2, &word)) return false;
                int16_t classIndex = int16_t(uint16_t(word));
                // field is the address of the 32-bit offset, and the sum wraps modulo 2^32:
                // 0xFFFFFFF0 from a field at 0x1000 gives 0xFF0.
                uint32_t field = pos_;
                if (!ReadBigEndian(4, &word)) return false;
                *entry = TableEntry{opcode, classIndex, 0, field + word};
                return true;
            }
            case kTableReleaseString:
            case kTableReleaseObject:
                if (!ReadBigEndian(2, &word)) return false;
                *entry = TableEntry{opcode, 0, int16_t(uint16_t(word)), 0};
                return true;
            // Only the opcode was consumed, so an unknown opcode skips exactly one byte.
            default:
                break;  // opcodes without a meaning for the runtime
        }
    }
}

}  // namespace vx::unwind
