/* The plug-in side of the session-call benchmark: newtonlink over TCP to
   the simulator program, GetNewtonName called again and again; writes
   "session_call_us <microseconds per call>" to bench.txt. The port and the
   number of calls come from NEWTON_BENCH_PORT and NEWTON_BENCH_CALLS. With
   NEWTON_BENCH_WALK set it fills a soup with that many entries instead and
   times a cursor's walk over them: "cursor_step_us <microseconds per step>". */
#include "morvane.h"

typedef void* HANDLE;
/* Mirrors the two 32-bit halves of a Win32 LARGE_INTEGER, low unsigned and high signed, so the
   counter calls below can fill it without windows.h. */
typedef struct { uint32_t low; int32_t high; } Large;
/* Win32 entry points declared by hand with the stdcall convention that the system exports use. */
HANDLE __attribute__((stdcall)) CreateFileA(const char*, unsigned, unsigned, void*, unsigned, unsigned, HANDLE);
int __attribute__((stdcall)) WriteFile(HANDLE, const void*, unsigned, unsigned*, void*);
int __attribute__((stdcall)) CloseHandle(HANDLE);
unsigned __attribute__((stdcall)) GetEnvironmentVariableA(const char*, char*, unsigned);
int __attribute__((stdcall)) QueryPerformanceCounter(Large*);
int __attribute__((stdcall)) QueryPerformanceFrequency(Large*);
void __attribute__((stdcall)) Sleep(unsigned);
void __attribute__((stdcall)) PostQuitMessage(int);

/* Entry points of the pipe, session, object and cursor classes that this program calls directly. */
uint8_t Pipe_OpenTCP(ObjectHandle p, int32_t port);
uint8_t Pipe_Listen(ObjectHandle p);
ObjectHandle Pipe_NewSession(ObjectHandle p);
ObjectHandle Session_GetNewtonName(ObjectHandle s);
ObjectHandle Session_NewFrame(ObjectHandle s);
ObjectHandle Session_NewInt(ObjectHandle s, int32_t v);
ObjectHandle Session_NewString(ObjectHandle s, StringHandle t);
ObjectHandle Session_NewSymbol(ObjectHandle s, StringHandle t);
ObjectHandle Session_NewArray(ObjectHandle s);
uint8_t Session_CreateSoup(ObjectHandle s, ObjectHandle name, ObjectHandle indexes);
uint8_t Session_AddEntry(ObjectHandle s, ObjectHandle item, int32_t* id);
ObjectHandle Session_QuerySoup(ObjectHandle s, ObjectHandle name, ObjectHandle spec);
void Object_SetFrameSlot(ObjectHandle o, StringHandle name, ObjectHandle item);
int32_t Object_Type(ObjectHandle o, int32_t param);
ObjectHandle Cursor_Reset(ObjectHandle c);
ObjectHandle Cursor_NextEntry(ObjectHandle c);

extern const char kPlugins[];
extern const int kApp;

/* Reads a decimal environment variable: an unset one gives n 0 and so 0, and "250" gives
   ((0*10+2)*10+5)*10+0 = 250; the loop also stops at the buffer's 12 bytes. */
static int32_t Number(const char* name) {
    char digits[12];
    unsigned n = GetEnvironmentVariableA(name, digits, sizeof digits);
    int32_t v = 0;
    for (unsigned i = 0; i < n && i < sizeof digits; ++i) v = v * 10 + (digits[i] - '0');
    return v;
}

/* Joins each counter's halves as high*2^32+low and divides the tick difference by the frequency,
   so 30,000,000 ticks at 10,000,000 per second give 3.0. */
static double Seconds(Large a, Large b, Large f) {
    return ((double)b.high * 4294967296.0 + b.low - ((double)a.high * 4294967296.0 + a.low)) /
           ((double)f.high * 4294967296.0 + f.low);
}

/* Counts up to the NUL and builds a runtime string of that length, which the caller unlocks. */
static StringHandle Text(const char* t) {
    int n = 0;
    while (t[n]) ++n;
    return VEXABuildString(t, n);
}
/* Stores item in the frame under name, then unlocks both the name string and item, so callers pass
   a fresh object and do not unlock it themselves. */
static void Put(ObjectHandle frame, const char* name, ObjectHandle item) {
    StringHandle t = Text(name);
    Object_SetFrameSlot(frame, t, item);
    RuntimeUnlockString(t);
    RuntimeUnlockObject(item);
}

