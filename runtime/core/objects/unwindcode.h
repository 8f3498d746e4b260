// The unwind descriptions that compiled code carries in its code block, as
// the raise routine reads them.
//
// Call-site marker, right after every call instruction (the call's return
// address points at it): EB n 90, then the cleanup program as EB b1 EB b2 ...
// EB bk, so that normal execution jumps over it (n = 1 + 2k). Program
// opcodes: 0 end; 1 o / 2 o release the string / object argument at offset
// o of the call's argument area; 7 the call lies outside the method's
// protected code, so its handlers do not apply. Anything else is an internal
// inconsistency, reported and skipped.
//
// Method table, after each method's epilogue C9 C3 2F (leave, ret, filler):
// 0 end; 4 class(16) offset(32): handler for that class and its subclasses,
// starting at the offset field's address plus the offset; 5 off(16) / 6
// off(16): release the string / object local at that frame offset. Operands
// are big-endian; other opcodes are single bytes and skipped.
#pragma once

#include <cstdint>

namespace vx::unwind {

constexpr uint8_t kMarkerJump = 0xEB;
constexpr uint8_t kMarkerFiller = 0x90;
constexpr uint32_t kMarkerLengthOffset = 1;
constexpr uint32_t kMarkerFillerOffset = 2;
constexpr uint32_t kMarkerHeaderBytes = 2;  // EB n: the jump lands n bytes after them

constexpr uint8_t kSiteEnd = 0;
constexpr uint8_t kSiteReleaseString = 1;
constexpr uint8_t kSiteReleaseObject = 2;
constexpr uint8_t kSiteOutsideHandlers = 7;

constexpr uint8_t kMethodEnd[3] = {0xC9, 0xC3, 0x2F};

constexpr uint8_t kTableEnd = 0;
constexpr uint8_t kTableHandler = 4;
constexpr uint8_t kTableReleaseString = 5;
constexpr uint8_t kTableReleaseObject = 6;

// Where a bad call-site opcode is reported.
constexpr char kAssertModule[] = "win32exception";
constexpr int kAssertBadSiteOpcodeLine = 123;

// Byte access to compiled code by address. Byte() is false outside the code
// the walk may read, which bounds every decode and scan.
class CodeBytes {
public:
    virtual ~CodeBytes() = default;
    virtual bool Byte(uint32_t address, uint8_t* value) const = 0;
};

bool IsCallSiteMarker(const CodeBytes& code, uint32_t address);

struct CallSiteOp {
    uint8_t op = kSiteEnd;
    uint8_t offset = 0;  // opcodes 1 and 2
};

// Reads the program of the marker at `marker` (which IsCallSiteMarker
// accepted). Next() yields the opcodes up to, not including, the end opcode,
// and stops at the marker's declared length if the end opcode is missing.
class CallSiteReader {
public:
    CallSiteReader(const CodeBytes& code, uint32_t marker);
    bool Next(CallSiteOp* op);
    // The address the marker's jump lands on: the code after the marker.
    uint32_t MarkerEnd() const { return end_; }

private:
    const CodeBytes& code_;
    uint32_t pos_;
    uint32_t end_;
};

// The first byte after the next C9 C3 2F at or after `from`, or 0 when the
// code ends first.
uint32_t FindMethodTable(const CodeBytes& code, uint32_t from);

struct TableEntry {
    uint8_t op = kTableEnd;
    int16_t classIndex = 0;   // kTableHandler
    int16_t frameOffset = 0;  // kTableReleaseString, kTableReleaseObject
    uint32_t handler = 0;     // kTableHandler: absolute address
};

// Reads a method table entry by entry; skipped opcodes are not yielded.
class MethodTableReader {
public:
    MethodTableReader(const CodeBytes& code, uint32_t start) : code_(code), pos_(start) {}
    // False at the end opcode or when the code ends inside the table.
    bool Next(TableEntry* entry);

private:
    bool ReadBigEndian(int bytes, uint32_t* value);
    const CodeBytes& code_;
    uint32_t pos_;
};

}  // namespace vx::unwind
