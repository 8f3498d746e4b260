// NewtonDILSession: a protocol session with the device over a pipe, its
// connection, the device's name, data and information, the status text,
// packages, extensions, global functions and root methods, and the object
// factories. Every call follows the session error rule.
#include <windows.h>

#include <cstring>

#include "plugins/newtonlink/win32/newtonlink.h"

namespace newtonlink {

namespace {

// Four zero bytes, given as the options of every PD_CreateSession call in this file.
const uint8_t kNoOptions[4] = {0, 0, 0, 0};

void Disconnect(ObjectHandle self);

// Starts from default data; Error holds the library's startup result.
void Construct(void* instance) {
    auto* s = Session(static_cast<ObjectHandle>(instance));
    *s = SessionData();
    s->self = static_cast<ObjectHandle>(instance);
    s->error = Startup();
}
// Disconnect runs first so the protocol session and pipe are released before the error handler is
// released and cleared.
void Destruct(void* instance) {
    auto self = static_cast<ObjectHandle>(instance);
    Disconnect(self);
    SessionData* s = Session(self);
    Unlock(s->errorHandler);
    s->errorHandler = nullptr;
}

// Each field is cleared before it is disposed or released, so a call made again during disposal
// finds nothing left to free. The endpoint is only disconnected, not disposed: the pipe still owns
// it and can be connected again.
void Disconnect(ObjectHandle self) {
    SessionData* s = Session(self);
    if (s->pd) {
        const PD_Handle pd = s->pd;
        s->pd = 0;
        dil::PD_Dispose(pd);
    }
    if (s->pipe) {
        ObjectHandle pipe = s->pipe;
        s->pipe = nullptr;
        if (Pipe(pipe)->endpoint) dil::CD_Disconnect(Pipe(pipe)->endpoint);
        Unlock(pipe);
    }
}

// Drops any current connection, accepts the pipe's pending connection when it has an endpoint,
// then creates a protocol session. That session's transport routines get the pipe's data as their
// context. A null pipe answers 0 with Error untouched. The session attaches only when both steps
// succeed, and a failed creation disconnects the endpoint again.
uint8_t ConnectWith(ObjectHandle self, ObjectHandle pipe, ObjectHandle handler, bool withHandler) {
    Disconnect(self);
    if (!pipe) return 0;
    SessionData* s = Session(self);
    Lock(self);
    Lock(pipe);   // a handler may drop either while the connection is made
    PipeData* p = Pipe(pipe);
    bool ok = true;
    if (p->endpoint) ok = Check(s, dil::CD_Accept(p->endpoint), false);
    PD_Handle pd = 0;
    if (ok) {
        ok = Check(s, dil::PD_CreateSession(&pd, PipeRead, PipeAvail, PipeWrite, p, kNoOptions), false);
        if (!ok && p->endpoint) dil::CD_Disconnect(p->endpoint);
    }
    // When withHandler is false, Attach keeps the current ErrorHandler; this is how the
    // one-argument Connect keeps an earlier handler.
    if (ok) Attach(self, pipe, pd, handler, withHandler);
    Unlock(pipe);
    Unlock(self);
    return ok ? 1 : 0;
}
uint8_t Connect2(ObjectHandle self, ObjectHandle pipe, ObjectHandle handler) {
    return ConnectWith(self, pipe, handler, true);
}
uint8_t Connect1(ObjectHandle self, ObjectHandle pipe) { return ConnectWith(self, pipe, nullptr, false); }

// Answers PD_Idle's result as it is; it bypasses Check, so Error does not change and no handler is
// called.
int32_t IdleMethod(ObjectHandle self) { return dil::PD_Idle(Session(self)->pd); }
void DisconnectMethod(ObjectHandle self) { Disconnect(self); }

// A call that answers one object: wrapped on success, else nil.
template <typename Call>
ObjectHandle FetchObject(ObjectHandle self, Call call) {
    SessionData* s = Session(self);
    // Holds the session while Check may run its handler.
    Lock(self);
    FD_Handle h = 0;
    // h starts at 0. On success, it is wrapped as an object of this session; on failure, Check
    // records the error and nil is answered.
    ObjectHandle result = Check(s, call(s->pd, &h)) ? Wrap(h, self, nullptr) : nullptr;
    Unlock(self);
    return result;
}

ObjectHandle GetNewtonName(ObjectHandle self) { return FetchObject(self, dil::PD_GetNewtonName); }
ObjectHandle GetNewtonData(ObjectHandle self) { return FetchObject(self, dil::PD_GetNewtonData); }

void SetStatusText(ObjectHandle self, StringHandle text) {
    Lock(self);
    // The text is a temporary that lasts through the call; the result reaches only Check, and
    // nothing is returned.
    Check(Session(self), dil::PD_SetStatusText(Session(self)->pd, TextOf(text).c_str()));
    Unlock(self);
}

// A missing argument: -50, reported like any other error.
bool Missing(ObjectHandle self) {
    // Answers true so callers can write "return Missing(self), value": the comma yields value
    // after the report.
    SessionData* s = Session(self);
    s->error = kErrArgument;
    Report(s, true);
    return true;
}

// Shared by both named calls, with root choosing a root method over a global function. The
// argument object must be present. The name text and argument handle are taken before the fetch;
// the lambda captures them by reference and uses them only inside FetchObject.
ObjectHandle CallNamed(ObjectHandle self, StringHandle name, ObjectHandle args, bool root) {
    if (!args) return Missing(self), nullptr;
    const std::string n = TextOf(name);
    const FD_Handle a = HandleOf(args);
    return FetchObject(self, [&](PD_Handle pd, FD_Handle* h) {
        return root ? dil::PD_CallRootMethod(pd, n.c_str(), a, h) : dil::PD_CallGlobalFunction(pd, n.c_str(), a, h);
    });
}
ObjectHandle CallGlobalFunction(ObjectHandle self, StringHandle name, ObjectHandle args) {
    return CallNamed(self, name, args, false);
}
ObjectHandle CallRootMethod(ObjectHandle self, StringHandle name, ObjectHandle args) {
    return CallNamed(self, name, args, true);
}

// The reader stays locked for the whole load, because the protocol calls PackageRead with it as
// context.
uint8_t LoadPackage(ObjectHandle self, int32_t length, int32_t chunkSize, ObjectHandle reader) {
    if (!reader) return Missing(self), 0;
    Lock(self);
    Lock(reader);
    const bool ok = Check(Session(self), dil::PD_LoadPackage(Session(self)->pd, length, chunkSize, PackageRead, reader));
    Unlock(reader);
    Unlock(self);
    return ok;
}

uint8_t LoadExtension(ObjectHandle self, int32_t id, ObjectHandle extension) {
    if (!extension) return Missing(self), 0;
    Lock(self);
    const bool ok = Check(Session(self), dil::PD_LoadExtension(Session(self)->pd, id, HandleOf(extension)));
    Unlock(self);
    return ok;
}
ObjectHandle CallExtension(ObjectHandle self, int32_t id, ObjectHandle parms) {
    if (!parms) return Missing(self), nullptr;
    const FD_Handle a = HandleOf(parms);
    return FetchObject(self, [&](PD_Handle pd, FD_Handle* h) { return dil::PD_CallExtension(pd, id, a, h); });
}
void RemoveExtension(ObjectHandle self, int32_t id) {
    Lock(self);
    Check(Session(self), dil::PD_RemoveExtension(Session(self)->pd, id));
    Unlock(self);
}

ObjectHandle GetNewtonInfo(ObjectHandle self) {
    SessionData* s = Session(self);
    Lock(self);
    // This call answers a record pointer, not an error, so the error is read from FD_GetError. A
    // null record with no error there becomes kNoLibrary, so Check still reports the failure.
    const void* record = dil::PD_GetNewtonInfo(s->pd);
    ObjectHandle info = nullptr;
    DIL_Error e = dil::FD_GetError();
    if (!record && e == 0) e = kNoLibrary;
    if (Check(s, e)) {
        info = NewInstance("NewtonInfo");
        // Copies sizeof(InfoData) bytes into the new instance's data. If NewInstance fails, nil is
        // answered even though Check passed.
        if (info) std::memcpy(DataOf<InfoData>(info, g_infoClass), record, sizeof(InfoData));
    }
    Unlock(self);
    return info;
}

}  // namespace

// The factories live with the object class, the store, soup, entry and
// query methods with the cursor class.
extern PluginMethodRecord g_sessionFactories[];
// These counts say how many records FinishSessionMethods copies from each of the two arrays.
extern const int32_t kSessionFactoryCount;
extern PluginMethodRecord g_storeMethods[];
extern const int32_t kStoreMethodCount;

namespace {
void* const kSupplied = reinterpret_cast<void*>(intptr_t(-1));
PluginPropertyRecord g_sessionProperties[] = {
    {nullptr, "Error", "Integer", 0, kSupplied, nullptr, offsetof(SessionData, error), {0}},
    {nullptr, "Pipe", "NewtonDILPipe", 0, kSupplied, nullptr, offsetof(SessionData, pipe), {0}},
    {nullptr, "ErrorHandler", "NewtonDILErrorHandler", 0, kSupplied, kSupplied, offsetof(SessionData, errorHandler), {0}},
};
}  // namespace

// The connection methods, then (after the store methods) the device's
// functions, packages and extensions.
PluginMethodRecord g_connectionMethods[] = {
    {(void*)Connect2, nullptr, "Connect(pipe as NewtonDILPipe, errHdl as NewtonDILErrorHandler) as Boolean"},
    {(void*)Connect1, nullptr, "Connect(pipe as NewtonDILPipe) as Boolean"},
    {(void*)IdleMethod, nullptr, "Idle() as Integer"},
    {(void*)DisconnectMethod, nullptr, "Disconnect()"},
    {(void*)GetNewtonName, nullptr, "GetNewtonName() as NewtonDILObject"},
    {(void*)SetStatusText, nullptr, "SetStatusText(txt as String)"},
};
// Copied into the session's table after the store methods, so this order is the order the session
// shows.
PluginMethodRecord g_deviceMethods[] = {
    {(void*)CallGlobalFunction, nullptr,
     "CallGlobalFunction(funcName as String, parmsArray as NewtonDILObject) as NewtonDILObject"},
    {(void*)CallRootMethod, nullptr,
     "CallRootMethod(methodName as String, parmsArray as NewtonDILObject) as NewtonDILObject"},
    {(void*)LoadPackage, nullptr,
     "LoadPackage(length as Integer, chunkSize as Integer, reader as NewtonDILBinaryIOHandler) as Boolean"},
    {(void*)LoadExtension, nullptr, "LoadExtension(extensionID as Integer, extension as NewtonDILObject) as Boolean"},
    {(void*)CallExtension, nullptr, "CallExtension(extensionID as Integer, parms as NewtonDILObject) as NewtonDILObject"},
    {(void*)GetNewtonData, nullptr, "GetNewtonData() as NewtonDILObject"},
    {(void*)RemoveExtension, nullptr, "RemoveExtension(extensionID as Integer)"},
};
// Must hold 6 connection, 21 store and 7 device methods, the factories and GetNewtonInfo; that
// leaves room for at most 64 - 35 = 29 factories.
PluginMethodRecord g_sessionMethods[64];

// The method count stays 0 until FinishSessionMethods fills the table and sets it.
PluginClassDefinition g_sessionClass = {5, "NewtonDILSession", nullptr, sizeof(SessionData), 0, Construct, Destruct,
                                        g_sessionProperties, 3, g_sessionMethods, 0, nullptr, 0, nullptr, 0,
                                        nullptr, {0, 0}};

// The session's methods in their order: connection, stores and soups,
// device functions, factories, then GetNewtonInfo.
void FinishSessionMethods() {
    int32_t n = 0;
    for (const PluginMethodRecord& m : g_connectionMethods) g_sessionMethods[n++] = m;
    for (int32_t i = 0; i < kStoreMethodCount; ++i) g_sessionMethods[n++] = g_storeMethods[i];
    for (const PluginMethodRecord& m : g_deviceMethods) g_sessionMethods[n++] = m;
    for (int32_t i = 0; i < kSessionFactoryCount; ++i) g_sessionMethods[n++] = g_sessionFactories[i];
    g_sessionMethods[n++] = {(void*)GetNewtonInfo, nullptr, "GetNewtonInfo() as NewtonInfo"};
    // n is the number of records written: 6 + kStoreMethodCount + 7 + kSessionFactoryCount + 1.
    g_sessionClass.methodCount = n;
}

// With withHandler false, the ErrorHandler is left as it was, so a one-argument call never clears
// an existing handler.
void Attach(ObjectHandle session, ObjectHandle pipe, PD_Handle pd, ObjectHandle handler, bool withHandler) {
    SessionData* s = Session(session);
    Replace(&s->pipe, pipe);
    s->pd = pd;
    if (withHandler) Replace(&s->errorHandler, handler);
}

// Errors land in the pipe's Error only; nothing is reported.
ObjectHandle NewSessionOn(ObjectHandle pipe, ObjectHandle handler, bool withHandler) {
    PipeData* p = Pipe(pipe);
    if (p->endpoint) {
        // Accept failing returns nil before the pipe is locked or any protocol session exists.
        p->error = dil::CD_Accept(p->endpoint);
        if (p->error != 0) return nullptr;
    }
    Lock(pipe);
    PD_Handle pd = 0;
    ObjectHandle session = nullptr;
    // The pipe's data becomes the context that PipeRead, PipeAvail and PipeWrite receive.
    p->error = dil::PD_CreateSession(&pd, PipeRead, PipeAvail, PipeWrite, p, kNoOptions);
    if (p->error == 0) {
        session = NewInstance("NewtonDILSession");
        if (session) {
            Attach(session, pipe, pd, handler, withHandler);
        } else {
            // Nothing would hold the protocol session, so it is disposed here and Error names the
            // missing instance.
            p->error = kErrNoInstance;
            dil::PD_Dispose(pd);
        }
    }
    // Any failure after Accept, whether in creation or in making the instance, disconnects the
    // endpoint again.
    if (!session && p->endpoint) dil::CD_Disconnect(p->endpoint);
    Unlock(pipe);
    return session;
}

// With no read event, answers 0 and leaves the buffer untouched. Otherwise, the event's answer is
// returned as it is; unlike PipeRead, an answer of 1 is not turned into 0.
DIL_Error PackageRead(void* buffer, int32_t count, void* context) {
    auto reader = static_cast<ObjectHandle>(context);
    auto* io = DataOf<BinaryIOData>(reader, g_binaryIOClass);
    if (!io->readEvent) return 0;
    return CallWithBlock(io->readEvent, reader, buffer, count, false, true);
}

}  // namespace newtonlink
