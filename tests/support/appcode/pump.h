/* The message pump of a C test application that drives the runtime without
   its event loop: dispatches messages until the application's condition
   holds or a time passes. The application defines
   `static int Holds(int condition)`; conditions are numbers because the
   image format holds no code addresses, so no function pointers. */
#ifndef VX_TEST_PUMP_H
#define VX_TEST_PUMP_H

#include "winapi.h"

static int Holds(int condition);

/* 1 once `condition` holds, 0 when `milliseconds` pass first. Between
   messages it blocks in the wait for one, for at most `recheck`
   milliseconds before looking at the condition again. */
static inline int Pump(int condition, unsigned milliseconds, unsigned recheck) {
    unsigned start = GetTickCount();
    MSG message;
    while (!Holds(condition)) {
        if (GetTickCount() - start >= milliseconds) return 0;
        if (PeekMessageA(&message, 0, 0, 0, 1 /* PM_REMOVE */))
            DispatchMessageA(&message);
        else
            MsgWaitForMultipleObjects(0, 0, 0, recheck, 0x04FF /* QS_ALLINPUT */);
    }
    return 1;
}

#endif
