/* The device library's C interface: communications endpoints (CD_),
   protocol sessions with the handheld (PD_) and its object model (FD_).
   Every routine is cdecl, works on 32-bit handles and answers 0 for success
   or one of the negative codes below; DIL_DEVICE_ERROR means the device
   refused a request, and PD_GetNewtonError then gives the device's code.
   Routines that answer a value record their code for FD_GetError. */
#ifndef DIL2_H
#define DIL2_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t FD_Handle;   /* a frames value: an immediate or a pointer object */
typedef uint32_t CD_Handle;   /* a communications endpoint, 0 for none */
typedef uint32_t PD_Handle;   /* a protocol session, 0 for none */
typedef uint32_t PD_Cursor;   /* a query cursor on the device, 0 for none */
typedef int32_t DIL_Error;

/* Fixed immediates. */
#define FD_NIL ((FD_Handle)2)
#define FD_TRUE ((FD_Handle)10)

enum {
    DIL_OK = 0,
    DIL_DEVICE_ERROR = -98606,       /* the device answered with an error code */
    /* frames */
    FD_ERR_NOT_STARTED = -98700,
    FD_ERR_BAD_HANDLE = -98701,      /* 0 or not a handle this library made */
    FD_ERR_DISPOSED = -98702,        /* the object was disposed */
    FD_ERR_WRONG_KIND = -98703,      /* the value is not of the kind the call needs */
    FD_ERR_RANGE = -98704,           /* an index or integer outside its range */
    FD_ERR_NO_MEMORY = -98705,
    FD_ERR_BAD_STREAM = -98706,      /* a flattened stream that cannot be read */
    FD_ERR_TOO_DEEP = -98707,        /* nesting beyond FD_MAX_DEPTH */
    FD_ERR_BAD_ARGUMENT = -98708,    /* a null text, buffer or routine */
    FD_ERR_BUFFER_TOO_SMALL = -98709,
    /* protocol */
    PD_ERR_NOT_STARTED = -98800,
    PD_ERR_BAD_SESSION = -98801,
    PD_ERR_BAD_REPLY = -98802,       /* the device's reply does not fit the request */
    PD_ERR_BAD_CURSOR = -98803,
    PD_ERR_BAD_ARGUMENT = -98804,
    PD_ERR_IN_CALL = -98805,         /* a transport routine called back into its own session */
    /* communications */
    CD_ERR_NOT_STARTED = -98900,
    CD_ERR_BAD_ENDPOINT = -98901,
    CD_ERR_UNAVAILABLE = -98902,     /* no such transport or tool */
    CD_ERR_NOT_CONNECTED = -98903,
    CD_ERR_TIMEOUT = -98904,
    CD_ERR_IO = -98905,
    CD_ERR_BAD_STATE = -98906,
    CD_ERR_BAD_ARGUMENT = -98907
};

/* Endpoint states (CD_GetState, low byte). */
enum {
    CD_STATE_CLOSED = 0,
    CD_STATE_OPEN = 1,               /* created, not listening */
    CD_STATE_LISTENING = 3,
    CD_STATE_REQUEST = 4,            /* a connection arrived, not yet accepted */
    CD_STATE_CONNECTED = 5,
    CD_STATE_DISCONNECTED = 6        /* the other side went away */
};

#define FD_MAX_DEPTH 512

/* Callbacks. Each answers 0 for success. A read fills all `count` bytes. */
typedef DIL_Error (*FD_WriteProc)(const void* buffer, int32_t count, void* context);
typedef DIL_Error (*FD_ReadProc)(void* buffer, int32_t count, void* context);
typedef void (*FD_PrintProc)(const char* text, int32_t length, void* context);

/* The three transport routines of a session: read exactly count bytes; the
   number of bytes ready; write count bytes, a negative count flushing. */
typedef DIL_Error (*PD_ReadProc)(void* buffer, int32_t count, void* context);
typedef DIL_Error (*PD_AvailProc)(int32_t* count, void* context);
typedef DIL_Error (*PD_WriteProc)(const void* buffer, int32_t count, void* context);

/* ---- frames ---- */
DIL_Error FD_RealStartup(int32_t flags, int32_t heapMegabytes);
DIL_Error FD_Startup(void);
DIL_Error FD_Shutdown(void);
DIL_Error FD_GetError(void);
int32_t FD_AllocatedMemory(void);

