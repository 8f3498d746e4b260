// The frame walk of a raise: from the raise routine's own frame up the
// frame-pointer chain, running the call-site program and the method table of
// every compiled frame until a handler takes the exception.
//
// Per frame F: stop when 12 bytes at F cannot be read; N = word at F (the
// caller's frame), R = word at F + 4 (the return address); stop when R cannot
// be read. A return address without a call-site marker is a frame of the
// runtime or the system and is passed. Otherwise the call-site program
// releases arguments at F + 8 + o, then the method table of the calling
// method runs with frame offsets from N: handlers in table order (unless the
// call site is outside the protected code), releases of locals, and at the
// end the exception slot N - 4 is cleared. The walk goes on with F = N only
// while N lies above F by at most 4096 bytes.
//
// The walk works on 32-bit addresses through FrameMachine, so the rules can
// be exercised on any host with a simulated stack.
#pragma once

#include <cstdint>

#include "runtime/core/objects/unwindcode.h"

namespace vx::unwind {

constexpr uint32_t kFrameReadBytes = 12;
constexpr uint32_t kReturnAddressOffset = 4;
constexpr uint32_t kArgumentsOffset = 8;
constexpr uint32_t kReturnAddressReadBytes = 4;
constexpr uint32_t kFrameStepLimit = 4096;
constexpr int32_t kExceptionSlotOffset = -4;

class FrameMachine : public CodeBytes {
public:
    virtual bool Readable(uint32_t address, uint32_t size) const = 0;
    virtual uint32_t Word(uint32_t address) const = 0;
    virtual void SetWord(uint32_t address, uint32_t value) = 0;
    // Unlock a string / object handle taken out of a zeroed slot.
    virtual void ReleaseString(uint32_t handle) = 0;
    virtual void ReleaseObject(uint32_t handle) = 0;
    // Whether the exception in flight is of the class at this class-table index.
    virtual bool Catches(int32_t classIndex) = 0;
};

struct Landing {
    bool found = false;
    uint32_t framePointer = 0;   // N of the catching method
    uint32_t handler = 0;        // where execution continues
    uint32_t exceptionSlot = 0;  // N - 4, where the handler finds the exception
};

Landing WalkFrames(FrameMachine& machine, uint32_t raiseFrame);

}  // namespace vx::unwind
