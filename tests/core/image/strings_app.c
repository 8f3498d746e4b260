/* A test application: exercises string entries through linked call sites,
   absolute references from code into data, and data words that point at
   code and at data, then writes what it computed to "result.txt". */
#include "appimage.h"

extern StringRecord kHello;
extern StringRecord kWorld;
extern StringRecord kNumber;
extern StringRecord kLL;

static HANDLE out;

static int TextLength(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

static void WriteText(const char* text, int n) {
    unsigned written;
    WriteFile(out, text, (unsigned)n, &written, 0);
}

/* Writes "label=text" and a line end, then releases the string. */
static void WriteLine(const char* label, StringRecord* s) {
    WriteText(label, TextLength(label));
    WriteText("=", 1);
    WriteText(StringGetCString(s), StringLen(s));
    WriteText("\r\n", 2);
    RuntimeUnlockString(s);
}

static StringRecord* Concat(void) { return RuntimeAddString(&kHello, &kWorld); }

static StringRecord* Middle(void) {
    StringRecord* s = Concat();
    StringRecord* mid = StringMid3(s, 2, 3);
    RuntimeUnlockString(s);
    return mid;
}

static StringRecord* Upper(void) {
    StringRecord* s = Concat();
    StringRecord* up = StringUCase(s);
    RuntimeUnlockString(s);
    return up;
}

static StringRecord* Twice(void) { return StringStr(StringVal(&kNumber) * 2); }

static StringRecord* Position(void) { return StringStr(StringInStr(1, &kHello, &kLL)); }

static StringRecord* Hex(void) { return RuntimeHex(-1); }

static StringRecord* Length(void) {
    StringRecord* s = Concat();
    StringRecord* n = StringStr(StringLen(s));
    RuntimeUnlockString(s);
    return n;
}

static StringRecord* Shared(void) {
    /* Concatenating the empty string gives the same handle back. */
    StringRecord* same = RuntimeAddString(&kHello, 0);
    StringRecord* answer = StringStr(same == &kHello);
    RuntimeUnlockString(same);
    return answer;
}

/* Data words that point at code (code fixups) and at data (data fixups). */
typedef StringRecord* (*Step)(void);
static Step const steps[] = {Concat, Middle, Upper, Twice, Position, Hex, Length, Shared};
static const char* const labels[] = {"concat", "mid", "upper", "twice", "instr", "hex", "len", "shared"};

void AppMain(void) {
    unsigned i;
    out = CreateFileA("result.txt", 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
    for (i = 0; i < sizeof steps / sizeof steps[0]; ++i) WriteLine(labels[i], steps[i]());
    CloseHandle(out);
}
