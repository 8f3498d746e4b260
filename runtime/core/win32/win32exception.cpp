// Raising language exceptions on the machine: the frame walk over the real
// stack, the jump into a compiled handler, and the unhandled path.
#include <windows.h>

#include <string>

#include "runtime/core/win32/application.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/core/objects/exceptionclasses.h"
#include "runtime/core/objects/exceptions.h"
#include "runtime/core/objects/framewalk.h"
#include "runtime/core/win32/imagelink.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/text/string.h"

namespace vx {
namespace {

// Only the image's code block carries markers and tables; reading stops at
// its end, so no scan runs into memory that is not there.
class MachineFrames : public unwind::FrameMachine {
public:
    explicit MachineFrames(ObjectHandle exception) : exception_(exception) {}

    bool Byte(uint32_t address, uint8_t* value) const override {
        uint32_t base = uint32_t(reinterpret_cast<uintptr_t>(g_image.code));
        if (!g_image.code || address - base >= g_image.codeSize) return false;
        *value = g_image.code[address - base];
        return true;
    }
    bool Readable(uint32_t address, uint32_t size) const override {
        return !IsBadReadPtr(reinterpret_cast<const void*>(uintptr_t(address)), size);
    }
    uint32_t Word(uint32_t address) const override { return *reinterpret_cast<const uint32_t*>(uintptr_t(address)); }
    void SetWord(uint32_t address, uint32_t value) override {
        *reinterpret_cast<uint32_t*>(uintptr_t(address)) = value;
    }
    void ReleaseString(uint32_t handle) override {
        RuntimeUnlockString(reinterpret_cast<StringHandle>(uintptr_t(handle)));
    }
    void ReleaseObject(uint32_t handle) override {
        RuntimeUnlockObject(reinterpret_cast<ObjectHandle>(uintptr_t(handle)));
    }
    bool Catches(int32_t classIndex) override { return RuntimeObjectIsa(exception_, classIndex) != 0; }

private:
    ObjectHandle exception_;
};

bool IsEndException(ObjectHandle exception) {
    ClassObject* end = FindBuiltinClass(kEndExceptionClass);
    for (ClassObject* cls = exception->cls; cls; cls = cls->superclass)
        if (cls == end) return true;
    return false;
}

[[noreturn]] void EndProcess() {
    ShutdownServices(true);
    ExitProcess(0);
    __builtin_unreachable();
}

// Nobody took the exception; the raise still holds its reference.
[[noreturn]] void Unhandled(ObjectHandle exception) {
    if (IsEndException(exception)) EndProcess();
    auto handler =
        reinterpret_cast<uint8_t (*)(ObjectHandle, ObjectHandle)>(ApplicationEventHandler(kUnhandledExceptionEvent));
    if (handler && handler(ApplicationObject(), exception)) {
        RuntimeUnlockObject(exception);
        // The application dealt with it: abandon the current event handler.
        if (HasRecoveryPoint()) ReturnToRecoveryPoint();
        // No loop iteration to go back to: a thread of its own ends (back
        // in its thread body, which lets go of the thread object), the main
        // thread before the loop ends the process quietly.
        if (!OnMainThread()) EndThreadRun();
        EndProcess();
    }
    StringHandle className = ExceptionClassName(exception);
    std::string text = ReplaceClassPlaceholder(SettingsMessage(Settings(), kUnhandledExceptionMessage),
                                               std::string(StringBytes(className), size_t(StringLength(className))));
    StringHandle message = NewString(text.data(), int32_t(text.size()));
    RuntimeMsgBox(message);
    RuntimeUnlockString(message);
    // The program has failed: no compiled code runs after the message, so no
    // window is closed with its "Close" event; collected writes reach their
    // files, and the system closes the handles as the process ends.
    ShutdownServices(false);
    ExitProcess(0);
    __builtin_unreachable();
}

// Walks from `frame` (the raise routine's own) and continues in the handler
// that takes the exception. `owned`: the caller handed its reference over.
[[noreturn]] __attribute__((noinline)) void Raise(ObjectHandle exception, uintptr_t frame, bool owned) {
    if (!exception) RaiseNewException(kNilObjectExceptionClass);
    if (!owned) RuntimeLockObject(exception);
    MachineFrames machine(exception);
    unwind::Landing landing = unwind::WalkFrames(machine, uint32_t(frame));
    if (!landing.found) Unhandled(exception);
    // The handler's slot gets a reference of its own; the raise's reference ends here.
    RuntimeLockObject(exception);
    *reinterpret_cast<ObjectHandle*>(uintptr_t(landing.exceptionSlot)) = exception;
    RuntimeUnlockObject(exception);
    TrimExceptionRegistrations(landing.framePointer);
    __asm__ volatile(
        "movl %0, %%ebp\n\t"
        "jmp *%1"
        :
        : "r"(landing.framePointer), "r"(landing.handler)
        : "memory");
    __builtin_unreachable();
}

}  // namespace

void RaiseNewException(const char* className) {
    DefineExceptionClasses();
    ClassObject* cls = FindBuiltinClass(className);
    if (!cls) cls = FindBuiltinClass(kRuntimeExceptionClass);
    Raise(CreateInstance(cls), uintptr_t(__builtin_frame_address(0)), true);
}

}  // namespace vx

using namespace vx;

extern "C" void RuntimeRaiseException(ObjectHandle exception) {
    Raise(exception, uintptr_t(__builtin_frame_address(0)), false);
}

extern "C" void RuntimeReraiseException(ObjectHandle exception) {
    Raise(exception, uintptr_t(__builtin_frame_address(0)), false);
}

extern "C" void RuntimeNilObject(void) { RaiseNewException(kNilObjectExceptionClass); }
