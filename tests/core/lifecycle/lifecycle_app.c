/* The lifecycle test application: logs the application events it receives
   to "result.txt"; the idle variant sits in the event loop for five seconds
   and reports the processor time it used meanwhile. */
#include "morvane.h"

typedef void* HANDLE;
typedef struct {
    unsigned low, high;
} FILETIME;
typedef void(__attribute__((stdcall)) * TimerRoutine)(HANDLE, unsigned, unsigned, unsigned);

HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);
unsigned __attribute__((stdcall)) SetTimer(HANDLE window, unsigned id, unsigned ms, TimerRoutine routine);
int __attribute__((stdcall)) KillTimer(HANDLE window, unsigned id);
HANDLE __attribute__((stdcall)) GetCurrentProcess(void);
int __attribute__((stdcall))
GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user);
unsigned __attribute__((stdcall)) GetTickCount(void);
void __attribute__((stdcall)) PostQuitMessage(int code);

extern const uint8_t kApp;
extern const int kIdle; /* non-zero: the idle measurement */

enum { kIdleMilliseconds = 5000, kHundredNanosecondsPerMillisecond = 10000 };

static HANDLE out;
static unsigned cpuAtStart, tickAtStart;

static void Log(const char* text) {
    unsigned written, n = 0;
    while (text[n]) ++n;
    WriteFile(out, text, n, &written, 0);
}

static void LogNumber(unsigned u) {
    char digits[12];
    int i = 11;
    digits[i] = 0;
    do {
        digits[--i] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    Log(digits + i);
}

/* Kernel plus user time in 100 ns units; the low words suffice for the
   seconds this program runs. */
static unsigned ProcessorTime(void) {
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return kernel.low + user.low;
}

void OnOpen(void* app) {
    (void)app;
    Log("Open\r\n");
}

void OnNewDocument(void* app) {
    (void)app;
    Log("NewDocument\r\n");
}

void OnOpenDocument(void* app, void* item) {
    (void)app, (void)item;
    Log("OpenDocument\r\n");
}

void __attribute__((stdcall)) IdleOver(HANDLE window, unsigned message, unsigned id, unsigned time) {
    (void)window, (void)message, (void)time;
    unsigned cpu = (ProcessorTime() - cpuAtStart) / kHundredNanosecondsPerMillisecond;
    unsigned elapsed = GetTickCount() - tickAtStart;
    KillTimer(0, id);
    Log("idle_ms=");
    LogNumber(elapsed);
    Log(" cpu_ms=");
    LogNumber(cpu);
    Log("\r\n");
}

TimerRoutine idleOver = IdleOver;

void AppMain(void) {
    out = CreateFileA("result.txt", 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
    RuntimeInit(&kApp);
    if (kIdle) {
        SetTimer(0, 0, kIdleMilliseconds, idleOver);
        cpuAtStart = ProcessorTime();
        tickAtStart = GetTickCount();
    } else {
        /* No window will ever close: WM_QUIT is what ends this loop. */
        PostQuitMessage(0);
    }
    RuntimeRun();
    Log("run returned\r\n");
    CloseHandle(out);
}
