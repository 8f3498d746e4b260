/* The start-up benchmark's application: times from its entry to the end of
   RuntimeInit (installing and loading the embedded plug-ins and building
   their classes, when it has any) with the performance counter and writes
   "ticks frequency" to "startup.txt". */
#include "morvane.h"

typedef void* HANDLE;
typedef struct {
    unsigned low;
    int high;
} LargeInteger;
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);
int __attribute__((stdcall)) QueryPerformanceCounter(LargeInteger* count);
int __attribute__((stdcall)) QueryPerformanceFrequency(LargeInteger* frequency);
void __attribute__((stdcall)) PostQuitMessage(int code);

extern const int kApp;
extern const int kWithPlugins;
extern const char kList[];

static void WriteNumber(HANDLE out, unsigned u, char end) {
    char digits[12];
    int i = 11;
    unsigned written;
    digits[i] = end;
    do {
        digits[--i] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    WriteFile(out, digits + i, (unsigned)(12 - i), &written, 0);
}

void AppMain(void) {
    LargeInteger start, end, frequency;
    QueryPerformanceCounter(&start);
    if (kWithPlugins) Win32InstallPlugins(kList);
    RuntimeInit(&kApp);
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    HANDLE out = CreateFileA("startup.txt", 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
    /* The low words suffice for an interval of well under a second. */
    WriteNumber(out, end.low - start.low, ' ');
    WriteNumber(out, frequency.low, '\n');
    CloseHandle(out);
    PostQuitMessage(0);
    RuntimeRun();
}
