// Timers: objects of the runtime class "Timer" call their Action event
// after Period milliseconds, once (Mode 1) or repeatedly (Mode 2). All
// timers stand in one process-wide list, newest first; their system timers
// belong to one hidden window of the class "VXTimer", made with the first
// timer, and carry the timer object as their identifier. Timer messages
// arrive on the UI thread through the event loop.
#pragma once

#include <cstdint>

#include "runtime/core/objects/objects.h"

namespace vx {

struct TimerObject {
    ObjectHeader header;
    int32_t mode;
    int32_t period;
    uint32_t lastTick;  // system milliseconds when last started or fired
    uint8_t armed;      // a system timer is pending for this object
    uint8_t reserved[3];
    TimerObject* newer;
    TimerObject* older;
};

#if defined(__i386__)
static_assert(sizeof(TimerObject) == 40, "timer instance size");
#endif

ClassObject* TimerClass();

}  // namespace vx

extern "C" {
int32_t timerModeGetter(ObjectHandle timer, int32_t parameter);
void timerModeSetter(ObjectHandle timer, int32_t parameter, int32_t mode);
int32_t timerPeriodGetter(ObjectHandle timer, int32_t parameter);
void timerPeriodSetter(ObjectHandle timer, int32_t parameter, int32_t period);
}
