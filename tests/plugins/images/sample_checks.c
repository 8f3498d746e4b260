/* The sample plug-in of the guide, built with the guide's one command. */
#include "plugins_app.h"

extern const char kPlugins[];
StringHandle Greet(StringHandle name);

const char* ResultPath(void) { return "result.txt"; }

const void* PluginList(void) { return kPlugins; }

void Checks(void) {
    StringHandle name = Make("World");
    StringHandle greeting = Greet(name);
    StringLine("greet", greeting);
    RuntimeUnlockString(greeting);
    RuntimeUnlockString(name);
}