FD_Handle FD_MakeInt(int32_t value);
FD_Handle FD_MakeChar(uint8_t value);
FD_Handle FD_MakeWideChar(uint16_t value);
FD_Handle FD_MakeReal(double value);
FD_Handle FD_MakeString(const char* text);
FD_Handle FD_MakeSymbol(const char* name);
FD_Handle FD_MakeFrame(void);
FD_Handle FD_MakeArray(int32_t size, const char* className);
FD_Handle FD_MakeBinary(int32_t size, const char* className);
FD_Handle FD_MakeLargeBinary(int32_t size, const char* className);
FD_Handle FD_MakeMagicPointer(int32_t index);

int32_t FD_IsImmediate(FD_Handle h);
int32_t FD_IsPointerObject(FD_Handle h);
int32_t FD_IsInt(FD_Handle h);
int32_t FD_IsChar(FD_Handle h);
int32_t FD_IsNIL(FD_Handle h);
int32_t FD_IsBoolean(FD_Handle h);
int32_t FD_IsTrue(FD_Handle h);
int32_t FD_IsMagicPointer(FD_Handle h);
int32_t FD_IsArray(FD_Handle h);
int32_t FD_IsFrame(FD_Handle h);
int32_t FD_IsBinary(FD_Handle h);
int32_t FD_IsString(FD_Handle h);
int32_t FD_IsSymbol(FD_Handle h);
int32_t FD_IsReal(FD_Handle h);
int32_t FD_IsLargeBinary(FD_Handle h);
int32_t FD_IsSubClass(FD_Handle h, const char* className);

int32_t FD_GetInt(FD_Handle h);
uint8_t FD_GetChar(FD_Handle h);
double FD_GetReal(FD_Handle h);
DIL_Error FD_GetString(FD_Handle h, char* buffer, int32_t size);
const char* FD_GetSymbol(FD_Handle h);
int32_t FD_GetLength(FD_Handle h);
FD_Handle FD_GetClass(FD_Handle h);
DIL_Error FD_SetClass(FD_Handle h, FD_Handle classSymbol);
void* FD_GetBinaryData(FD_Handle h);

FD_Handle FD_GetArraySlot(FD_Handle array, int32_t index);
FD_Handle FD_SetArraySlot(FD_Handle array, int32_t index, FD_Handle item);
DIL_Error FD_AppendArraySlot(FD_Handle array, FD_Handle item);
DIL_Error FD_InsertArraySlot(FD_Handle array, int32_t index, FD_Handle item);
FD_Handle FD_RemoveArraySlot(FD_Handle array, int32_t index);

FD_Handle FD_GetFrameSlot(FD_Handle frame, const char* name);
FD_Handle FD_SetFrameSlot(FD_Handle frame, const char* name, FD_Handle item);
FD_Handle FD_RemoveFrameSlot(FD_Handle frame, const char* name);
int32_t FD_FrameHasSlot(FD_Handle frame, const char* name);
FD_Handle FD_GetIndFrameSlot(FD_Handle frame, int32_t index);
FD_Handle FD_GetIndFrameSlotName(FD_Handle frame, int32_t index);

DIL_Error FD_Dispose(FD_Handle h);
DIL_Error FD_DeepDispose(FD_Handle h);
DIL_Error FD_PrintObject(FD_Handle h, const char* lineEnd, FD_PrintProc proc, void* context);
DIL_Error FD_Flatten(FD_Handle h, FD_WriteProc proc, void* context);
FD_Handle FD_Unflatten(FD_ReadProc proc, void* context);

/* ---- protocol ---- */
DIL_Error PD_Startup(void);
DIL_Error PD_Shutdown(void);
DIL_Error PD_CreateSession(PD_Handle* session, PD_ReadProc read, PD_AvailProc avail, PD_WriteProc write,
                           void* context, const void* options);
DIL_Error PD_Dispose(PD_Handle session);
DIL_Error PD_Idle(PD_Handle session);
/* The device's code after DIL_DEVICE_ERROR; for session 0, the code with
   which the device refused the last PD_CreateSession. */
int32_t PD_GetNewtonError(PD_Handle session);
DIL_Error PD_GetNewtonName(PD_Handle session, FD_Handle* name);
DIL_Error PD_GetNewtonData(PD_Handle session, FD_Handle* data);
const void* PD_GetNewtonInfo(PD_Handle session);
DIL_Error PD_SetStatusText(PD_Handle session, const char* text);
DIL_Error PD_CallGlobalFunction(PD_Handle session, const char* name, FD_Handle args, FD_Handle* result);
DIL_Error PD_CallRootMethod(PD_Handle session, const char* name, FD_Handle args, FD_Handle* result);
DIL_Error PD_LoadPackage(PD_Handle session, int32_t length, int32_t chunkSize, FD_ReadProc read, void* context);
DIL_Error PD_LoadExtension(PD_Handle session, int32_t id, FD_Handle extension);
DIL_Error PD_CallExtension(PD_Handle session, int32_t id, FD_Handle args, FD_Handle* result);
DIL_Error PD_RemoveExtension(PD_Handle session, int32_t id);
/* Stores, soups and entries; soup and entry calls work on the current store
   and soup (PD_SetCurrentStore, PD_SetCurrentSoup). */
