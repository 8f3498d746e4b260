/* The timer test application: runs each timer case with its own message
   pump (no window keeps the runtime's loop running) and writes one line per
   case to "result.txt". Waits are bounded by a deadline, never by the
   machine's speed. */
#include "morvane.h"

#include "../../support/appcode/winapi.h"

extern const uint8_t kApp[];
enum { kTimerClass = 2, kTestTimerClass = 3, kDeadline = 10000 };

#include "../../support/appcode/resultlog.h"
static int actions;
static int releaseInAction;
static int stopAfter;

/* Dispatches messages until `want` actions have run or `milliseconds` pass. */
static void Pump(int want, unsigned milliseconds) {
    unsigned start = GetTickCount();
    MSG message;
    while (actions < want && GetTickCount() - start < milliseconds) {
        if (PeekMessageA(&message, 0, 0, 0, 1 /* PM_REMOVE */))
            DispatchMessageA(&message);
        else
            Sleep(1);
    }
}

void OnAction(ObjectHandle timer) {
    ++actions;
    if (stopAfter && actions >= stopAfter) timerModeSetter(timer, 0, 0);
    if (releaseInAction) {
        releaseInAction = 0;
        RuntimeUnlockObject(timer);
    }
}

static ObjectHandle NewTimer(int mode, int period) {
    ObjectHandle t = RuntimeNewObject(kTestTimerClass);
    timerPeriodSetter(t, 0, period);
    timerModeSetter(t, 0, mode);
    return t;
}

void AppMain(void) {
    OpenResults();
    RuntimeInit(kApp);

    ObjectHandle plain = RuntimeNewObject(kTimerClass);
    Line("new mode", timerModeGetter(plain, 0));
    Line("new period", timerPeriodGetter(plain, 0));
    timerPeriodSetter(plain, 0, 0);
    Line("period 0 stored as", timerPeriodGetter(plain, 0));
    timerPeriodSetter(plain, 0, -40);
    Line("period -40 stored as", timerPeriodGetter(plain, 0));
    RuntimeUnlockObject(plain);

    /* A single timer fires once and switches itself off. */
    actions = 0;
    ObjectHandle single = NewTimer(1, 20);
    Pump(1, kDeadline);
    Pump(2, 300);
    Line("single actions", actions);
    Line("single mode after", timerModeGetter(single, 0));
    RuntimeUnlockObject(single);

    /* A multiple timer fires until its handler switches it off. */
    actions = 0;
    stopAfter = 3;
    ObjectHandle multiple = NewTimer(2, 15);
    Pump(3, kDeadline);
    Pump(4, 300);
    stopAfter = 0;
    Line("multiple actions", actions);
    Line("multiple mode after", timerModeGetter(multiple, 0));
    RuntimeUnlockObject(multiple);

    /* Shortening the period of an armed timer counts from its start: a
       timer of 60 s cut to 50 ms fires well inside the deadline. */
    actions = 0;
    ObjectHandle shortened = NewTimer(2, 60000);
    timerPeriodSetter(shortened, 0, 50);
    Pump(1, kDeadline);
    timerModeSetter(shortened, 0, 0);
    Line("shortened period actions", actions);
    RuntimeUnlockObject(shortened);

    /* A timer stopped after it fell due runs no Action. */
    actions = 0;
    ObjectHandle stopped = NewTimer(2, 1);
    Sleep(50);
    timerModeSetter(stopped, 0, 0);
    Pump(1, 300);
    Line("stopped actions", actions);
    RuntimeUnlockObject(stopped);

    /* A timer whose last reference goes in its own Action ends after it. */
    actions = 0;
    releaseInAction = 1;
    NewTimer(2, 10);
    Pump(1, kDeadline);
    Pump(2, 300);
    Line("released in action", actions);

    Log("done\r\n");
    CloseHandle(out);
}
