/* Pictures through the SDK's typed wrappers: the test plug-in's report. */
#include "plugins_app.h"

extern const char kPlugins[];
StringHandle PictureChecks(void);

const char* ResultPath(void) { return "result.txt"; }

const void* PluginList(void) { return kPlugins; }

void Checks(void) {
    StringHandle report = PictureChecks();
    if (report) Text((const char*)report->text + 1, report->length);
    RuntimeUnlockString(report);
}
