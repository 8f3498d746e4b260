#include "shellpath.h"

int ShellItemPath(LPCITEMIDLIST item, char* path, int size) {
    WCHAR wide[MAX_PATH];
    if (!path || size <= 0) return 0;
    path[0] = 0;
    if (!item || !SHGetPathFromIDListW(item, wide)) return 0;
    /* Fails, writing no NUL, when the text needs more room than there is. */
    if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, path, size, NULL, NULL)) {
        path[0] = 0;
        return 0;
    }
    return 1;
}
