/* folderpick: the global method SelectFolder, which lets the user choose a
   folder in the system's folder browser (opened on the current directory)
   and answers it as a FolderItem, or nil. */
#include <windows.h>
#include <shlobj.h>

#include "morvaneplugin.h"
#include "shellpath.h"

static int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM parameter, LPARAM data) {
    char path[MAX_PATH];
    if (message == BFFM_INITIALIZED) {
        /* A directory longer than the buffer is reported with the size it
           needs and nothing written: no preselection then. */
        DWORD n = GetCurrentDirectoryA(sizeof path, path);
        if (n > 0 && n < sizeof path) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, (LPARAM)path);
    } else if (message == BFFM_SELCHANGED) {
        if (ShellItemPath((LPCITEMIDLIST)parameter, path, sizeof path))
            SendMessageA(window, BFFM_SETSTATUSTEXTA, 0, (LPARAM)path);
    }
    return 0;
}

/* The foreground window when it is one of this process's; otherwise this
   thread's active window (or none). */
static HWND OwnerWindow(void) {
    HWND foreground = GetForegroundWindow();
    DWORD process = 0;
    if (foreground) GetWindowThreadProcessId(foreground, &process);
    return process == GetCurrentProcessId() ? foreground : GetActiveWindow();
}

static ObjectHandle SelectFolder(void) {
    IMalloc* shellMalloc = 0;
    if (FAILED(SHGetMalloc(&shellMalloc)) || !shellMalloc) return 0;
    BROWSEINFOA info;
    ZeroMemory(&info, sizeof info);
    info.hwndOwner = OwnerWindow();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    ObjectHandle result = 0;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (chosen) {
        char path[MAX_PATH];
        int ok = ShellItemPath(chosen, path, sizeof path);
        shellMalloc->lpVtbl->Free(shellMalloc, chosen);
        if (ok) result = FolderItemFromPath(path);
    }
    shellMalloc->lpVtbl->Release(shellMalloc);
    return result;
}

static PluginMethodRecord g_selectFolder = {(void*)SelectFolder, 0, "SelectFolder as FolderItem"};

void PluginEntry(void) { PluginRegisterMethod(&g_selectFolder); }
