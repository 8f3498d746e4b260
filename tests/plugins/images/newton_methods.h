/* The newtonlink methods the newton test images link by name, and the
   object and text helpers both images use. */
#ifndef NEWTON_METHODS_H
#define NEWTON_METHODS_H

#include "plugins_app.h"

/* Sleep is the Win32 call that pauses the calling thread for ms milliseconds. It is declared here
   with the stdcall convention instead of coming from a system header, and the TCP check uses it to
   space out its listen loop. */
void __attribute__((stdcall)) Sleep(unsigned ms);

/* The checks read Startup, ObjCount and AllocatedMemory as plain numbers. The object count taken
   right after Startup is the baseline that every later records line subtracts from. */
int32_t NewtonDILStartup(void);
void NewtonDILShutdown(void);
/* The checks set the first flag to 1 only around making one object, and then call this again with
   all three set to 0 so later objects are made untraced. */
void NewtonDILDebug(uint8_t objCreation, uint8_t leaksDetailed, uint8_t tracePipeIO);
int32_t NewtonDILAllocatedMemory(void);
int32_t NewtonDILObjCount(void);
void NewtonDILDumpObjects(void);
uint8_t NewtonDILHasADSP(void);
uint8_t NewtonDILHasSerial(void);
uint8_t NewtonDILHasTCP(void);
uint8_t NewtonDILHasCTB(StringHandle tool);
/* Each Open takes the pipe object first and returns a one-byte flag. The checks open through the
   CTB form, with the tool text "sim" and a config text, or through TCP with a port number. */
uint8_t Pipe_OpenADSP(ObjectHandle p, StringHandle name, StringHandle type);
uint8_t Pipe_OpenTCP(ObjectHandle p, int32_t port);
uint8_t Pipe_OpenSerial(ObjectHandle p, int32_t port, int32_t baud);
uint8_t Pipe_OpenCTB(ObjectHandle p, StringHandle tool, StringHandle config);
uint8_t Pipe_OpenCustom(ObjectHandle p);
uint8_t Pipe_Listen(ObjectHandle p);
/* Listen and ConnectionRequest are called after an Open and before NewSession. The TCP check keeps
   calling Listen while it answers nonzero, and only then asks for the request. */
uint8_t Pipe_ConnectionRequest(ObjectHandle p);
ObjectHandle Pipe_NewSession(ObjectHandle p, ObjectHandle handler);
void Pipe_SetTimeout(ObjectHandle p, int32_t seconds);
int32_t Pipe_BytesAvailable(ObjectHandle p);
void Pipe_ReadBytes(ObjectHandle p, ObjectHandle data, int32_t n);
void Pipe_WriteBytes(ObjectHandle p, ObjectHandle data, int32_t n);
void Pipe_FlushOutput(ObjectHandle p);
void Pipe_Close(ObjectHandle p);
/* The getters from here on take a trailing param. The checks always fill it with one fixed number
   per getter: 12 for Session_Error, 24 for Object_Type, 28 for Object_Length. These declarations
   do not say what the number selects. */
int32_t Pipe_Error(ObjectHandle p, int32_t param);
uint8_t Pipe_IsOpen(ObjectHandle p, int32_t param);
int32_t Pipe_ConnectionType(ObjectHandle p, int32_t param);
StringHandle Pipe_ConnectionName(ObjectHandle p, int32_t param);
int32_t Pipe_Handle(ObjectHandle p, int32_t param);
/* A trailing digit separates forms of one method by how many arguments follow the object. Connect2
   takes a pipe and a handler and Connect1 only the pipe; NewSession1/0, NewArray0/1/2,
   MakeArray0/1/2 and SetCurrentStore1/2 follow the same count. */
uint8_t Session_Connect(ObjectHandle s, ObjectHandle pipe, ObjectHandle handler);
uint8_t Session_Connect2(ObjectHandle s, ObjectHandle pipe, ObjectHandle handler);
uint8_t Session_Connect1(ObjectHandle s, ObjectHandle pipe);
ObjectHandle Pipe_NewSession1(ObjectHandle p, ObjectHandle handler);
ObjectHandle Pipe_NewSession0(ObjectHandle p);
void Session_Disconnect(ObjectHandle s);
int32_t Session_Idle(ObjectHandle s);
ObjectHandle Session_GetNewtonName(ObjectHandle s);
ObjectHandle Session_GetNewtonData(ObjectHandle s);
ObjectHandle Session_GetNewtonInfo(ObjectHandle s);
void Session_SetStatusText(ObjectHandle s, StringHandle text);
ObjectHandle Session_CallGlobalFunction(ObjectHandle s, StringHandle name, ObjectHandle args);
ObjectHandle Session_CallRootMethod(ObjectHandle s, StringHandle name, ObjectHandle args);
uint8_t Session_LoadPackage(ObjectHandle s, int32_t length, int32_t chunk, ObjectHandle reader);
uint8_t Session_LoadExtension(ObjectHandle s, int32_t id, ObjectHandle ext);
ObjectHandle Session_CallExtension(ObjectHandle s, int32_t id, ObjectHandle args);
void Session_RemoveExtension(ObjectHandle s, int32_t id);
/* Session makers return a new object handle that the caller lets go of with Release. The text
   passed in stays the caller's, which is why the checks release their temporary text right after
   each such call. */
