// The CD_ routines over a table of endpoints. Handles carry a generation so
// that a disposed endpoint's handle is refused, not reused by accident.
#include <cstring>
#include <vector>

#include "plugins/newtonlink/dil2/comms/endpoint.h"

using namespace dil2;

namespace {

// Slot i answers to handles whose low 16 bits are i + 1 and whose high bits equal generation.
struct Slot {
    std::unique_ptr<Endpoint> endpoint;
    // Starts at 1 and is bumped on each disposal, so an old handle for a reused slot no longer
    // matches.
    uint16_t generation = 1;
};

bool g_started = false;
TransportMakers g_makers;
std::vector<Slot> g_endpoints;

// The subtraction wraps for a low half of 0, but the zero test below refuses that case. Example:
// the third slot at generation 1 answers handle 0x00010003.
Endpoint* Find(CD_Handle h, size_t* index = nullptr) {
    const size_t i = (h & 0xFFFF) - 1;
    if (!g_started || (h & 0xFFFF) == 0 || i >= g_endpoints.size()) return nullptr;
    Slot& s = g_endpoints[i];
    if (!s.endpoint || s.generation != (h >> 16)) return nullptr;
    if (index) *index = i;
    return s.endpoint.get();
}

// A handle that fails Find is reported as not started before CD_Startup, and as a bad endpoint
// after it.
DIL_Error Bad() { return g_started ? CD_ERR_BAD_ENDPOINT : CD_ERR_NOT_STARTED; }

// Reuses the first empty slot, keeping that slot's bumped generation, so a fresh handle differs
// from any disposed one.
DIL_Error Add(std::unique_ptr<Endpoint> e, CD_Handle* out) {
    size_t i = 0;
    while (i < g_endpoints.size() && g_endpoints[i].endpoint) ++i;
    // The index plus 1 must fit in the low 16 bits, so slots stop at index 0xFFFE.
    if (i >= 0xFFFF) return FD_ERR_NO_MEMORY;
    if (i == g_endpoints.size()) g_endpoints.emplace_back();
    g_endpoints[i].endpoint = std::move(e);
    *out = CD_Handle(g_endpoints[i].generation) << 16 | CD_Handle(i + 1);
    return DIL_OK;
}

// A null tool name never matches.
bool IsSimTool(const char* name) { return name && std::strcmp(name, "sim") == 0; }

}  // namespace

namespace dil2 {
// Copies the maker pointers; later Check and Create calls see them, while existing endpoints are
// unaffected.
void SetTransportMakers(const TransportMakers& makers) { g_makers = makers; }
}  // namespace dil2

