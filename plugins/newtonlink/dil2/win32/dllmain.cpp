// DIL2.dll's entry: the Windows transports join the endpoint table, and the
// call trace opens when DIL2_TRACE asks for it.
#include <windows.h>

#include "plugins/newtonlink/dil2/win32/transports.h"

namespace dil2 {
void OpenTrace();
void CloseTrace();
}  // namespace dil2

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        dil2::TransportMakers makers;
        makers.tcp = dil2::MakeTcpEndpoint;
        makers.serial = dil2::MakeSerialEndpoint;
        dil2::SetTransportMakers(makers);
        dil2::OpenTrace();
    } else if (reason == DLL_PROCESS_DETACH) {
        dil2::CloseTrace();
    }
    return TRUE;
}