DIL_Error PD_GetAllStores(PD_Handle session, FD_Handle* stores);
DIL_Error PD_GetDefaultStore(PD_Handle session, FD_Handle* store);
DIL_Error PD_SetCurrentStore(PD_Handle session, FD_Handle store, int32_t storeInfo);
DIL_Error PD_GetAllSoups(PD_Handle session, FD_Handle* soups);
DIL_Error PD_GetSoupIndexes(PD_Handle session, FD_Handle* indexes);
DIL_Error PD_SetCurrentSoup(PD_Handle session, FD_Handle soupName);
DIL_Error PD_CreateSoup(PD_Handle session, FD_Handle soupName, FD_Handle indexes);
DIL_Error PD_DeleteSoup(PD_Handle session);
DIL_Error PD_EmptySoup(PD_Handle session);
DIL_Error PD_GetSoupInfo(PD_Handle session, FD_Handle* info);
DIL_Error PD_SetSoupInfo(PD_Handle session, FD_Handle info);
DIL_Error PD_GetEntryIDs(PD_Handle session, FD_Handle* ids);
DIL_Error PD_GetEntry(PD_Handle session, FD_Handle* entry, int32_t id);
DIL_Error PD_AddEntry(PD_Handle session, FD_Handle entry, int32_t* id);
DIL_Error PD_ChangeEntry(PD_Handle session, FD_Handle entry);
DIL_Error PD_DeleteEntry(PD_Handle session, FD_Handle entry);
DIL_Error PD_DeleteEntryID(PD_Handle session, FD_Handle id);
DIL_Error PD_DeleteEntryIDList(PD_Handle session, FD_Handle ids);
DIL_Error PD_DeleteEntryList(PD_Handle session, FD_Handle entries);
/* Queries and their cursors. A move past either end answers nil. */
DIL_Error PD_Query(PD_Handle session, PD_Cursor* cursor, FD_Handle soupName, FD_Handle querySpec);
DIL_Error PD_CountEntries(PD_Cursor cursor, int32_t* count);
DIL_Error PD_GotoKey(PD_Cursor cursor, FD_Handle* entry, FD_Handle key);
DIL_Error PD_Move(PD_Cursor cursor, FD_Handle* entry, int32_t offset);
DIL_Error PD_Entry(PD_Cursor cursor, FD_Handle* entry);
DIL_Error PD_Next(PD_Cursor cursor, FD_Handle* entry);
DIL_Error PD_Prev(PD_Cursor cursor, FD_Handle* entry);
DIL_Error PD_Reset(PD_Cursor cursor, FD_Handle* entry);
DIL_Error PD_ResetToEnd(PD_Cursor cursor, FD_Handle* entry);
DIL_Error PD_DisposeCursor(PD_Cursor cursor);

/* ---- communications ---- */
DIL_Error CD_Startup(void);
DIL_Error CD_Shutdown(void);
DIL_Error CD_CheckADSP(void);
DIL_Error CD_CheckMNPSerial(void);
DIL_Error CD_CheckTCP(void);
DIL_Error CD_CheckCTB(const char* toolName);
DIL_Error CD_CreateADSP(CD_Handle* endpoint, const char* name, const char* type);
DIL_Error CD_CreateMNPSerial(CD_Handle* endpoint, int32_t port, int32_t baud);
DIL_Error CD_CreateTCP(CD_Handle* endpoint, int32_t port);
DIL_Error CD_CreateCTB(CD_Handle* endpoint, const char* toolName, const char* config);
DIL_Error CD_StartListening(CD_Handle endpoint);
int32_t CD_GetState(CD_Handle endpoint);
DIL_Error CD_Accept(CD_Handle endpoint);
DIL_Error CD_Read(CD_Handle endpoint, void* buffer, int32_t count);
DIL_Error CD_Write(CD_Handle endpoint, const void* buffer, int32_t count);
DIL_Error CD_BytesAvailable(CD_Handle endpoint, int32_t* count);
DIL_Error CD_FlushOutput(CD_Handle endpoint);
DIL_Error CD_SetTimeout(CD_Handle endpoint, int32_t seconds);
DIL_Error CD_Idle(CD_Handle endpoint);
DIL_Error CD_Disconnect(CD_Handle endpoint);
DIL_Error CD_Dispose(CD_Handle endpoint);

#ifdef __cplusplus
}
#endif

#endif
