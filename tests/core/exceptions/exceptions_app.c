/* The C side of the exception test application: scenarios, logging to
   "result.txt" and the helpers that the assembly methods call. Calls from C
   carry no call-site markers, so a raise passes these frames like runtime
   frames. */
#include "exceptions_app.h"

static HANDLE out;
static StringRecord* watched; /* a string handed to a call as an argument */
static ObjectRecord* remembered;

static int TextLength(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

void Log(const char* text) {
    unsigned written;
    WriteFile(out, text, (unsigned)TextLength(text), &written, 0);
}

void LogNumber(int n) {
    char digits[12];
    int i = 11;
    int negative = n < 0;
    unsigned u = negative ? 0u - (unsigned)n : (unsigned)n;
    digits[i] = 0;
    do {
        digits[--i] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative) digits[--i] = '-';
    Log(digits + i);
}

static const char* KindOf(ObjectRecord* e) {
    if (RuntimeObjectIsa(e, kNilObjectExceptionIndex)) return "nil";
    if (RuntimeObjectIsa(e, kOutOfBoundsExceptionIndex)) return "bounds";
    if (RuntimeObjectIsa(e, kEndExceptionIndex)) return "end";
    return "other";
}

/* The catching handlers hand their exception here; it takes the slot's reference. */
void Caught(const char* where, ObjectRecord* e) {
    Log(where);
    Log(" caught ");
    Log(KindOf(e));
    Log(" refs=");
    LogNumber(e->refCount);
    if (remembered) Log(e == remembered ? " same" : " different");
    Log("\r\n");
    remembered = 0;
    RuntimeUnlockObject(e);
}

void Remember(ObjectRecord* e) {
    remembered = e;
    Log("reraising ");
    Log(KindOf(e));
    Log("\r\n");
}

void TrackedConstruct(ObjectRecord* self, void* cls) { (void)self, (void)cls; }
void TrackedDestruct(ObjectRecord* self, void* cls) {
    (void)cls;
    Log("destroyed ");
    LogNumber(((int*)self)[4]);
    Log("\r\n");
}

ObjectRecord* NewTracked(int id) {
    ObjectRecord* o = RuntimeNewObject(kTrackedIndex);
    ((int*)o)[4] = id;
    return o;
}

StringRecord* NewWatchedString(void) {
    watched = VEXABuildString("argument", 8);
    RuntimeLockString(watched);
    return watched;
}

void Throw(int what) {
    if (what == kThrowNil) RuntimeNilObject();
    RaiseNew(kOutOfBoundsExceptionIndex);
}

void ArgsThrow(ObjectRecord* o, StringRecord* s, int what) {
    (void)o, (void)s;
    Throw(what);
}

/* A good index reads the element; the index past the bound of 0 to 3 is
   taken by ReadArray's own handler, never by the outer one. */
static int ReadArrays(void) {
    ArrayRecord* a = RuntimeArrayCreateAddIndex(RuntimeCreateArray(), 0, 3);
    int index, value;
    RuntimeDirectWriteIntArray(a, 3, 42);
    for (index = 3; index <= 4; ++index) {
        value = ReadArray(a, index);
        Log("read ");
        LogNumber(index);
        Log(": ");
        LogNumber(value);
        Log("\r\n");
    }
    RuntimeDisposeIntArray(a);
    return 0;
}

/* Between the outer handler and the method that raises: ordinary frames. */
int Inner(int scenario) {
    switch (scenario) {
        case kScenarioSubclass:
            Throw(kThrowNil);
            break;
        case kScenarioNoMatch:
            return CatchNil(kThrowBounds);
        case kScenarioNilMatch:
            return CatchNil(kThrowNil);
        case kScenarioOutside:
            return OutsideProtected(kThrowNil);
        case kScenarioArguments:
            return PassArguments(kThrowBounds);
        case kScenarioRaiseInHandler:
            return RaiseInHandler(kThrowNil);
        case kScenarioReraise:
            return Reraise(kThrowNil);
        case kScenarioArrayBounds:
            return ReadArrays();
    }
    return 0;
}

static const char* const kScenarioNames[] = {"",          "subclass",         "nomatch", "nilmatch",    "outside",
                                             "arguments", "raise-in-handler", "reraise", "array-bounds"};

/* Every caught exception is gone once its handler let go of it: the
   handlers' slots hold the only references the raises leave. */
static void RunHandledScenarios(void) {
    int s;
    const int before = RuntimeDebugObjectCount(0);
    for (s = kScenarioSubclass; s <= kScenarioArrayBounds; ++s) {
        Log("[");
        Log(kScenarioNames[s]);
        Log("]\r\n");
        if (!CatchAny(s)) Log("returned without an exception\r\n");
        if (s == kScenarioArguments) {
            Log("string refs=");
            LogNumber(watched->refCount);
            Log("\r\n");
            RuntimeUnlockString(watched);
        }
    }
    Log("objects left by the catches: ");
    LogNumber(RuntimeDebugObjectCount(0) - before);
    Log("\r\n");
}

unsigned char OnUnhandled(ObjectRecord* app, ObjectRecord* error) {
    (void)app;
    Log("UnhandledException ");
    Log(KindOf(error));
    Log("\r\n");
    return 1;
}

void OnClose(ObjectRecord* app) {
    (void)app;
    Log("Close\r\n");
}

static int ticks;

/* Thread timer: runs inside the event loop, from DispatchMessageA. */
void __attribute__((stdcall)) LoopTimer(HANDLE window, unsigned message, unsigned id, unsigned time) {
    (void)window, (void)message, (void)time;
    ++ticks;
    Log("tick ");
    LogNumber(ticks);
    Log("\r\n");
    if (kScenario == kScenarioUnhandledInLoop && ticks == 1) Throw(kThrowNil);
    if (kScenario == kScenarioQuit || kScenario == kScenarioQuitCaught) QuitFromLoop(kScenario == kScenarioQuitCaught);
    KillTimer(0, id);
    Log("timer done\r\n");
}

TimerRoutine loopTimer = LoopTimer;

/* A repeating Timer whose first Action raises: the second still comes, and
   the reference the timer held across the first is given back. */
static ObjectRecord* raisingTimer;
static int actions;

void OnTimerAction(ObjectRecord* timer) {
    ++actions;
    Log("action ");
    LogNumber(actions);
    Log("\r\n");
    if (actions == 1) Throw(kThrowNil);
    timerModeSetter(timer, 0, 0);
}

void AppMain(void) {
    out = CreateFileA("result.txt", 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
    RuntimeInit(&kApp);
    switch (kScenario) {
        case kScenarioHandled:
            RunHandledScenarios();
            break;
        case kScenarioUnhandled:
            Log("raising\r\n");
            Throw(kThrowNil);
            Log("not reached\r\n");
            break;
        case kScenarioTimerRaises:
            raisingTimer = RuntimeNewObject(kRaisingTimerIndex);
            timerPeriodSetter(raisingTimer, 0, 50);
            timerModeSetter(raisingTimer, 0, 2);
            RuntimeRun();
            Log("timer refs=");
            LogNumber(raisingTimer->refCount);
            Log("\r\n");
            RuntimeUnlockObject(raisingTimer);
            break;
        default:
            SetTimer(0, 0, 200, loopTimer);
            RuntimeRun();
            Log("run returned\r\n");
            break;
    }
    CloseHandle(out);
}
