/* The plug-in test application: hands its embedded plug-ins to the runtime,
   runs the checks of its variant and writes what they see to its result
   file, one "name=value" line per check, then "done". */
#include "plugins_app.h"

#include "../../support/appcode/decimal.h"

typedef void* HANDLE;
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);
void __attribute__((stdcall)) PostQuitMessage(int code);

extern const int kApp;

static HANDLE out;

void Text(const char* text, int n) {
    unsigned written;
    if (n < 0)
        for (n = 0; text[n];) ++n;
    WriteFile(out, text, (unsigned)n, &written, 0);
}

void Number(int32_t v) {
    char text[12];
    Text(Decimal(v, text), -1);
}

void Line(const char* name, int32_t v) {
    Text(name, -1);
    Text("=", 1);
    Number(v);
    Text("\r\n", 2);
}

void StringLine(const char* name, StringHandle s) {
    Text(name, -1);
    Text("=", 1);
    if (s) Text((const char*)s->text + 1, s->length);
    Text("\r\n", 2);
}

StringHandle Make(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return VEXABuildString(text, n);
}

void AppMain(void) {
    out = CreateFileA(ResultPath(), 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
    Win32InstallPlugins(PluginList());
    RuntimeInit(&kApp);
    Checks();
    Text("done\r\n", 6);
    CloseHandle(out);
    PostQuitMessage(0);
    RuntimeRun();
}