ObjectHandle Session_NewInt(ObjectHandle s, int32_t v);
ObjectHandle Session_NewString(ObjectHandle s, StringHandle t);
ObjectHandle Session_NewFrame(ObjectHandle s);
ObjectHandle Session_NewArray(ObjectHandle s);
int32_t Session_Error(ObjectHandle s, int32_t param);
ObjectHandle Session_Pipe(ObjectHandle s, int32_t param);
ObjectHandle Session_ErrorHandler(ObjectHandle s, int32_t param);
/* The checks release the text AsString returns, either directly or through Same. A null result
   stands for no text, as with an empty object or one of the wrong kind. */
StringHandle Object_AsString(ObjectHandle o);
int32_t Object_AsInteger(ObjectHandle o);
ObjectHandle Object_Slot(ObjectHandle o, int32_t i);
void Object_AppendArraySlot(ObjectHandle o, ObjectHandle item);
void Object_SetFrameSlot(ObjectHandle o, StringHandle name, ObjectHandle item);
int32_t Object_Type(ObjectHandle o, int32_t param);
int32_t Object_Length(ObjectHandle o, int32_t param);
int32_t Info_ScreenHeight(ObjectHandle o, int32_t param);
int32_t Info_ScreenWidth(ObjectHandle o, int32_t param);
int32_t Info_TargetProtocol(ObjectHandle o, int32_t param);
ObjectHandle Session_NewObject(ObjectHandle s);
ObjectHandle Session_NewRef(ObjectHandle s, int32_t ref);
ObjectHandle Session_NewChar(ObjectHandle s, StringHandle c);
ObjectHandle Session_NewSymbol(ObjectHandle s, StringHandle t);
ObjectHandle Session_NewDouble(ObjectHandle s, double v);
ObjectHandle Session_NewTrue(ObjectHandle s);
ObjectHandle Session_NewBoolean(ObjectHandle s, uint8_t v);
ObjectHandle Session_NewNIL(ObjectHandle s);
ObjectHandle Session_NewArray0(ObjectHandle s);
ObjectHandle Session_NewArray1(ObjectHandle s, int32_t size);
ObjectHandle Session_NewArray2(ObjectHandle s, int32_t size, StringHandle cls);
ObjectHandle Session_Unflatten(ObjectHandle s, ObjectHandle reader);
ObjectHandle Session_GetStores(ObjectHandle s);
ObjectHandle Session_GetSoups(ObjectHandle s);
ObjectHandle Session_GetSoupIndexes(ObjectHandle s);
uint8_t Session_SetCurrentStore1(ObjectHandle s, ObjectHandle store);
uint8_t Session_SetCurrentStore2(ObjectHandle s, ObjectHandle store, int32_t info);
uint8_t Session_SetCurrentSoup(ObjectHandle s, ObjectHandle name);
ObjectHandle Session_GetEntryIDs(ObjectHandle s);
ObjectHandle Session_GetEntry(ObjectHandle s, int32_t id);
ObjectHandle Session_QuerySoup(ObjectHandle s, ObjectHandle name, ObjectHandle spec);
/* AddEntry writes the new entry's id through id. The checks prefill that variable with -7, so a
   call that never writes it shows up in the output. */
uint8_t Session_AddEntry(ObjectHandle s, ObjectHandle item, int32_t* id);
uint8_t Session_ChangeEntry(ObjectHandle s, ObjectHandle item);
uint8_t Session_DeleteEntry(ObjectHandle s, ObjectHandle item);
uint8_t Session_DeleteEntryID(ObjectHandle s, ObjectHandle id);
uint8_t Session_DeleteEntryIDList(ObjectHandle s, ObjectHandle ids);
uint8_t Session_DeleteEntryList(ObjectHandle s, ObjectHandle items);
ObjectHandle Session_GetSoupInfo(ObjectHandle s);
uint8_t Session_SetSoupInfo(ObjectHandle s, ObjectHandle info);
uint8_t Session_CreateSoup(ObjectHandle s, ObjectHandle name, ObjectHandle indexes);
uint8_t Session_DeleteSoup(ObjectHandle s);
uint8_t Session_EmptySoup(ObjectHandle s);
ObjectHandle Session_GetDefaultStore(ObjectHandle s);
/* Construct ties an object made through New("NewtonDILObject") to a session. After Dispose the
   checks keep using the same handle, giving it a value again with MakeInt. */
