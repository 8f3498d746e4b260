/* The demo application: builds a few texts with the runtime's string
   routines, writes them to "demo-result.txt" and shows them in a message
   box. */
#include "morvane.h"

/* HANDLE is only passed from CreateFileA to WriteFile and CloseHandle, so an untyped pointer is
   enough here. */
typedef void* HANDLE;

/* Each system routine is declared with stdcall so that calls use the Win32 calling convention
   these entries expect. */
int __attribute__((stdcall)) MessageBoxA(void* owner, const char* text, const char* title, unsigned flags);
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);

extern StringRecord kGreeting, kNewLine, kUpperLabel, kValLabel, kFormatLabel, kHexLabel, kPi, kMoney, kMoneySpec;

/* Appends b to *text and releases b. */
static void Append(StringRecord** text, StringRecord* b) {
    StringRecord* joined = RuntimeAddString(*text, b);
    RuntimeUnlockString(*text);
    RuntimeUnlockString(b);
    *text = joined;
}

/* Unlike Append, this keeps the constant: only the old text is released, because the constant is a
   static record the caller never took a reference to. */
static void AppendConstant(StringRecord** text, StringRecord* constant) {
    StringRecord* joined = RuntimeAddString(*text, constant);
    RuntimeUnlockString(*text);
    *text = joined;
}

void AppMain(void) {
    /* Starts from the sum of kGreeting and 0 rather than kGreeting itself, so text always holds a
       result of RuntimeAddString, which the helpers can release in turn. */
    StringRecord* text = RuntimeAddString(&kGreeting, 0);
    AppendConstant(&text, &kNewLine);
    AppendConstant(&text, &kUpperLabel);
    Append(&text, StringUCase(&kGreeting));
    AppendConstant(&text, &kNewLine);
    AppendConstant(&text, &kValLabel);
    /* StringVal parses kPi to a double, which is doubled and turned back into text by StringStr;
       Append then releases that new string. */
    Append(&text, StringStr(StringVal(&kPi) * 2));
    AppendConstant(&text, &kNewLine);
    AppendConstant(&text, &kFormatLabel);
    Append(&text, StringFormat(StringVal(&kMoney), &kMoneySpec));
    AppendConstant(&text, &kNewLine);
    AppendConstant(&text, &kHexLabel);
    Append(&text, RuntimeHex(48879));
    AppendConstant(&text, &kNewLine);

    /* CREATE_ALWAYS replaces any earlier demo-result.txt, and 0x80 is FILE_ATTRIBUTE_NORMAL. */
    HANDLE out = CreateFileA("demo-result.txt", 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
    unsigned written;
    /* StringLen(text) bytes are written from the C-string view of text. */
    WriteFile(out, StringGetCString(text), (unsigned)StringLen(text), &written, 0);
    CloseHandle(out);

    MessageBoxA(0, StringGetCString(text), "Morvane runtime demo", 0x40 /* MB_ICONINFORMATION */);
    /* text is released only after both the file and the message box have used its C string. */
    RuntimeUnlockString(text);
}
