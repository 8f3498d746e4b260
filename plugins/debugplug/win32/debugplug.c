/* debugplug: a switchable log on the debugger output and a memory query,
   as three global methods. Logging is on from load time. */
#include <windows.h>

#include "morvaneplugin.h"

static int g_logging;

static int32_t AvailableMemory(void) { return 0; }

/* The message text, then a line feed as a call of its own. */
static void Log(StringHandle message) {
    if (!g_logging) return;
    OutputDebugStringA(VxStringText(message));
    OutputDebugStringA("\n");
}

static void LogEnable(uint8_t activate) { g_logging = activate != 0; }

static PluginMethodRecord g_methods[] = {
    {(void*)AvailableMemory, 0, "AvailableMemory() as Integer"},
    {(void*)Log, 0, "Log(msg as String)"},
    {(void*)LogEnable, 0, "LogEnable(activate as Boolean)"},
};

void PluginEntry(void) {
    for (size_t i = 0; i < sizeof g_methods / sizeof g_methods[0]; ++i) PluginRegisterMethod(&g_methods[i]);
    g_logging = 1;
}
