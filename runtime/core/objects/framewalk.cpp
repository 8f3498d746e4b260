/*
 * Walks the frame-pointer chain from the raise frame. For each frame whose return address carries
 * a call-site marker, the call-site program releases argument slots, then the method table found
 * after the marker runs against the caller's frame. The first handler that catches the exception
 * ends the walk with a filled Landing.
 */
#include "runtime/core/objects/framewalk.h"

namespace vx::unwind {
namespace {

void ReleaseSlot(FrameMachine& machine, uint32_t slot, bool isString) {
    uint32_t handle = machine.Word(slot);
    // The slot is zeroed before its handle is released, so the frame never holds a handle that has
    // already been released.
    machine.SetWord(slot, 0);
    if (isString)
        machine.ReleaseString(handle);
    else
        machine.ReleaseObject(handle);
}

// Runs the call-site program at `marker`; true when the site is outside the
// method's protected code.
bool RunCallSiteProgram(FrameMachine& machine, uint32_t marker, uint32_t arguments) {
    bool outside = false;
    CallSiteReader reader(machine, marker);
    CallSiteOp op;
    while (reader.Next(&op)) {
        if (op.op == kSiteOutsideHandlers)
            outside = true;
        else
            ReleaseSlot(machine, arguments + op.offset, op.op == kSiteReleaseString);
    }
    return outside;
}

// Runs the method table of the method with frame pointer `frame`; fills
// `landing` and returns true when one of its handlers takes the exception.
bool RunMethodTable(FrameMachine& machine, uint32_t table, uint32_t frame, bool handlersApply, Landing* landing) {
    MethodTableReader reader(machine, table);
    TableEntry entry;
    while (reader.Next(&entry)) {
        if (entry.op == kTableHandler) {
            if (handlersApply && machine.Catches(entry.classIndex)) {
                *landing = Landing{true, frame, entry.handler, frame + uint32_t(kExceptionSlotOffset)};
                // The exception slot lies 4 bytes below the caller's frame pointer: a frame of
                // 0x1000 gives 0x0FFC.
                return true;
            }
        } else {
            // The offset is signed, so locals below the frame pointer wrap correctly: offset -8
            // from 0x1000 gives 0x0FF8.
            ReleaseSlot(machine, frame + uint32_t(int32_t(entry.frameOffset)), entry.op == kTableReleaseString);
        }
    }
    // This is reached only when no handler caught the exception.
    machine.SetWord(frame + uint32_t(kExceptionSlotOffset), 0);
    return false;
}

}  // namespace

Landing WalkFrames(FrameMachine& machine, uint32_t raiseFrame) {
    Landing landing;
    for (uint32_t frame = raiseFrame; frame != 0;) {
        if (!machine.Readable(frame, kFrameReadBytes)) break;
        uint32_t caller = machine.Word(frame);
        uint32_t returnAddress = machine.Word(frame + kReturnAddressOffset);
        if (!machine.Readable(returnAddress, kReturnAddressReadBytes)) break;
        if (IsCallSiteMarker(machine, returnAddress)) {
            bool outside = RunCallSiteProgram(machine, returnAddress, frame + kArgumentsOffset);
            // A second reader on the same marker serves only to locate the marker's end, where the
            // method table search starts.
            CallSiteReader site(machine, returnAddress);
            uint32_t table = FindMethodTable(machine, site.MarkerEnd());
            if (table != 0 && RunMethodTable(machine, table, caller, !outside, &landing)) return landing;
        }
        // Example: frame 0x1000 with caller 0x2001 differs by 4097, so the walk stops.
        if (caller < frame || caller - frame > kFrameStepLimit) break;
        frame = caller;
    }
    // When the chain ends or a read fails, the default Landing is returned with found false.
    return landing;
}

}  // namespace vx::unwind
