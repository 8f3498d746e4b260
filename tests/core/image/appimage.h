/* What compiled application code sees of the runtime: entries by name,
   strings as handles. Code that includes this is built without a C library
   and reaches Windows only through "!X" imports named in its description. */
#ifndef APPIMAGE_H
#define APPIMAGE_H

#include "morvane.h"

typedef void* HANDLE;

/* Windows routines, imported as "!Xkernel32.dll!..." names. */
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);

#endif
