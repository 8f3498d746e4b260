// The small classes: NewtonDILErrorHandler (one Error event),
// NewtonDILBinaryIOHandler (Read and Write events), NewtonDILStringOutputHandler
// (one Write event) and NewtonInfo (the device's record, copied); and the
// registration of all eight classes in order.
#include <windows.h>

#include <cstring>

#include "plugins/newtonlink/win32/newtonlink.h"

namespace newtonlink {

// Called at the start of RegisterClasses, before any class is registered.
void FinishSessionMethods();

namespace {

PluginEventRecord g_errorEvents[] = {{"Error(session as NewtonDILSession, info as String, safeToRaiseExc as Boolean)", 0}};
PluginEventRecord g_binaryEvents[] = {
    {"Read(data as MemoryBlock, byteCount as Integer) as Integer", 0},
    {"Write(data as MemoryBlock, byteCount as Integer) as Integer", 0},
};
PluginEventRecord g_outputEvents[] = {{"Write(chunk as String) as Integer", 0}};

// Takes the event declaration stored in the record's identity field and looks up this object's
// instance of that event.
void* EventOf(void* instance, const PluginEventRecord& record) {
    return GetEventInstance(static_cast<ObjectHandle>(instance),
                            reinterpret_cast<const EventDeclaration*>(record.identity));
}

void ConstructErrorHandler(void* instance) {
    auto* d = DataOf<ErrorHandlerData>(static_cast<ObjectHandle>(instance), g_errorHandlerClass);
    // The instance is kept in the object's data so raising the event later needs no lookup. If the
    // lookup fails, only a debug message results, and event stays null.
    d->event = EventOf(instance, g_errorEvents[0]);
    if (!d->event) OutputDebugStringA("Error! could not get event instance for errHdlClassEvents[0]\n");
}
void ConstructBinaryIO(void* instance) {
    auto* d = DataOf<BinaryIOData>(static_cast<ObjectHandle>(instance), g_binaryIOClass);
    // Indexes 0 and 1 follow the order of g_binaryEvents: Read, then Write.
    d->readEvent = EventOf(instance, g_binaryEvents[0]);
    d->writeEvent = EventOf(instance, g_binaryEvents[1]);
}
void ConstructStringOutput(void* instance) {
    auto* d = DataOf<StringOutputData>(static_cast<ObjectHandle>(instance), g_stringOutputClass);
    d->writeEvent = EventOf(instance, g_outputEvents[0]);
}
// A NewtonInfo made with New holds zeros.
void ConstructInfo(void* instance) {
    // Clears the whole InfoData block, so every property below reads 0.
    std::memset(DataOf<InfoData>(static_cast<ObjectHandle>(instance), g_infoClass), 0, sizeof(InfoData));
}

void* const kSupplied = reinterpret_cast<void*>(intptr_t(-1));
#define INFO_FIELD(name, offset) {nullptr, name, "Integer", 0, kSupplied, nullptr, offset, {0}}
// Each entry is an Integer at a byte offset that steps by 4, from 0 to 68. The count of 18 given
// in g_infoClass must match the number of entries here.
PluginPropertyRecord g_infoProperties[] = {
    INFO_FIELD("NewtonID", 0),         INFO_FIELD("Manufacturer", 4),       INFO_FIELD("MachineType", 8),
    INFO_FIELD("ROMVersion", 12),      INFO_FIELD("ROMStage", 16),          INFO_FIELD("RAMSize", 20),
    INFO_FIELD("ScreenHeight", 24),    INFO_FIELD("ScreenWidth", 28),       INFO_FIELD("PatchVersion", 32),
    INFO_FIELD("NOSVersion", 36),      INFO_FIELD("InternalStoreSig", 40),  INFO_FIELD("ScreenResolutionV", 44),
    INFO_FIELD("ScreenResolutionH", 48), INFO_FIELD("ScreenDepth", 52),     INFO_FIELD("SystemFlags", 56),
    INFO_FIELD("SerialNumber0", 60),   INFO_FIELD("SerialNumber1", 64),     INFO_FIELD("TargetProtocol", 68),
};
#undef INFO_FIELD

}  // namespace

// Each handler class gives its event array and a count that matches that array's length: 1, 2 and
// 1.
PluginClassDefinition g_stringOutputClass = {5, "NewtonDILStringOutputHandler", nullptr, sizeof(StringOutputData), 0,
                                             ConstructStringOutput, nullptr, nullptr, 0, nullptr, 0, g_outputEvents,
                                             1, nullptr, 0, nullptr, {0, 0}};
PluginClassDefinition g_binaryIOClass = {5, "NewtonDILBinaryIOHandler", nullptr, sizeof(BinaryIOData), 0,
                                         ConstructBinaryIO, nullptr, nullptr, 0, nullptr, 0, g_binaryEvents, 2,
                                         nullptr, 0, nullptr, {0, 0}};
PluginClassDefinition g_errorHandlerClass = {5, "NewtonDILErrorHandler", nullptr, sizeof(ErrorHandlerData), 0,
                                             ConstructErrorHandler, nullptr, nullptr, 0, nullptr, 0, g_errorEvents, 1,
                                             nullptr, 0, nullptr, {0, 0}};
// This class has properties and no events, the reverse of the three handler classes.
PluginClassDefinition g_infoClass = {5, "NewtonInfo", nullptr, sizeof(InfoData), 0, ConstructInfo, nullptr,
                                     g_infoProperties, 18, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, {0, 0}};
void RegisterClasses() {
    FinishSessionMethods();
    // The classes are registered in the fixed order of this array: the three handler classes and
    // NewtonInfo come before the object, cursor, session and pipe classes.
    PluginClassDefinition* classes[] = {&g_stringOutputClass, &g_binaryIOClass, &g_errorHandlerClass, &g_infoClass,
                                        &g_objectClass,       &g_cursorClass,   &g_sessionClass,      &g_pipeClass};
    for (PluginClassDefinition* c : classes) PluginRegisterClass(c);
}

}  // namespace newtonlink