void Object_Construct(ObjectHandle o, ObjectHandle session);
void Object_Dispose(ObjectHandle o);
/* PrintToMem writes into the given memory block and returns a length. The checks compare that
   length between a 256-byte block and a 4-byte block, and also pass a null block. */
int32_t Object_PrintToMem(ObjectHandle o, ObjectHandle block);
void Object_Print(ObjectHandle o, ObjectHandle handler);
ObjectHandle Object_SlotNamed(ObjectHandle o, StringHandle name);
StringHandle Object_SlotNameAsStr(ObjectHandle o, int32_t i);
ObjectHandle Object_SlotName(ObjectHandle o, int32_t i);
uint8_t Object_IsFrame(ObjectHandle o);
uint8_t Object_IsArray(ObjectHandle o);
uint8_t Object_IsInt(ObjectHandle o);
uint8_t Object_IsNIL(ObjectHandle o);
uint8_t Object_IsTrue(ObjectHandle o);
uint8_t Object_IsString(ObjectHandle o);
uint8_t Object_IsSymbol(ObjectHandle o);
uint8_t Object_IsChar(ObjectHandle o);
uint8_t Object_IsMagicPointer(ObjectHandle o);
uint8_t Object_IsReal(ObjectHandle o);
uint8_t Object_IsLBO(ObjectHandle o);
double Object_AsDouble(ObjectHandle o);
void Object_MakeInt(ObjectHandle o, int32_t v);
void Object_MakeString(ObjectHandle o, StringHandle t);
void Object_MakeArray2(ObjectHandle o, int32_t size, StringHandle cls);
void Object_MakeArray1(ObjectHandle o, int32_t size);
void Object_MakeArray0(ObjectHandle o);
uint8_t Object_Flatten(ObjectHandle o, ObjectHandle writer);
void Object_InsertArraySlot(ObjectHandle o, int32_t i, ObjectHandle item);
void Object_SetArraySlot(ObjectHandle o, int32_t i, ObjectHandle item);
void Object_RemoveArraySlot(ObjectHandle o, int32_t i);
void Object_RemoveFrameSlot(ObjectHandle o, StringHandle name);
uint8_t Object_HasFrameSlot(ObjectHandle o, StringHandle name);
uint8_t Object_ContainedIn(ObjectHandle o, ObjectHandle item);
uint8_t Object_Contains(ObjectHandle o, ObjectHandle item);
uint8_t Object_IsSubClassOf(ObjectHandle o, StringHandle name);
ObjectHandle Object_Class(ObjectHandle o);
void Object_SetClass(ObjectHandle o, ObjectHandle symbol);
int32_t Object_ID(ObjectHandle o, int32_t param);
uint8_t Object_IsPointerObject(ObjectHandle o, int32_t param);
uint8_t Object_IsBinaryObject(ObjectHandle o, int32_t param);
ObjectHandle Object_Session(ObjectHandle o, int32_t param);
void Cursor_Close(ObjectHandle c);
int32_t Cursor_EntryCount(ObjectHandle c);
ObjectHandle Cursor_GotoKey(ObjectHandle c, ObjectHandle key);
ObjectHandle Cursor_Move(ObjectHandle c, int32_t offset);
ObjectHandle Cursor_CurrentEntry(ObjectHandle c);
ObjectHandle Cursor_NextEntry(ObjectHandle c);
ObjectHandle Cursor_PrevEntry(ObjectHandle c);
ObjectHandle Cursor_Reset(ObjectHandle c);
ObjectHandle Cursor_ResetToEnd(ObjectHandle c);

/* New wraps PluginNewInstance: the class name becomes a temporary text, the instance is created
   from it, and the text is unlocked at once. Only the returned object is left for the caller to
   Release. */
static inline ObjectHandle New(const char* className) {
    StringHandle name = Make(className);
    ObjectHandle o = PluginNewInstance(name);
    RuntimeUnlockString(name);
    return o;
}
/* Release and ReleaseText do nothing on a null handle. This lets the checks let go of results from
   calls that may have failed without testing them first. */
static inline void Release(ObjectHandle o) {
    if (o) RuntimeUnlockObject(o);
}
static inline void ReleaseText(StringHandle s) {
    if (s) RuntimeUnlockString(s);
}
/* TextLine takes ownership of s: once StringLine has written the named line, the text is released.
   Callers therefore pass a fresh result, such as Object_SlotNameAsStr, straight in. */
static inline void TextLine(const char* name, StringHandle s) {
    StringLine(name, s);
    ReleaseText(s);
}

#endif
