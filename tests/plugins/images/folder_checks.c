/* folderpick's SelectFolder, answered by the test through the browser. The
   browser opens on the current directory; the results go elsewhere so that
   the folder stays as the browser last read it. */
#include "plugins_app.h"

extern const char kPlugins[];
ObjectHandle SelectFolder(void);

const char* ResultPath(void) { return "C:\\folderpick-result.txt"; }

const void* PluginList(void) { return kPlugins; }

void Checks(void) {
    ObjectHandle folder = SelectFolder();
    if (!folder) {
        Text("folder=nil\r\n", -1);
        return;
    }
    StringHandle path = VEXApathFromFolderItem(folder);
    StringLine("folder", path);
    RuntimeUnlockString(path);
    RuntimeUnlockObject(folder);
}
