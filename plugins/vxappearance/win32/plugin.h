// The plug-in's shared pieces: the runtime strings it reuses, the text of a
// runtime string, raising an event by its record, and the registrations of
// each control (in the order the plug-in registers them).
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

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

// The control's bounds (window client coordinates, where its device
// context draws it) and its size.
RECT BoundsOf(ObjectHandle control);
inline RECT Inset(const RECT& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

template <typename R, typename... A>
void* Routine(R (*f)(A...)) {
    return reinterpret_cast<void*>(f);
}

// A property record; `choices` (null-terminated "=#" references) is kept
// for the design environment and not read at run time.
PluginPropertyRecord PropertyRecord(const char* group, const char* name, const char* type, uint32_t flags,
                                    void* getter, void* setter, int32_t parameter,
                                    const char* const* choices = nullptr);
void* const kSupplied = VX_PLUGIN_SUPPLIED_ACCESSOR;
constexpr uint32_t kRedraws = 0x1;

// A control record as every control of the plug-in fills it: version 5,
// its two toolbar pictures (consecutive ids), its default size and
// behaviour table; lists it has are added by name, the rest stays zero.
class ControlRecord {
public:
    ControlRecord(const char* name, int32_t dataSize, uint32_t flags, int32_t firstPictureId, int32_t width,
                  int32_t height, void** behaviour) {
        d_.version = 5;
        d_.name = name;
        d_.dataSize = dataSize;
        d_.flags = flags;
        d_.pictureIds[0] = firstPictureId;
        d_.pictureIds[1] = firstPictureId + 1;
        d_.defaultWidth = width;
        d_.defaultHeight = height;
        d_.behaviour = behaviour;
    }
    ControlRecord& Properties(PluginPropertyRecord* records, int32_t count) {
        d_.properties = records;
        d_.propertyCount = count;
        return *this;
    }
    template <size_t N>
    ControlRecord& Methods(PluginMethodRecord (&records)[N]) {
        d_.methods = records;
        d_.methodCount = int32_t(N);
        return *this;
    }
    template <size_t N>
    ControlRecord& Events(PluginEventRecord (&records)[N]) {
        d_.events = records;
        d_.eventCount = int32_t(N);
        return *this;
    }
    ControlRecord& Interfaces(const char* names, const void* sources, uint32_t sourceCount) {
        d_.interfaces = names;
        d_.unused[0] = uint32_t(reinterpret_cast<uintptr_t>(sources));
        d_.unused[1] = sourceCount;
        return *this;
    }
    // Stores the record in `into` (which the runtime reads from then on) and registers it.
    void Register(PluginControlDefinition& into) const {
        into = d_;
        PluginRegisterControl(&into);
    }

private:
    PluginControlDefinition d_{};
};

// The point events of ImageWell, PopupArrow and Placard, in their order.
extern PluginEventRecord g_pointEventsImageWell[3], g_pointEventsPopupArrow[3], g_pointEventsPlacard[3];
// Mouse entries that raise those events with the coordinates as given.
uint8_t PointMouseDown(ObjectHandle self, PluginEventRecord* events, int32_t x, int32_t y);
void PointMouse(ObjectHandle self, const PluginEventRecord& event, int32_t x, int32_t y);

void RegisterBevelButton();
void RegisterChasingArrows();
void RegisterLittleArrows();
void RegisterPlacard();
void RegisterSeparator();
void RegisterPopupArrow();
void RegisterDisclosureTriangle();
void RegisterImageWell();

}  // namespace vxappearance
