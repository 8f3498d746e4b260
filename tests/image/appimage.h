/* What compiled application code sees of the runtime: entries by name,
   strings as handles. Code that includes this is built without a C library
   and reaches Windows only through "!X" imports named in its description. */
#ifndef APPIMAGE_H
#define APPIMAGE_H

typedef struct StringRecord StringRecord;
typedef void* HANDLE;

StringRecord* RuntimeAddString(StringRecord* a, StringRecord* b);
void RuntimeLockString(StringRecord* s);
void RuntimeUnlockString(StringRecord* s);
int StringLen(StringRecord* s);
StringRecord* StringMid3(StringRecord* s, int start, int n);
StringRecord* StringUCase(StringRecord* s);
int StringInStr(int start, StringRecord* s, StringRecord* find);
const char* StringGetCString(StringRecord* s);
StringRecord* StringStr(double x);
double StringVal(StringRecord* s);
StringRecord* RuntimeHex(int n);

/* Windows routines, imported as "!Xkernel32.dll!..." names. */
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);

#endif
