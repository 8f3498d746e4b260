// A desktop program over DIL2.dll (linked by its import library): listens on
// TCP, on a COM port or through the "sim" tool, takes the device's
// connection and runs a session, printing one line per result for
// dil2_test.sh to compare.
// usage: dil2_client tcp PORT | serial COMPORT | sim OPTIONS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "plugins/newtonlink/dil2/dil2.h"

namespace {

CD_Handle g_endpoint;

DIL_Error Read(void* b, int32_t n, void*) { return CD_Read(g_endpoint, b, n); }
DIL_Error Avail(int32_t* n, void*) { return CD_BytesAvailable(g_endpoint, n); }
DIL_Error Write(const void* b, int32_t n, void*) {
    return n < 0 ? CD_FlushOutput(g_endpoint) : CD_Write(g_endpoint, b, n);
}

std::string Text(FD_Handle h) {
    char buf[256];
    return FD_GetString(h, buf, sizeof buf) == 0 ? buf : "<error>";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string mode = argv[1];
    const DIL_Error cd = CD_Startup(), pdUp = PD_Startup(), fd = FD_RealStartup(0, 8);
    std::printf("startup=%d %d %d\n", cd, pdUp, fd);
    std::printf("has_tcp=%d has_serial=%d has_adsp=%d has_sim=%d\n", CD_CheckTCP() == 0, CD_CheckMNPSerial() == 0,
                CD_CheckADSP() == 0, CD_CheckCTB("sim") == 0);
    DIL_Error r;
    if (mode == "tcp")
        r = CD_CreateTCP(&g_endpoint, std::atoi(argv[2]));
    else if (mode == "serial")
        r = CD_CreateMNPSerial(&g_endpoint, std::atoi(argv[2]), 38400);
    else
        r = CD_CreateCTB(&g_endpoint, "sim", argv[2]);
    std::printf("create=%d\n", r);
    std::printf("listen=%d\n", CD_StartListening(g_endpoint));
    // Until the device asks (bounded: 30 s).
    int state = 0;
    for (int i = 0; i < 3000 && (state = CD_GetState(g_endpoint) & 0xFF) == CD_STATE_LISTENING; ++i) Sleep(10);
    std::printf("state=%d\n", state);
    std::printf("accept=%d\n", CD_Accept(g_endpoint));
    CD_SetTimeout(g_endpoint, 10);
    PD_Handle pd = 0;
    std::printf("session=%d\n", PD_CreateSession(&pd, Read, Avail, Write, nullptr, "\0\0\0\0"));
    FD_Handle name = 0;
    r = PD_GetNewtonName(pd, &name);
    std::printf("name=%d %s\n", r, Text(name).c_str());
    const int32_t* info = static_cast<const int32_t*>(PD_GetNewtonInfo(pd));
    std::printf("info=%d %d %d\n", FD_GetError(), info ? info[6] : -1, info ? info[7] : -1);
    std::printf("status=%d\n", PD_SetStatusText(pd, "Hello from Wine"));
    const FD_Handle args = FD_MakeArray(0, nullptr);
    FD_AppendArraySlot(args, FD_MakeInt(20));
    FD_AppendArraySlot(args, FD_MakeInt(22));
    FD_Handle sum = 0;
    r = PD_CallGlobalFunction(pd, "Add", args, &sum);
    std::printf("add=%d %d device=%d\n", r, r == 0 ? FD_GetInt(sum) : 0, r ? PD_GetNewtonError(pd) : 0);
    r = PD_CallGlobalFunction(pd, "Add", args, &sum);
    std::printf("add_again=%d %d\n", r, r == 0 ? FD_GetInt(sum) : 0);
    std::printf("dispose=%d\n", PD_Dispose(pd));
    std::printf("disconnect=%d\n", CD_Disconnect(g_endpoint));
    // One call a statement: arguments are evaluated in no fixed order.
    const DIL_Error disposed = CD_Dispose(g_endpoint);
    std::printf("endpoint_dispose=%d twice=%d\n", disposed, CD_Dispose(g_endpoint));
    const DIL_Error pdDown = PD_Shutdown(), cdDown = CD_Shutdown(), fdDown = FD_Shutdown();
    std::printf("shutdown=%d %d %d\n", pdDown, cdDown, fdDown);
    return 0;
}
