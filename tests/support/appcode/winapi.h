/* The system routines and records the C test applications share, declared
   by hand: the applications are built without a C library and see no
   system headers. An application declares the few it alone calls itself. */
#ifndef VX_TEST_WINAPI_H
#define VX_TEST_WINAPI_H

#define WINAPI __attribute__((stdcall))
typedef void* HANDLE;
typedef struct {
    HANDLE window;
    unsigned message, wParam, lParam, time;
    int x, y;
} MSG;
typedef struct {
    unsigned low, high;
} FILETIME;

HANDLE WINAPI CreateFileA(const char*, unsigned, unsigned, void*, unsigned, unsigned, HANDLE);
int WINAPI WriteFile(HANDLE, const void*, unsigned, unsigned*, void*);
int WINAPI CloseHandle(HANDLE);
unsigned WINAPI GetTickCount(void);
void WINAPI Sleep(unsigned);
unsigned WINAPI GetCurrentProcessId(void);
HANDLE WINAPI GetCurrentProcess(void);
int WINAPI GetProcessTimes(HANDLE, FILETIME*, FILETIME*, FILETIME*, FILETIME*);
int WINAPI PeekMessageA(MSG*, HANDLE, unsigned, unsigned, unsigned);
int WINAPI DispatchMessageA(const MSG*);
unsigned WINAPI MsgWaitForMultipleObjects(unsigned, const HANDLE*, int, unsigned, unsigned);

#endif
