// The registration records that plug-ins hand the runtime: static data of
// the plug-in, read in place (strings NUL-terminated, routines cdecl). The
// layouts are fixed on i686, where plug-ins are built; the host tree uses the
// same structs with its own pointer width for the platform-free tests.
//
// Current layouts (interface versions 3 to 5):
//   class definition 72 bytes, property 40, method 12, event 8,
//   event-handler binding 8, interface definition 16, control definition 84.
// Version-1 layouts: property 20 bytes {group, name, type, flags, parameter},
//   method 8 {export index, declaration}, exports-table entry 12 (the routine
//   is the second word), control definition 56 (the current one without the
//   default size, the handler bindings and the interface names).
// Written in C as well as C++: the plug-in SDK's header carries this text.
#ifndef VX_PLUGIN_RECORDS_H
#define VX_PLUGIN_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VX_RECORD_ASSERT(condition, text) static_assert(condition, text)
extern "C" {
#else
#define VX_RECORD_ASSERT(condition, text) _Static_assert(condition, text)
#endif

// A getter or setter word with all bits set asks for a supplied accessor.
#define VX_PLUGIN_SUPPLIED_ACCESSOR ((void*)(intptr_t)-1)

typedef struct PluginPropertyRecord {
    const char* group;  // not read at run time
    const char* name;
    const char* type;  // "Color", "Integer", "Boolean", "Single", "Double", "String" or a class name
    uint32_t flags;    // 0x1 controls: supplied setter redraws; 0x2: first flag bit of the property
    void* getter;      // getter(instance, parameter) -> value; -1: supplied
    void* setter;      // setter(instance, parameter, value); -1: supplied
    int32_t parameter;
    uint32_t unused[3];
} PluginPropertyRecord;

typedef struct PluginMethodRecord {
    void* routine;
    void* secondRoutine;  // the assignment routine, or null
    const char* declaration;
} PluginMethodRecord;

typedef struct PluginEventRecord {
    const char* declaration;
    uintptr_t identity;  // written by the runtime at registration
} PluginEventRecord;

typedef struct PluginEventHandlerBinding {
    const char* eventName;
    void* routine;
} PluginEventHandlerBinding;

typedef struct PluginClassDefinition {
    int32_t version;
    const char* name;
    const char* superclassName;  // null or "" for none
    int32_t dataSize;
    int32_t dataOffset;  // written by the runtime when it builds the class
    void (*constructor)(void* instance);
    void (*destructor)(void* instance);
    PluginPropertyRecord* properties;
    int32_t propertyCount;
    PluginMethodRecord* methods;
    int32_t methodCount;
    PluginEventRecord* events;
    int32_t eventCount;
    PluginEventHandlerBinding* handlers;
    int32_t handlerCount;
    const char* interfaces;  // names separated by ",", or null
    uint32_t unused[2];
} PluginClassDefinition;

typedef struct PluginInterfaceDefinition {
    int32_t version;
    const char* name;
    PluginMethodRecord* methods;
    int32_t methodCount;
} PluginInterfaceDefinition;

// Behaviour table entries (each routine takes the instance first).
typedef enum PluginBehaviourEntry {
    kBehaviourOpen = 0,
    kBehaviourClose = 1,
    kBehaviourPaint = 2,
    kBehaviourMouseDown = 3,
    kBehaviourMouseDrag = 4,
    kBehaviourMouseUp = 5,
    kBehaviourGotFocus = 6,
    kBehaviourLostFocus = 7,
    kBehaviourKeyDown = 8,
    kBehaviourPaneOpen = 9,
    kBehaviourPaneClose = 10,
    kBehaviourIdle = 11,
    kBehaviourRequest = 13,
    kBehaviourMouseEnter = 16,
    kBehaviourMouseExit = 17,
    kBehaviourMouseMove = 18,
    kBehaviourEntryCount = 19
} PluginBehaviourEntry;

// Control flags. kControlWholeRect: the pane covers the whole rectangle for
// the pointer without asking the request entry (kBehaviourRequest), which
// otherwise answers whether the control takes the pointer at that moment
// (false: it passes to what lies beneath). kControlMarkOverlap: a press the
// control takes the point of notes whether another pane of its window
// takes that point too; when the press entry declines the press, it goes on
// to that pane.
enum {
    kControlTakesFocus = 0x1,
    kControlMarkOverlap = 0x2,
    kControlNoPane = 0x4,
    kControlWholeRect = 0x8,
    kControlOwnCursor = 0x20
};

typedef struct PluginControlDefinition {
    int32_t version;
    const char* name;
    int32_t dataSize;  // the data starts at offset 96
    uint32_t flags;
    int32_t pictureIds[2];  // not used at run time
    int32_t defaultWidth;
    int32_t defaultHeight;
    PluginPropertyRecord* properties;
    int32_t propertyCount;
    PluginMethodRecord* methods;
    int32_t methodCount;
    PluginEventRecord* events;
    int32_t eventCount;
    void** behaviour;                     // kBehaviourEntryCount routines, null: not handled
    int32_t dataOffset;                   // written by the runtime (96)
    PluginEventHandlerBinding* handlers;  // record versions above 3
    int32_t handlerCount;
    const char* interfaces;  // record versions above 3
    uint32_t unused[2];
} PluginControlDefinition;

/* Version 1. */
// A control's rectangle in its window's client coordinates, as
// GetControlBounds fills it.
typedef struct PluginControlBounds {
    int32_t top, left, bottom, right;
} PluginControlBounds;

typedef struct PluginPropertyRecordV1 {
    const char* group;
    const char* name;
    const char* type;
    uint32_t flags;
    int32_t parameter;
} PluginPropertyRecordV1;

typedef struct PluginMethodRecordV1 {
    int32_t exportIndex;
    const char* declaration;
} PluginMethodRecordV1;

typedef struct PluginExportEntry {
    uint32_t word0;
    void* routine;
    uint32_t word2;
} PluginExportEntry;

typedef struct PluginControlDefinitionV1 {
    int32_t version;
    const char* name;
    int32_t dataSize;
    uint32_t flags;
    int32_t pictureIds[2];
    PluginPropertyRecordV1* properties;
    int32_t propertyCount;
    PluginMethodRecordV1* methods;
    int32_t methodCount;
    PluginEventRecord* events;
    int32_t eventCount;
    void** behaviour;
    int32_t dataOffset;
} PluginControlDefinitionV1;

#ifdef __cplusplus
}
#endif

