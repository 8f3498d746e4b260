/* A sample plug-in: one global method, Greet(name as String) as String,
   which answers "Hello, " followed by the name. */
#include "morvaneplugin.h"

static StringHandle Greet(StringHandle name) {
    static const char kPrefix[] = "Hello, ";
    char text[256];
    int32_t n = 0;
    for (const char* p = kPrefix; *p; ++p) text[n++] = *p;
    const char* s = VxStringText(name);
    for (int32_t i = 0; i < VxStringLength(name) && n < (int32_t)sizeof text; ++i) text[n++] = s[i];
    return VEXABuildString(text, n);
}

static PluginMethodRecord g_greet = {(void*)Greet, 0, "Greet(name as String) as String"};

void PluginEntry(void) { PluginRegisterMethod(&g_greet); }