/* Fills a soup (not timed), then walks it from the first entry to the last. */
static int32_t Walk(ObjectHandle session, int32_t count, Large* t0, Large* t1) {
    /* The soup is named "Bench" with an empty index array; each entry is a frame whose slot n
       holds its number 0..count-1. */
    StringHandle soupText = Text("Bench"), pathText = Text("n");
    ObjectHandle soup = Session_NewString(session, soupText), indexes = Session_NewArray(session);
    Session_CreateSoup(session, soup, indexes);
    for (int32_t i = 0; i < count; ++i) {
        ObjectHandle entry = Session_NewFrame(session);
        Put(entry, "n", Session_NewInt(session, i));
        int32_t id;
        Session_AddEntry(session, entry, &id);
        RuntimeUnlockObject(entry);
    }
    ObjectHandle spec = Session_NewFrame(session);
    /* The query spec names n as its indexPath. */
    Put(spec, "indexPath", Session_NewSymbol(session, pathText));
    ObjectHandle cursor = Session_QuerySoup(session, soup, spec);
    int32_t steps = 0;
    /* Timing starts only after the soup is filled and queried. */
    QueryPerformanceCounter(t0);
    /* The walk starts at Cursor_Reset and ends on a null entry or on the first whose
       Object_Type(e, 24) is not 2; each entry is unlocked before that test, and only entries that
       pass it count as steps, so with no cursor steps stay 0. */
    for (ObjectHandle e = cursor ? Cursor_Reset(cursor) : 0; e;) {
        const int32_t type = Object_Type(e, 24);
        RuntimeUnlockObject(e);
        if (type != 2) break;
        ++steps;
        e = Cursor_NextEntry(cursor);
    }
    QueryPerformanceCounter(t1);
    /* Everything made here is unlocked after the second counter reading, outside the timed span. */
    if (cursor) RuntimeUnlockObject(cursor);
    RuntimeUnlockObject(spec);
    RuntimeUnlockObject(indexes);
    RuntimeUnlockObject(soup);
    RuntimeUnlockString(soupText);
    RuntimeUnlockString(pathText);
    return steps;
}

void AppMain(void) {
    Win32InstallPlugins(kPlugins);
    RuntimeInit(&kApp);
    /* A missing variable gives 0, so without NEWTON_BENCH_WALK the name-call benchmark runs. */
    int32_t port = Number("NEWTON_BENCH_PORT"), calls = Number("NEWTON_BENCH_CALLS"), walk = Number("NEWTON_BENCH_WALK");
    StringHandle name = VEXABuildString("NewtonDILPipe", 13);
    ObjectHandle pipe = PluginNewInstance(name);
    RuntimeUnlockString(name);
    Pipe_OpenTCP(pipe, port);
    /* Calls Pipe_Listen every 5 ms while it returns nonzero, at most 3000 times, about 15 seconds. */
    for (int i = 0; i < 3000 && Pipe_Listen(pipe); ++i) Sleep(5);
    /* A 0 session skips all calls, leaving good at 0 so the result below comes out as -1. */
    ObjectHandle session = Pipe_NewSession(pipe);
    int32_t good = 0;
    Large f, t0, t1;
    QueryPerformanceFrequency(&f);
    /* The label already in text is 16 characters long, hence at = 16. */
    char text[64] = "session_call_us ";
    int at = 16;
    if (walk > 0) {
        const char label[] = "cursor_step_us ";
        /* Overwrites the label with the 15-character walk label and leaves at just after it. */
        for (at = 0; label[at]; ++at) text[at] = label[at];
        good = session ? Walk(session, walk, &t0, &t1) : 0;
        /* calls takes the entry count, so the check and division below work per cursor step. */
        calls = walk;
    } else {
        QueryPerformanceCounter(&t0);
        /* good counts only calls that returned an object; each one is unlocked at once. */
        for (int32_t i = 0; session && i < calls; ++i) {
            ObjectHandle o = Session_GetNewtonName(session);
            if (o) {
                ++good;
                RuntimeUnlockObject(o);
            }
        }
        QueryPerformanceCounter(&t1);
    }
    if (session) RuntimeUnlockObject(session);
    RuntimeUnlockObject(pipe);
    /* The label and the value in tenths, as text. */
    int32_t tenths = good == calls && calls > 0 ? (int32_t)(Seconds(t0, t1, f) * 1e7 / calls) : -1;
    char digits[12];
    int n = 0;
    int32_t v = tenths < 0 ? 0 : tenths;
    /* Digits are collected lowest first; all but the last are copied back highest first, then a
       point and the tenths digit, so 5000 becomes "500.0" and -1 becomes "-.0". */
    do { digits[n++] = (char)('0' + v % 10); v /= 10; } while (v);
    if (tenths < 0) text[at++] = '-';
    while (n > 1) text[at++] = digits[--n];
    text[at++] = '.';
    text[at++] = digits[0];
    text[at++] = '\n';
    /* Opens bench.txt for writing, replacing any existing file. */
    HANDLE out = CreateFileA("bench.txt", 0x40000000, 0, 0, 2, 0x80, 0);
    unsigned written;
    WriteFile(out, text, (unsigned)at, &written, 0);
    CloseHandle(out);
    /* The quit message is queued before RuntimeRun is entered. */
    PostQuitMessage(0);
    RuntimeRun();
}