#if defined(__i386__)
VX_RECORD_ASSERT(sizeof(PluginPropertyRecord) == 40, "property record layout");
VX_RECORD_ASSERT(offsetof(PluginPropertyRecord, flags) == 12 && offsetof(PluginPropertyRecord, parameter) == 24,
                 "property record layout");
VX_RECORD_ASSERT(sizeof(PluginMethodRecord) == 12 && offsetof(PluginMethodRecord, declaration) == 8,
                 "method record layout");
VX_RECORD_ASSERT(sizeof(PluginEventRecord) == 8 && offsetof(PluginEventRecord, identity) == 4, "event record layout");
VX_RECORD_ASSERT(sizeof(PluginEventHandlerBinding) == 8, "event-handler binding layout");
VX_RECORD_ASSERT(sizeof(PluginClassDefinition) == 72, "class definition layout");
VX_RECORD_ASSERT(offsetof(PluginClassDefinition, dataSize) == 12 && offsetof(PluginClassDefinition, dataOffset) == 16,
                 "class definition layout");
VX_RECORD_ASSERT(offsetof(PluginClassDefinition, properties) == 28 && offsetof(PluginClassDefinition, methods) == 36,
                 "class definition layout");
VX_RECORD_ASSERT(offsetof(PluginClassDefinition, events) == 44 && offsetof(PluginClassDefinition, handlers) == 52,
                 "class definition layout");
VX_RECORD_ASSERT(offsetof(PluginClassDefinition, interfaces) == 60, "class definition layout");
VX_RECORD_ASSERT(sizeof(PluginInterfaceDefinition) == 16, "interface definition layout");
VX_RECORD_ASSERT(sizeof(PluginControlDefinition) == 84, "control definition layout");
VX_RECORD_ASSERT(offsetof(PluginControlDefinition, defaultWidth) == 24 &&
                     offsetof(PluginControlDefinition, properties) == 32,
                 "control definition layout");
VX_RECORD_ASSERT(offsetof(PluginControlDefinition, events) == 48 && offsetof(PluginControlDefinition, behaviour) == 56,
                 "control definition layout");
VX_RECORD_ASSERT(offsetof(PluginControlDefinition, dataOffset) == 60 &&
                     offsetof(PluginControlDefinition, handlers) == 64,
                 "control definition layout");
VX_RECORD_ASSERT(offsetof(PluginControlDefinition, interfaces) == 72, "control definition layout");
VX_RECORD_ASSERT(sizeof(PluginControlBounds) == 16 && offsetof(PluginControlBounds, right) == 12,
                 "control bounds layout");
VX_RECORD_ASSERT(sizeof(PluginPropertyRecordV1) == 20 && offsetof(PluginPropertyRecordV1, parameter) == 16,
                 "version-1 property layout");
VX_RECORD_ASSERT(sizeof(PluginMethodRecordV1) == 8, "version-1 method layout");
VX_RECORD_ASSERT(sizeof(PluginExportEntry) == 12 && offsetof(PluginExportEntry, routine) == 4,
                 "version-1 exports layout");
VX_RECORD_ASSERT(sizeof(PluginControlDefinitionV1) == 56 && offsetof(PluginControlDefinitionV1, properties) == 24 &&
                     offsetof(PluginControlDefinitionV1, behaviour) == 48 &&
                     offsetof(PluginControlDefinitionV1, dataOffset) == 52,
                 "version-1 control layout");
#endif

#endif
