/* Every library this toolchain builds asks, while it starts, whether the
 * shared unwinder library is loaded (GetModuleHandleA), to register its
 * exception frames there. A plug-in links its unwinder statically, so "not
 * loaded" is the answer that is right for it: registering its frames with
 * another unwinder would hide them from its own. Answering that here saves
 * the system's search of the whole library path for a file that is not
 * there (about half a millisecond per plug-in, far more on a busy machine).
 * The library's own calls reach this routine through the import slot it
 * defines; every other name goes to the system's routine. */
#include <windows.h>

typedef HMODULE(WINAPI* ModuleHandleRoutine)(LPCSTR);

static HMODULE WINAPI PluginModuleHandle(LPCSTR name) {
    static ModuleHandleRoutine system;
    if (name && lstrcmpiA(name, "libgcc_s_dw2-1.dll") == 0) return NULL;
    if (!system)
        system = (ModuleHandleRoutine)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetModuleHandleA");
    return system ? system(name) : NULL;
}

ModuleHandleRoutine vx_plugin_module_handle __asm__("__imp__GetModuleHandleA@4") = PluginModuleHandle;
