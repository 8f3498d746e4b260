#include "plugins/newtonlink/win32/dilcalls.h"

#include <windows.h>

#include <cstring>

namespace newtonlink {

namespace {

HMODULE g_library = nullptr;

// The folder of a module (null: the executable), with a final backslash.
bool FolderOf(HMODULE module, char* path, DWORD size) {
    const DWORD n = GetModuleFileNameA(module, path, size);
    if (n == 0 || n >= size) return false;
    char* slash = std::strrchr(path, '\\');
    if (!slash) return false;
    slash[1] = 0;
    return true;
}

HMODULE LoadFrom(HMODULE module) {
    char path[MAX_PATH + 16];
    if (!FolderOf(module, path, MAX_PATH)) return nullptr;
    std::strcat(path, "DIL2.dll");
    // A full path: the loader does not search, so no planted copy elsewhere is taken.
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

#define DIL_CALL(ret, name, params, args, failed) ret(*p_##name) params = nullptr;
#include "plugins/newtonlink/win32/dilcalls.inc"
#undef DIL_CALL

}  // namespace

bool LoadDil() {
    if (g_library) return true;
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&LoadDil), &self);
    HMODULE library = LoadFrom(nullptr);
    if (!library && self) library = LoadFrom(self);
    if (!library) return false;
    // Every routine must be there: a library of another make is not used at all.
    bool complete = true;
#define DIL_CALL(ret, name, params, args, failed)                                             \
    p_##name = reinterpret_cast<ret(*) params>(reinterpret_cast<void*>(GetProcAddress(library, #name))); \
    complete = complete && p_##name;
#include "plugins/newtonlink/win32/dilcalls.inc"
#undef DIL_CALL
    if (!complete) {
        FreeLibrary(library);
        OutputDebugStringA("newtonlink: DIL2.dll lacks routines newtonlink needs; not used\n");
#define DIL_CALL(ret, name, params, args, failed) p_##name = nullptr;
#include "plugins/newtonlink/win32/dilcalls.inc"
#undef DIL_CALL
        return false;
    }
    g_library = library;
    return true;
}

namespace dil {
#define DIL_CALL(ret, name, params, args, failed) \
    ret name params { return p_##name ? p_##name args : failed; }
#include "plugins/newtonlink/win32/dilcalls.inc"
#undef DIL_CALL
}  // namespace dil

}  // namespace newtonlink
