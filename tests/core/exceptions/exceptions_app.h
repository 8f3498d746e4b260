/* Shared by the C and assembly parts of the exception test application. */
#ifndef EXCEPTIONS_APP_H
#define EXCEPTIONS_APP_H

#include "morvane.h"

typedef ObjectHeader ObjectRecord;
typedef void* HANDLE;
typedef void(__attribute__((stdcall)) * TimerRoutine)(HANDLE, unsigned, unsigned, unsigned);

/* Class table of every image built from this code (see the descriptions). */
enum {
    kRuntimeExceptionIndex = 0,
    kNilObjectExceptionIndex = 1,
    kOutOfBoundsExceptionIndex = 2,
    kTrackedIndex = 3,
    kEndExceptionIndex = 5,
    kRaisingTimerIndex = 8
};

/* What the image does: the word kScenario of its description. */
enum {
    kScenarioHandled = 1,
    kScenarioUnhandled = 2,
    kScenarioUnhandledInLoop = 3,
    kScenarioQuit = 4,
    kScenarioQuitCaught = 5,
    kScenarioTimerRaises = 6
};

/* Handled scenarios, run in order by one image. */
enum {
    kScenarioSubclass = 1,
    kScenarioNoMatch,
    kScenarioNilMatch,
    kScenarioOutside,
    kScenarioArguments,
    kScenarioRaiseInHandler,
    kScenarioReraise,
    kScenarioArrayBounds
};
enum { kThrowNil = 1, kThrowBounds = 2 };

extern const int kScenario;
extern const uint8_t kApp;

typedef struct ArrayRecord ArrayRecord;

/* Windows routines. */
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);
unsigned __attribute__((stdcall)) SetTimer(HANDLE window, unsigned id, unsigned ms, TimerRoutine routine);
int __attribute__((stdcall)) KillTimer(HANDLE window, unsigned id);

/* Compiled-code methods (exceptions_frames.s). */
int CatchAny(int scenario);
int CatchNil(int what);
int OutsideProtected(int what);
int PassArguments(int what);
int RaiseInHandler(int what);
int Reraise(int what);
int ReadArray(ArrayRecord* a, int index);
void RaiseNew(int classIndex);
void QuitFromLoop(int catchEnd);

/* C helpers the methods call. */
int Inner(int scenario);
void Throw(int what);
void ArgsThrow(ObjectRecord* o, StringRecord* s, int what);
void Caught(const char* where, ObjectRecord* e);
void Remember(ObjectRecord* e);
ObjectRecord* NewTracked(int id);
StringRecord* NewWatchedString(void);
void Log(const char* text);

#endif
