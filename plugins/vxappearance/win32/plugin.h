// The plug-in's shared pieces: the runtime strings it reuses, the text of a
// runtime string, raising an event by its record, and the registrations of
// each control (in the order the plug-in registers them).
#pragma once

#include <cstdint>
#include <string>

#include "morvaneplugin.h"

namespace vxappearance {

std::string Text(StringHandle s);
// A runtime string made from `text` (a reference for the caller).
StringHandle MakeString(const std::string& text);

// The compiled handler of an event for `self`, or null.
template <typename Handler>
Handler EventHandler(ObjectHandle self, const PluginEventRecord& record) {
    return reinterpret_cast<Handler>(
        GetEventInstance(self, reinterpret_cast<const struct EventDeclaration*>(record.identity)));
}

// Answers true: behaviour entry 10 of every control.
uint8_t AnswerTrue(ObjectHandle self);

// Keeps a runtime object alive for a scope: events may close the window
// that holds the control.
class KeepAlive {
public:
    explicit KeepAlive(ObjectHandle o) : o_(VEXALockObject(o)) {}
    ~KeepAlive() { VEXAUnlockObject(o_); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    ObjectHandle o_;
};

// The graphics of a drawing entry: the one given, or the control's own
// fetched for the call and released at the end.
class DrawingGraphics {
public:
    DrawingGraphics(ObjectHandle control, ObjectHandle given)
        : g_(given ? given : VEXAGetControlGraphics(control)), owned_(!given) {}
    ~DrawingGraphics() {
        if (owned_ && g_) VEXAUnlockObject(g_);
    }
    DrawingGraphics(const DrawingGraphics&) = delete;
    DrawingGraphics& operator=(const DrawingGraphics&) = delete;
    void* dc() const { return g_ ? VEXAGraphicsDC(g_) : nullptr; }

private:
    ObjectHandle g_;
    bool owned_;
};

void RegisterBevelButton();

}  // namespace vxappearance
