/* The plug-in side of the session-call benchmark: newtonlink over TCP to
   the simulator program, GetNewtonName called again and again; writes
   "session_call_us <microseconds per call>" to bench.txt. The port and the
   number of calls come from NEWTON_BENCH_PORT and NEWTON_BENCH_CALLS. */
#include "morvane.h"

typedef void* HANDLE;
typedef struct { uint32_t low; int32_t high; } Large;
HANDLE __attribute__((stdcall)) CreateFileA(const char*, unsigned, unsigned, void*, unsigned, unsigned, HANDLE);
int __attribute__((stdcall)) WriteFile(HANDLE, const void*, unsigned, unsigned*, void*);
int __attribute__((stdcall)) CloseHandle(HANDLE);
unsigned __attribute__((stdcall)) GetEnvironmentVariableA(const char*, char*, unsigned);
int __attribute__((stdcall)) QueryPerformanceCounter(Large*);
int __attribute__((stdcall)) QueryPerformanceFrequency(Large*);
void __attribute__((stdcall)) Sleep(unsigned);
void __attribute__((stdcall)) PostQuitMessage(int);

uint8_t Pipe_OpenTCP(ObjectHandle p, int32_t port);
uint8_t Pipe_Listen(ObjectHandle p);
ObjectHandle Pipe_NewSession(ObjectHandle p);
ObjectHandle Session_GetNewtonName(ObjectHandle s);

extern const char kPlugins[];
extern const int kApp;

static int32_t Number(const char* name) {
    char digits[12];
    unsigned n = GetEnvironmentVariableA(name, digits, sizeof digits);
    int32_t v = 0;
    for (unsigned i = 0; i < n && i < sizeof digits; ++i) v = v * 10 + (digits[i] - '0');
    return v;
}

static double Seconds(Large a, Large b, Large f) {
    return ((double)b.high * 4294967296.0 + b.low - ((double)a.high * 4294967296.0 + a.low)) /
           ((double)f.high * 4294967296.0 + f.low);
}

void AppMain(void) {
    Win32InstallPlugins(kPlugins);
    RuntimeInit(&kApp);
    int32_t port = Number("NEWTON_BENCH_PORT"), calls = Number("NEWTON_BENCH_CALLS");
    StringHandle name = VEXABuildString("NewtonDILPipe", 13);
    ObjectHandle pipe = PluginNewInstance(name);
    RuntimeUnlockString(name);
    Pipe_OpenTCP(pipe, port);
    for (int i = 0; i < 3000 && Pipe_Listen(pipe); ++i) Sleep(5);
    ObjectHandle session = Pipe_NewSession(pipe);
    int32_t good = 0;
    Large f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    for (int32_t i = 0; session && i < calls; ++i) {
        ObjectHandle o = Session_GetNewtonName(session);
        if (o) {
            ++good;
            RuntimeUnlockObject(o);
        }
    }
    QueryPerformanceCounter(&t1);
    if (session) RuntimeUnlockObject(session);
    RuntimeUnlockObject(pipe);
    /* "session_call_us " and the value in tenths, as text. */
    char text[64] = "session_call_us ";
    int at = 16;
    int32_t tenths = good == calls && calls > 0 ? (int32_t)(Seconds(t0, t1, f) * 1e7 / calls) : -1;
    char digits[12];
    int n = 0;
    int32_t v = tenths < 0 ? 0 : tenths;
    do { digits[n++] = (char)('0' + v % 10); v /= 10; } while (v);
    if (tenths < 0) text[at++] = '-';
    while (n > 1) text[at++] = digits[--n];
    text[at++] = '.';
    text[at++] = digits[0];
    text[at++] = '\n';
    HANDLE out = CreateFileA("bench.txt", 0x40000000, 0, 0, 2, 0x80, 0);
    unsigned written;
    WriteFile(out, text, (unsigned)at, &written, 0);
    CloseHandle(out);
    PostQuitMessage(0);
    RuntimeRun();
}
