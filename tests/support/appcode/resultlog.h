/* Result lines of a C test application: text and decimal numbers written to
   "result.txt" in the working folder, which the test script compares.
   Include after winapi.h or the application's own declarations of HANDLE,
   CreateFileA and WriteFile (the applications see no system headers); call
   OpenResults(), or OpenResultFile() for another file name, before the
   first line. One translation unit per application, so the state is
   file-local. */
#ifndef VX_TEST_RESULTLOG_H
#define VX_TEST_RESULTLOG_H

#include "decimal.h"

static HANDLE out;

static inline void OpenResultFile(const char* name) {
    out = CreateFileA(name, 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
}

static inline void OpenResults(void) { OpenResultFile("result.txt"); }

static inline unsigned Length(const char* t) {
    unsigned n = 0;
    while (t[n]) ++n;
    return n;
}

static inline void Log(const char* text) {
    unsigned written;
    WriteFile(out, text, Length(text), &written, 0);
}

static inline void LogNumber(int v) {
    char text[12];
    Log(Decimal(v, text));
}

/* "what value" and a line end. */
static inline void Line(const char* what, int value) {
    Log(what);
    Log(" ");
    LogNumber(value);
    Log("\r\n");
}

#endif
