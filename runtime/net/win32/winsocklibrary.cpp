/*
 * Loads the network library on demand and shares one table of its routines among all holders. Load
 * fills every entry by name and then starts the library up; a missing routine or a failed startup
 * frees the library and empties the table. The holder count makes the first Acquire load the
 * library and the last Release clean it up and free it.
 */
#include "runtime/net/win32/winsocklibrary.h"

namespace vx::net {
namespace {

// The major version goes in the low byte and the minor in the high byte, so 0x0101 requests 1.1.
constexpr WORD kVersion11 = 257;

HMODULE g_library = nullptr;
WinsockRoutines g_routines = {};
int g_holders = 0;

bool Load() {
    g_library = LoadLibraryA("wsock32.dll");
    if (!g_library) return false;
    struct Named {
        FARPROC* slot;
        const char* name;
    };
    WinsockRoutines& r = g_routines;
    const Named routines[] = {
        {reinterpret_cast<FARPROC*>(&r.startup), "WSAStartup"},
        {reinterpret_cast<FARPROC*>(&r.cleanup), "WSACleanup"},
        {reinterpret_cast<FARPROC*>(&r.socket), "socket"},
        {reinterpret_cast<FARPROC*>(&r.closesocket), "closesocket"},
        {reinterpret_cast<FARPROC*>(&r.inet_addr), "inet_addr"},
        {reinterpret_cast<FARPROC*>(&r.connect), "connect"},
        {reinterpret_cast<FARPROC*>(&r.bind), "bind"},
        {reinterpret_cast<FARPROC*>(&r.send), "send"},
        {reinterpret_cast<FARPROC*>(&r.recv), "recv"},
        {reinterpret_cast<FARPROC*>(&r.ioctlsocket), "ioctlsocket"},
        {reinterpret_cast<FARPROC*>(&r.gethostbyname), "gethostbyname"},
        {reinterpret_cast<FARPROC*>(&r.asyncSelect), "WSAAsyncSelect"},
        {reinterpret_cast<FARPROC*>(&r.getLastError), "WSAGetLastError"},
        {reinterpret_cast<FARPROC*>(&r.accept), "accept"},
        {reinterpret_cast<FARPROC*>(&r.listen), "listen"},
        {reinterpret_cast<FARPROC*>(&r.getsockname), "getsockname"},
        {reinterpret_cast<FARPROC*>(&r.gethostname), "gethostname"},
        {reinterpret_cast<FARPROC*>(&r.setsockopt), "setsockopt"},
    };
    bool complete = true;
    for (const Named& routine : routines) {
        *routine.slot = GetProcAddress(g_library, routine.name);
        // Lookup continues past a missing routine, so every slot is tried before the whole load is
        // given up.
        if (!*routine.slot) complete = false;
    }
    WSADATA data;
    if (complete && r.startup(kVersion11, &data) == 0) return true;
    FreeLibrary(g_library);
    g_library = nullptr;
    g_routines = {};
    return false;
}

}  // namespace

// A failed load leaves the count at zero, so the next call tries to load again.
const WinsockRoutines* AcquireWinsock() {
    if (g_holders == 0 && !Load()) return nullptr;
    ++g_holders;
    return &g_routines;
}

void ReleaseWinsock() {
    // A release with no holders is ignored; only the release that brings the count from 1 to 0
    // cleans up and frees the library.
    if (g_holders == 0 || --g_holders > 0) return;
    g_routines.cleanup();
    FreeLibrary(g_library);
    g_library = nullptr;
    g_routines = {};
}

}  // namespace vx::net
