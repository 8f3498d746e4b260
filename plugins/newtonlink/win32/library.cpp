// newtonlink's library state, start-up and shutdown of the device
// library's three families, the session error rule, the global methods and
// the registration of the eight classes and ten global methods.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "plugins/newtonlink/win32/newtonlink.h"

namespace newtonlink {

Library g_library;

ObjectHandle Lock(ObjectHandle o) { return o ? VEXALockObject(o) : o; }
void Unlock(ObjectHandle o) {
    if (o) VEXAUnlockObject(o);
}
void UnlockText(StringHandle s) {
    if (s) VEXAUnlockString(s);
}
ObjectHandle NewInstance(const char* className) {
    StringHandle name = VEXABuildString(className, int32_t(std::strlen(className)));
    ObjectHandle o = PluginNewInstance(name);
    UnlockText(name);
    return o;
}
void Replace(ObjectHandle* slot, ObjectHandle value) {
    Lock(value);
    ObjectHandle old = *slot;
    *slot = value;
    Unlock(old);
}
StringHandle NewText(const std::string& s) { return VEXABuildString(s.data(), int32_t(s.size())); }
std::string TextOf(StringHandle s) { return std::string(VxStringText(s), size_t(VxStringLength(s))); }

void Debug(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugStringA(text);
}

DIL_Error Startup() {
    if (!LoadDil()) return kNoLibrary;
    if (!g_library.commsStarted) {
        if (DIL_Error r = dil::CD_Startup()) return r;
        g_library.commsStarted = true;
    }
    if (!g_library.protocolStarted) {
        if (DIL_Error r = dil::PD_Startup()) return r;
        g_library.protocolStarted = true;
    }
    if (!g_library.framesStarted) {
        if (DIL_Error r = dil::FD_RealStartup(0, 8)) return r;
        g_library.framesStarted = true;
        CreateRegistry();
    }
    return 0;
}

// Handles that objects still hold are refused by the library afterwards
// (each carries a generation), and registry records are dropped with their
// frames start-up, so nothing freed is dereferenced later.
void Shutdown() {
    if (g_library.protocolStarted) {
        dil::PD_Shutdown();
        g_library.protocolStarted = false;
    }
    if (g_library.commsStarted) {
        dil::CD_Shutdown();
        g_library.commsStarted = false;
    }
    if (g_library.framesStarted) {
        dil::FD_Shutdown();
        g_library.framesStarted = false;
        DestroyRegistry();
    }
}

void Report(SessionData* s, bool safeToRaise) {
    Debug("\n### Error %d ###\n", int(s->error));
    if (!g_library.framesStarted || !s->errorHandler) return;
    auto* handler = DataOf<ErrorHandlerData>(s->errorHandler, g_errorHandlerClass);
    if (!handler->event) return;
    // The handler may drop the session or itself: both stay alive for the call.
    ObjectHandle session = Lock(s->self), errorHandler = Lock(s->errorHandler);
    StringHandle info = VEXABuildString("", 0);
    using ErrorEvent = void (*)(ObjectHandle, ObjectHandle, StringHandle, uint8_t);
    reinterpret_cast<ErrorEvent>(handler->event)(errorHandler, session, info, safeToRaise ? 1 : 0);
    UnlockText(info);
    Unlock(errorHandler);
    Unlock(session);
}

bool Check(SessionData* s, DIL_Error result, bool safeToRaise) {
    s->error = result;
    if (s->error == DIL_DEVICE_ERROR) s->error = dil::PD_GetNewtonError(s->pd);
    if (s->error != 0) Report(s, safeToRaise);
    return s->error == 0;
}

namespace {

int32_t GlobalStartup() {
    Shutdown();
    return Startup();
}
void GlobalShutdown() { Shutdown(); }
void GlobalDebug(uint8_t objCreation, uint8_t leaksDetailed, uint8_t tracePipeIO) {
    g_library.traceObjects = objCreation != 0;
    SetRegistryTrace(g_library.traceObjects);
    g_library.leaksDetailed = leaksDetailed != 0;
    g_library.tracePipeIO = tracePipeIO != 0;
}
int32_t GlobalAllocatedMemory() { return dil::FD_AllocatedMemory(); }
int32_t GlobalObjCount() { return RegistryCount(); }
void GlobalDumpObjects() { OutputDebugStringA("<<< ShowLeaks() only works with Debugging version of DIL APIs! >>>\n"); }
// Without the library no transport is there.
uint8_t HasADSP() { return LoadDil() && dil::CD_CheckADSP() == 0; }
uint8_t HasSerial() { return LoadDil() && dil::CD_CheckMNPSerial() == 0; }
uint8_t HasTCP() { return LoadDil() && dil::CD_CheckTCP() == 0; }
uint8_t HasCTB(StringHandle tool) { return LoadDil() && dil::CD_CheckCTB(TextOf(tool).c_str()) == 0; }

PluginMethodRecord g_globals[] = {
    {(void*)GlobalStartup, nullptr, "NewtonDILStartup() as Integer"},
    {(void*)GlobalShutdown, nullptr, "NewtonDILShutdown()"},
    {(void*)GlobalDebug, nullptr,
     "NewtonDILDebug(objCreation as Boolean, leaksDetailed as Boolean, tracePipeIO as Boolean)"},
    {(void*)GlobalAllocatedMemory, nullptr, "NewtonDILAllocatedMemory() as Integer"},
    {(void*)GlobalObjCount, nullptr, "NewtonDILObjCount() as Integer"},
    {(void*)GlobalDumpObjects, nullptr, "NewtonDILDumpObjects()"},
    {(void*)HasADSP, nullptr, "NewtonDILHasADSP() as Boolean"},
    {(void*)HasSerial, nullptr, "NewtonDILHasSerial() as Boolean"},
    {(void*)HasTCP, nullptr, "NewtonDILHasTCP() as Boolean"},
    {(void*)HasCTB, nullptr, "NewtonDILHasCTB(toolName as String) as Boolean"},
};

}  // namespace

}  // namespace newtonlink

using namespace newtonlink;

extern "C" void PluginEntry(void) {
    RegisterClasses();
    for (PluginMethodRecord& m : g_globals) PluginRegisterMethod(&m);
}

// Unloading the plug-in (not the end of the process, when the device library
// may already be gone) shuts the library down.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) Shutdown();
    return TRUE;
}