extern "C" {

DIL_Error CD_Startup(void) {
    g_started = true;
    return DIL_OK;
}

// Endpoints still open are disconnected and freed.
DIL_Error CD_Shutdown(void) {
    // Bumping each generation makes the old handles fail Find after a later CD_Startup; empty
    // slots keep their generation.
    for (Slot& s : g_endpoints) {
        if (!s.endpoint) continue;
        s.endpoint->Disconnect();
        s.endpoint.reset();
        ++s.generation;
    }
    g_started = false;
    return DIL_OK;
}

DIL_Error CD_CheckADSP(void) { return CD_ERR_UNAVAILABLE; }
// Availability means only that the platform registered a maker, not that the port can be opened.
DIL_Error CD_CheckMNPSerial(void) { return g_makers.serial ? DIL_OK : CD_ERR_UNAVAILABLE; }
DIL_Error CD_CheckTCP(void) { return g_makers.tcp ? DIL_OK : CD_ERR_UNAVAILABLE; }
DIL_Error CD_CheckCTB(const char* toolName) { return IsSimTool(toolName) ? DIL_OK : CD_ERR_UNAVAILABLE; }

DIL_Error CD_CreateADSP(CD_Handle* endpoint, const char*, const char*) {
    if (!g_started) return CD_ERR_NOT_STARTED;
    if (!endpoint) return CD_ERR_BAD_ARGUMENT;
    return CD_ERR_UNAVAILABLE;
}

DIL_Error CD_CreateMNPSerial(CD_Handle* endpoint, int32_t port, int32_t baud) {
    if (!g_started) return CD_ERR_NOT_STARTED;
    if (!endpoint) return CD_ERR_BAD_ARGUMENT;
    // The maker is tested before the arguments, so with no serial maker any port answers
    // CD_ERR_UNAVAILABLE.
    if (!g_makers.serial) return CD_ERR_UNAVAILABLE;
    std::unique_ptr<Endpoint> e;
    // A failing maker's error is passed through unchanged, and no slot is taken.
    if (DIL_Error r = g_makers.serial(port, baud, &e)) return r;
    return Add(std::move(e), endpoint);
}

DIL_Error CD_CreateTCP(CD_Handle* endpoint, int32_t port) {
    if (!g_started) return CD_ERR_NOT_STARTED;
    if (!endpoint) return CD_ERR_BAD_ARGUMENT;
    if (!g_makers.tcp) return CD_ERR_UNAVAILABLE;
    // Checked after the maker test: with no TCP maker, even an invalid port answers
    // CD_ERR_UNAVAILABLE.
    if (port < 0 || port > 65535) return CD_ERR_BAD_ARGUMENT;
    std::unique_ptr<Endpoint> e;
    if (DIL_Error r = g_makers.tcp(port, &e)) return r;
    return Add(std::move(e), endpoint);
}

DIL_Error CD_CreateCTB(CD_Handle* endpoint, const char* toolName, const char* config) {
    if (!g_started) return CD_ERR_NOT_STARTED;
    if (!endpoint) return CD_ERR_BAD_ARGUMENT;
    if (!IsSimTool(toolName)) return CD_ERR_UNAVAILABLE;
    std::unique_ptr<Endpoint> e;
    // A null configuration is passed as the empty text.
    if (DIL_Error r = MakeSimEndpoint(config ? config : "", &e)) return r;
    return Add(std::move(e), endpoint);
}

DIL_Error CD_StartListening(CD_Handle h) {
    Endpoint* e = Find(h);
    return e ? e->StartListening() : Bad();
}
// An unknown handle reads as closed instead of an error code.
int32_t CD_GetState(CD_Handle h) {
    Endpoint* e = Find(h);
    return e ? e->State() : CD_STATE_CLOSED;
}
DIL_Error CD_Accept(CD_Handle h) {
    Endpoint* e = Find(h);
    return e ? e->Accept() : Bad();
}
DIL_Error CD_Read(CD_Handle h, void* buffer, int32_t count) {
    Endpoint* e = Find(h);
    return e ? e->Read(buffer, count) : Bad();
}
DIL_Error CD_Write(CD_Handle h, const void* buffer, int32_t count) {
    Endpoint* e = Find(h);
    return e ? e->Write(buffer, count) : Bad();
}
DIL_Error CD_BytesAvailable(CD_Handle h, int32_t* count) {
    // Cleared first, so a refused handle leaves the caller's count at 0.
    if (count) *count = 0;
    Endpoint* e = Find(h);
    return e ? e->BytesAvailable(count) : Bad();
}
DIL_Error CD_FlushOutput(CD_Handle h) {
    Endpoint* e = Find(h);
    return e ? e->Flush() : Bad();
}
DIL_Error CD_SetTimeout(CD_Handle h, int32_t seconds) {
    Endpoint* e = Find(h);
    return e ? e->SetTimeout(seconds) : Bad();
}
DIL_Error CD_Idle(CD_Handle h) {
    Endpoint* e = Find(h);
    return e ? e->Idle() : Bad();
}
DIL_Error CD_Disconnect(CD_Handle h) {
    Endpoint* e = Find(h);
    return e ? e->Disconnect() : Bad();
}
DIL_Error CD_Dispose(CD_Handle h) {
    size_t i;
    Endpoint* e = Find(h, &i);
    if (!e) return Bad();
    // Taken out of the table first: a disposal never runs under a stale slot.
    std::unique_ptr<Endpoint> gone = std::move(g_endpoints[i].endpoint);
    // Zero is skipped when the counter wraps, keeping generations in 1..65535 as new slots start.
    ++g_endpoints[i].generation;
    if (g_endpoints[i].generation == 0) g_endpoints[i].generation = 1;
    // Called on the endpoint after its slot is emptied; the endpoint is freed when gone leaves
    // scope, and Disconnect's result is not reported.
    gone->Disconnect();
    return DIL_OK;
}

}  // extern "C"
