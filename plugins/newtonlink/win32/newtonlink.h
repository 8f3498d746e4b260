// newtonlink's shared pieces: the instance data of its classes (i686
// layouts, in the order the classes define them), the library state, the
// session error rule and the helpers every class uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "morvaneplugin.h"
#include "plugins/newtonlink/win32/dilcalls.h"

namespace newtonlink {

constexpr int32_t kErrArgument = -50;
constexpr int32_t kErrNoInstance = -108;
constexpr int32_t kErrNoTransport = -28;

struct PipeData {
    ObjectHandle self;
    CD_Handle endpoint;
    int32_t error;
    uint8_t listening;
    uint8_t isOpen;
    uint8_t pad[2];
    int32_t connectionType;
    StringHandle connectionName;
    void* events[4];   // BytesAvailable, ReadBytes, WriteBytes, Flush
};
static_assert(offsetof(PipeData, endpoint) == 4 && offsetof(PipeData, error) == 8, "pipe layout");
static_assert(offsetof(PipeData, isOpen) == 13 && offsetof(PipeData, connectionType) == 16, "pipe layout");
static_assert(offsetof(PipeData, connectionName) == 20 && sizeof(PipeData) == 40, "pipe layout");

struct SessionData {
    ObjectHandle self;
    ObjectHandle pipe;
    ObjectHandle errorHandler;
    int32_t error;
    PD_Handle pd;
};
static_assert(offsetof(SessionData, errorHandler) == 8 && offsetof(SessionData, error) == 12, "session layout");

struct ErrorHandlerData {
    void* event;
};
struct BinaryIOData {
    void* readEvent;
    void* writeEvent;
};
// The device's information record, copied: it outlives the session it came from.
struct InfoData {
    int32_t fields[18];
};
static_assert(sizeof(InfoData) == 72, "information record");
struct StringOutputData {
    void* writeEvent;
};
struct CursorData {
    PD_Cursor cursor;
    ObjectHandle session;
    PD_Handle pd;   // the connection the cursor was made on: it dies with it
};

struct Record;
struct ObjectData {
    Record* record;
    FD_Handle handle;
    uint8_t hasValue;
    uint8_t isPointer;
    uint8_t isBinary;
    uint8_t pad;
    ObjectHandle session;
    ObjectHandle self;
    ObjectHandle container;   // locked: the container lives as long as what came from it
    int32_t type;
    int32_t length;
    int32_t debugID;
    uint32_t epoch;           // the frames start-up the record belongs to
};
static_assert(offsetof(ObjectData, session) == 12 && offsetof(ObjectData, type) == 24, "object layout");
static_assert(offsetof(ObjectData, length) == 28 && offsetof(ObjectData, debugID) == 32, "object layout");

// The class definitions (their dataOffset is written by the runtime).
extern PluginClassDefinition g_pipeClass, g_sessionClass, g_errorHandlerClass, g_binaryIOClass, g_infoClass,
    g_objectClass, g_cursorClass, g_stringOutputClass;

template <typename T>
T* DataOf(ObjectHandle o, const PluginClassDefinition& cls) {
    return o ? reinterpret_cast<T*>(reinterpret_cast<char*>(o) + cls.dataOffset) : nullptr;
}
inline PipeData* Pipe(ObjectHandle o) { return DataOf<PipeData>(o, g_pipeClass); }
inline SessionData* Session(ObjectHandle o) { return DataOf<SessionData>(o, g_sessionClass); }
inline ObjectData* Object(ObjectHandle o) { return DataOf<ObjectData>(o, g_objectClass); }

// References: every stored object or string is locked, and unlocked when dropped.
ObjectHandle Lock(ObjectHandle o);
void Unlock(ObjectHandle o);
void UnlockText(StringHandle s);
void Replace(ObjectHandle* slot, ObjectHandle value);
StringHandle NewText(const std::string& s);
ObjectHandle NewInstance(const char* className);   // PluginNewInstance by a class name
std::string TextOf(StringHandle s);

// Debugger output, printf style.
void Debug(const char* format, ...);

// The library: start-up and shutdown of the three families, the switches.
struct Library {
    bool commsStarted = false, protocolStarted = false, framesStarted = false;
    bool traceObjects = false, leaksDetailed = false, tracePipeIO = false;
    uint32_t framesEpoch = 1;
    int32_t serial = 0, live = 0;
};
extern Library g_library;
DIL_Error Startup();
void Shutdown();

// The session error rule: Error = result (a device error becomes the
// device's code); a nonzero Error is reported to the debugger output and,
// while frames are started, to the error handler's Error event.
bool Check(SessionData* s, DIL_Error result, bool safeToRaise = true);
void Report(SessionData* s, bool safeToRaise);

// Pipe transport routines (context: the pipe's data) and the package reader.
DIL_Error PipeRead(void* buffer, int32_t count, void* context);
DIL_Error PipeAvail(int32_t* count, void* context);
DIL_Error PipeWrite(const void* buffer, int32_t count, void* context);
DIL_Error PackageRead(void* buffer, int32_t count, void* context);
ObjectHandle NewSessionOn(ObjectHandle pipe, ObjectHandle handler, bool withHandler);
void Attach(ObjectHandle session, ObjectHandle pipe, PD_Handle pd, ObjectHandle handler, bool withHandler);

// Objects (the registry of frames values).
ObjectHandle Wrap(FD_Handle h, ObjectHandle session, ObjectHandle container);
FD_Handle HandleOf(ObjectHandle object);
ObjectHandle NewObjectFor(ObjectHandle session);
void CreateRegistry();
void SetRegistryTrace(bool on);
void DestroyRegistry();
int32_t RegistryCount();

// Runs a routine a handler gave with a block the handler may read and write
// (of the transfer's size), copying in before and out after.
int32_t CallWithBlock(void* routine, ObjectHandle target, void* buffer, int32_t count, bool copyIn, bool copyOut);

void RegisterClasses();

}  // namespace newtonlink
