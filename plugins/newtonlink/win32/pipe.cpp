// NewtonDILPipe: a transport to the device over an endpoint of the library
// (AppleTalk, serial, TCP, a tool) or over the program's own events (a
// custom pipe); listening for the device; raw transfers padded to 4 bytes;
// sessions made from it; and the three transport routines sessions use.
#include <windows.h>

#include <cstring>
#include <vector>

#include "plugins/newtonlink/win32/newtonlink.h"

namespace newtonlink {

namespace {

// Copied as four raw bytes ahead of every TraceError message; TraceError copies exactly four bytes
// from it, so the array must stay four long.
constexpr uint8_t kTraceMark[4] = {0x20, 0xA5, 0xA5, 0xA5};
// A longer tool name is cut to this length inside the connection name, so a 250-character tool
// gives "CTB (" plus its first 200 characters plus ")".
constexpr size_t kMaxToolName = 200;   // the "CTB (%s)" name is bounded

// The order of these records fixes the event slots, because Construct fills events[i] from record
// i. Slot 0 is BytesAvailable (used by PipeAvail), 1 is ReadBytes (PipeRead), 2 is WriteBytes and
// 3 is Flush (both PipeWrite). Reordering the records would send each transfer to the wrong
// handler.
PluginEventRecord g_pipeEvents[] = {
    {"BytesAvailable(ByRef byteCount as Integer) as Integer", 0},
    {"ReadBytes(data as MemoryBlock, byteCount as Integer) as Integer", 0},
    {"WriteBytes(data as MemoryBlock, byteCount as Integer) as Integer", 0},
    {"Flush() as Integer", 0},
};

// Writes one line to the debugger; snprintf cuts anything past the 64-byte buffer, so a long
// message loses its tail but stays terminated.
void TraceError(const char* what, int32_t result) {
    char text[64];
    std::memcpy(text, kTraceMark, 4);
    std::snprintf(text + 4, sizeof text - 4, " %s error: %ld!\n", what, long(result));
    OutputDebugStringA(text);
}

void Close(ObjectHandle self);

// Resets the instance's data to defaults and resolves the four event slots against this instance.
// It stores the library's startup result as the first Error.
void Construct(void* instance) {
    auto* p = Pipe(static_cast<ObjectHandle>(instance));
    *p = PipeData();
    p->self = static_cast<ObjectHandle>(instance);
    for (int i = 0; i < 4; ++i)
        p->events[i] = GetEventInstance(p->self, reinterpret_cast<const EventDeclaration*>(g_pipeEvents[i].identity));
    p->error = Startup();
}
void Destruct(void* instance) { Close(static_cast<ObjectHandle>(instance)); }

// Each step checks its field and then zeroes it, so a second call does nothing. Every Open method
// calls this first, so opening always drops the previous connection.
void Close(ObjectHandle self) {
    PipeData* p = Pipe(self);
    if (p->endpoint) {
        // The endpoint is disconnected before it is disposed. Zeroing it afterwards makes Listen,
        // Idle and the transport routines see no endpoint.
        dil::CD_Disconnect(p->endpoint);
        dil::CD_Dispose(p->endpoint);
        p->endpoint = 0;
    }
    if (p->connectionName) {
        UnlockText(p->connectionName);
        p->connectionName = nullptr;
    }
    p->connectionType = 0;
    p->isOpen = 0;
}

// Shared tail of the Open methods. Error always takes the result. On failure, 0 is returned and
// the pipe stays as Close left it, closed and unnamed. On success, the name, type code and
// endpoint are kept and IsOpen becomes 1.
uint8_t Opened(ObjectHandle self, DIL_Error result, CD_Handle h, const std::string& name, int32_t type) {
    PipeData* p = Pipe(self);
    p->error = result;
    if (result != 0) return 0;
    p->connectionName = NewText(name);
    p->connectionType = type;
    p->endpoint = h;
    p->isOpen = 1;
    return 1;
}

// Empty text becomes a null pointer, so an empty name or type reaches CD_CreateADSP as null.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

uint8_t OpenADSP(ObjectHandle self, StringHandle name, StringHandle type) {
    Close(self);
    CD_Handle h = 0;
    const std::string n = TextOf(name), t = TextOf(type);
    const DIL_Error r = dil::CD_CreateADSP(&h, OrNull(n), OrNull(t));   // before h is read
    return Opened(self, r, h, "AppleTalk", 1);
}
uint8_t OpenSerial(ObjectHandle self, int32_t port, int32_t baud) {
    Close(self);
    CD_Handle h = 0;
    const DIL_Error r = dil::CD_CreateMNPSerial(&h, port, baud);
    return Opened(self, r, h, "Serial MNP", 2);
}
uint8_t OpenTCP(ObjectHandle self, int32_t port) {
    Close(self);
    CD_Handle h = 0;
    const DIL_Error r = dil::CD_CreateTCP(&h, port);
    return Opened(self, r, h, "TCP", 3);
}
uint8_t OpenCTB(ObjectHandle self, StringHandle tool, StringHandle config) {
    Close(self);
    CD_Handle h = 0;
    const std::string t = TextOf(tool);
    // The config text is a temporary that lives until the end of this full statement, so its
    // c_str() stays valid through the call.
    const DIL_Error r = dil::CD_CreateCTB(&h, t.c_str(), TextOf(config).c_str());
    // The type codes used across the Open methods are 1 AppleTalk, 2 serial MNP, 3 TCP, 4 CTB and
    // -1 custom.
    return Opened(self, r, h, "CTB (" + t.substr(0, kMaxToolName) + ")", 4);
}
// The declaration takes no name: a custom pipe is named "Custom".
uint8_t OpenCustom(ObjectHandle self) {
    // The result passed is 0, so this always succeeds. With no endpoint, transfers can go only
    // through the program's events, and Listen and ConnectionRequest answer 0.
    Close(self);
    return Opened(self, 0, 0, "Custom", -1);
}

// Listening is started once and remembered. Every call then reads the endpoint state and clears
// the flag once it no longer shows listening, so the next call starts listening again. Answers 0
// without an endpoint or when starting fails; a failed start also sets Error.
uint8_t Listen(ObjectHandle self) {
    PipeData* p = Pipe(self);
    if (!p->endpoint) return 0;
    if (!p->listening) {
        p->error = dil::CD_StartListening(p->endpoint);
        if (p->error != 0) {
            Debug("CD_StartListening error: %ld\n", long(p->error));
            return 0;
        }
        p->listening = 1;
    }
    // Only the low byte of the state is compared.
    if ((dil::CD_GetState(p->endpoint) & 0xFF) != CD_STATE_LISTENING) p->listening = 0;
    return p->listening;
}
// True only while the low byte of the endpoint's state shows a pending request; always false for a
// custom pipe.
uint8_t ConnectionRequest(ObjectHandle self) {
    PipeData* p = Pipe(self);
    return p->endpoint && (dil::CD_GetState(p->endpoint) & 0xFF) == CD_STATE_REQUEST;
}

// Both forms go through NewSessionOn; only the first sets the new session's ErrorHandler.
ObjectHandle NewSessionWith(ObjectHandle self, ObjectHandle handler) { return NewSessionOn(self, handler, true); }
ObjectHandle NewSessionWithout(ObjectHandle self) { return NewSessionOn(self, nullptr, false); }

void Idle(ObjectHandle self) {
    PipeData* p = Pipe(self);
    // Without an endpoint, Error is reset to 0 instead of being left as it was.
    p->error = p->endpoint ? dil::CD_Idle(p->endpoint) : 0;
}
void SetTimeout(ObjectHandle self, int32_t seconds) {
    PipeData* p = Pipe(self);
    p->error = p->endpoint ? dil::CD_SetTimeout(p->endpoint, seconds) : 0;
}
// PipeAvail zeroes the count before asking, so a failure, or a pipe with neither event nor
// endpoint, answers 0 with the reason in Error.
int32_t BytesAvailable(ObjectHandle self) {
    int32_t count = 0;
    Pipe(self)->error = PipeAvail(&count, Pipe(self));
    return count;
}

// A block's size of 0 means unknown and is accepted.
bool TransferFits(ObjectHandle data, int32_t count) {
    // A null block or negative count fails. A block of 8 bytes with count 10 fails, count 0 always
    // passes, and a block whose size reads 0 accepts any count.
    if (!data || count < 0) return false;
    const int32_t size = memoryBlockGetSize(data);
    return size == 0 || size >= count;
}
// Reads count bytes into the block, then reads the pad into scratch when count is not a multiple
// of 4. Count 5 reads 5 bytes, then 4 - 5 % 4 = 3 more, which keeps the stream on 4-byte
// boundaries. The pad is read only after a successful main read, and its result is not stored.
void ReadBytes(ObjectHandle self, ObjectHandle data, int32_t count) {
    PipeData* p = Pipe(self);
    if (!TransferFits(data, count)) {
        p->error = kErrArgument;
        return;
    }
    // Holds the pipe while event handlers run during the transfer.
    Lock(self);
    p->error = PipeRead(memoryBlockGetPtr(data), count, p);
    if (p->error == 0 && count % 4 != 0) {
        uint8_t scratch[4];
        PipeRead(scratch, 4 - count % 4, p);
    }
    Unlock(self);
}
// Mirrors ReadBytes: count 6 writes the 6 bytes, then 2 zero bytes. The pad goes out only after a
// successful main write.
void WriteBytes(ObjectHandle self, ObjectHandle data, int32_t count) {
    PipeData* p = Pipe(self);
    if (!TransferFits(data, count)) {
        p->error = kErrArgument;
        return;
    }
    Lock(self);
    p->error = PipeWrite(memoryBlockGetPtr(data), count, p);
    if (p->error == 0 && count % 4 != 0) {
        const uint8_t zeros[4] = {};
        PipeWrite(zeros, 4 - count % 4, p);
    }
    Unlock(self);
}
void FlushOutput(ObjectHandle self) {
    Lock(self);
    // A negative count tells PipeWrite to flush rather than write, so the null buffer is never
    // used.
    Pipe(self)->error = PipeWrite(nullptr, -1, Pipe(self));
    Unlock(self);
}
void CloseMethod(ObjectHandle self) { Close(self); }

// The same non-null marker fills accessor slots in each property record; the field itself is
// located by its offsetof in PipeData.
void* const kSupplied = reinterpret_cast<void*>(intptr_t(-1));
PluginPropertyRecord g_pipeProperties[] = {
    {nullptr, "Error", "Integer", 0, kSupplied, nullptr, offsetof(PipeData, error), {0}},
    {nullptr, "IsOpen", "Boolean", 0, kSupplied, nullptr, offsetof(PipeData, isOpen), {0}},
    {nullptr, "ConnectionType", "Integer", 0, kSupplied, nullptr, offsetof(PipeData, connectionType), {0}},
    {nullptr, "ConnectionName", "String", 0, kSupplied, nullptr, offsetof(PipeData, connectionName), {0}},
    {nullptr, "CD_Handle", "Integer", 0, kSupplied, kSupplied, offsetof(PipeData, endpoint), {0}},
};

PluginMethodRecord g_pipeMethods[] = {
    {(void*)OpenADSP, nullptr, "OpenADSP(name as String, type as String) as Boolean"},
    {(void*)OpenSerial, nullptr, "OpenSerial(portNum as Integer, baud as Integer) as Boolean"},
    {(void*)OpenTCP, nullptr, "OpenTCP(portNum as Integer) as Boolean"},
    {(void*)OpenCTB, nullptr, "OpenCTB(toolName as String, config as String) as Boolean"},
    {(void*)OpenCustom, nullptr, "OpenCustom() as Boolean"},
    {(void*)Listen, nullptr, "Listen() as Boolean"},
    {(void*)ConnectionRequest, nullptr, "ConnectionRequest() as Boolean"},
    {(void*)NewSessionWith, nullptr, "NewSession(errorHandler as NewtonDILErrorHandler) as NewtonDILSession"},
    {(void*)NewSessionWithout, nullptr, "NewSession() as NewtonDILSession"},
    {(void*)Idle, nullptr, "Idle()"},
    {(void*)SetTimeout, nullptr, "SetTimeout(seconds as Integer)"},
    {(void*)BytesAvailable, nullptr, "BytesAvailable() as Integer"},
    {(void*)ReadBytes, nullptr, "ReadBytes(data as MemoryBlock, byteCount as Integer)"},
    {(void*)WriteBytes, nullptr, "WriteBytes(data as MemoryBlock, byteCount as Integer)"},
    {(void*)FlushOutput, nullptr, "FlushOutput()"},
    {(void*)CloseMethod, nullptr, "Close()"},
};

}  // namespace

// The counts given here (5 properties, 16 methods, 4 events) must equal the lengths of the three
// arrays above.
PluginClassDefinition g_pipeClass = {5, "NewtonDILPipe", nullptr, sizeof(PipeData), 0, Construct, Destruct,
                                     g_pipeProperties, 5, g_pipeMethods, 16, g_pipeEvents, 4, nullptr, 0, nullptr,
                                     {0, 0}};

// Hands a transfer to an event through a new memory block of count bytes, or 0 bytes when count is
// negative. When copyIn is set, the caller's bytes are copied in before the call. When copyOut is
// set, the block is copied back after the call, whatever the event answered. The event's answer is
// returned unchanged, or kErrNoInstance when no block could be made.
int32_t CallWithBlock(void* routine, ObjectHandle target, void* buffer, int32_t count, bool copyIn, bool copyOut) {
    // A block of the transfer's own size, never one over the library's buffer.
    ObjectHandle block = newMemoryBlock(count > 0 ? count : 0);
    if (!block) return kErrNoInstance;
    void* bytes = memoryBlockGetPtr(block);
    if (copyIn && count > 0 && bytes && buffer) std::memcpy(bytes, buffer, size_t(count));
    using Event = int32_t (*)(ObjectHandle, ObjectHandle, int32_t);
    const int32_t r = reinterpret_cast<Event>(routine)(target, block, count);
    if (copyOut && count > 0 && bytes && buffer) std::memcpy(buffer, bytes, size_t(count));
    // The block is released only after the copy-out, so the event's bytes are read first.
    Unlock(block);
    return r;
}

// Each routine: the event's answer (1 = it did the transfer, which is then
// 0), else the endpoint's, else the event's or -28. The pipe stays alive
// while its events run.
DIL_Error PipeRead(void* buffer, int32_t count, void* context) {
    auto* p = static_cast<PipeData*>(context);
    // Lock answers the handle that must be released at the end.
    ObjectHandle self = Lock(p->self);
    int32_t r = kErrNoTransport;
    bool done = false;
    if (p->events[1]) {
        r = CallWithBlock(p->events[1], p->self, buffer, count, false, true);
        if (r == 1) r = 0, done = true;
    }
    // Runs only when the event did not do the transfer; the endpoint's answer then replaces the
    // event's.
    if (!done && p->endpoint) r = dil::CD_Read(p->endpoint, buffer, count);
    if (g_library.tracePipeIO) {
        if (r == 0)
            OutputDebugStringA("pipe read: ");
        else
            TraceError("Read", r);
    }
    Unlock(self);
    return r;
}

// The count is zeroed before either source runs, so it reads 0 when neither supplies one.
DIL_Error PipeAvail(int32_t* count, void* context) {
    auto* p = static_cast<PipeData*>(context);
    *count = 0;
    ObjectHandle self = Lock(p->self);
    int32_t r = kErrNoTransport;
    bool done = false;
    if (p->events[0]) {
        using Event = int32_t (*)(ObjectHandle, int32_t*);
        // This event gets the caller's count pointer directly, with no memory block; answering 1
        // means it set the count.
        r = reinterpret_cast<Event>(p->events[0])(p->self, count);
        if (r == 1) r = 0, done = true;
    }
    if (!done && p->endpoint) r = dil::CD_BytesAvailable(p->endpoint, count);
    // Only nonzero counts are traced, so polling an idle pipe stays quiet.
    if (g_library.tracePipeIO && *count != 0) Debug("pipe avail: %d\n", int(*count));
    Unlock(self);
    return r;
}

DIL_Error PipeWrite(const void* buffer, int32_t count, void* context) {
    auto* p = static_cast<PipeData*>(context);
    ObjectHandle self = Lock(p->self);
    // A negative count, as FlushOutput sends, selects the flush path, where buffer is ignored.
    const bool flush = count < 0;
    if (g_library.tracePipeIO) {
        if (flush)
            Debug("pipe flush. (%ld)\n", long(count));
        else
            OutputDebugStringA("pipe write: ");
    }
    int32_t r = kErrNoTransport;
    bool done = false;
    if (flush) {
        if (p->events[3]) {
            using Event = int32_t (*)(ObjectHandle);
            r = reinterpret_cast<Event>(p->events[3])(p->self);
            if (r == 1) r = 0, done = true;
        }
        if (!done && p->endpoint) r = dil::CD_FlushOutput(p->endpoint);
    } else {
        if (p->events[2]) {
            // With copyOut false, the caller's buffer is only read from, despite the const_cast.
            r = CallWithBlock(p->events[2], p->self, const_cast<void*>(buffer), count, true, false);
            if (r == 1) r = 0, done = true;
        }
        if (!done && p->endpoint) r = dil::CD_Write(p->endpoint, buffer, count);
    }
    // Only failures are traced here; a successful write adds nothing after the "pipe write: "
    // prefix.
    if (g_library.tracePipeIO && r != 0) TraceError("Write", r);
    Unlock(self);
    return r;
}

}  // namespace newtonlink
