// Objects and classes. Every language object starts with a fixed header
// pointing at its class object; objects are reference-counted and linked in
// the live-object list (newest first) from creation to destruction.
// Class objects describe classes from three sources: the runtime's built-in
// classes (static definitions registered at start-up in the class registry),
// classes that plug-ins register, and the image's classes (built by
// RuntimeInit into the class table). Class objects are never freed.
//
// Object header (16 bytes on i686), then the instance fields:
//   offset 0   refCount   signed 32   1 at creation
//   offset 4   cls        pointer     the object's class object
//   offset 8   prevLive   pointer     newer neighbour, null for the newest
//   offset 12  nextLive   pointer     older neighbour
// Words after the class word are zero at creation. Instance size includes
// the header and is 24 unless a class sets it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/text/string.h"

extern "C" {

struct ClassObject;

struct ObjectHeader {
    int32_t refCount;
    ClassObject* cls;
    ObjectHeader* prevLive;
    ObjectHeader* nextLive;
};
typedef ObjectHeader* ObjectHandle;

typedef void (*ObjectLifecycleRoutine)(ObjectHandle object, ClassObject* cls);

// The type a property's text value converts to, and how its accessors pass it.
enum PropertyType : int32_t {
    kPropertyInteger = 0,
    kPropertyBoolean = 1,
    kPropertyColor = 2,
    kPropertySingle = 3,
    kPropertyDouble = 4,
    kPropertyString = 5,
    kPropertyObject = 6,  // objectClassName names the class
};

// Built-in and plug-in properties: getter(instance, parameter) -> value,
// setter(instance, parameter, value).
struct PropertyRecord {
    PropertyRecord* next;
    const char* name;
    int32_t type;  // PropertyType
    const char* objectClassName;
    uint32_t flags;
    void* getter;
    void* setter;
    int32_t parameter;
};

constexpr uint32_t kMethodIsInterfaceMethod = 1;

struct MethodRecord {
    MethodRecord* next;
    StringHandle name;
    void* routine;
    void* secondRoutine;
    uint32_t flags;
    int32_t slot;  // interface method number, 0 when not an interface method
};

// The identity of an event is the address of its declaration record.
struct EventDeclaration {
    EventDeclaration* next;
    const char* name;
    const char* parameters;
};

struct EventHandlerRecord {
    EventHandlerRecord* next;
    StringHandle name;
    int32_t key;
    void* routine;
};

struct MenuHandlerRecord {
    MenuHandlerRecord* next;
    StringHandle menuItemName;
    void* routine;
};

struct InterfaceRecord {
    InterfaceRecord* next;
    ClassObject* interfaceClass;
    void** methodTable;
    int32_t methodCount;
};

constexpr uint32_t kClassMarker = 3;
constexpr int32_t kDefaultInstanceSize = 24;

struct ClassObject {
    uint32_t marker;  // always kClassMarker
    ClassObject* superclass;
    void** methodTable;  // slot 0 unused
    uint32_t methodTableStamp;
    uint32_t methodTableSize;
    StringHandle name;           // null for anonymous subclasses
    StringHandle alternateName;  // e.g. "java/lang/RuntimeException"
    uint8_t builtIn;
    uint8_t secondFlag;
    uint8_t reserved[2];
    ClassObject* nextClass;  // all classes, newest first
    int32_t instanceSize;
    int32_t index;  // -1 at creation
    PropertyRecord* properties;
    MethodRecord* methods;
    EventDeclaration* events;
    EventHandlerRecord* handlers;
    MenuHandlerRecord* menuHandlers;
    InterfaceRecord* interfaces;
    uint8_t isInterface;
    uint8_t reserved2[3];
    ObjectLifecycleRoutine constructor;
    ObjectLifecycleRoutine destructor;
};

// Entry points (compiled code and plug-ins).
ObjectHandle CreateInstance(ClassObject* cls);
ObjectHandle RuntimeNewObject(int32_t classIndex);
ObjectHandle RuntimeLockObject(ObjectHandle object);
void RuntimeUnlockObject(ObjectHandle object);
uint8_t RuntimeObjectIsa(ObjectHandle object, int32_t classIndex);
void RuntimeCheckCast(ObjectHandle object, int32_t classIndex);
ObjectHandle RuntimeProjectObject(int32_t index);
void* RuntimeFindHookCode(ObjectHandle object, int32_t key);
void* GetEventInstance(ObjectHandle object, const EventDeclaration* declaration);
void* FindVTableCode(ObjectHandle object, int32_t slot);
void* FindInterfaceVTableCode(ObjectHandle object, int32_t slot, int32_t interfaceClassIndex);
ObjectHandle RuntimeDebugInstance(void);
int32_t RuntimeDebugObjectCount(ObjectHandle runtimeObject);
uint32_t RuntimeDebugObjectID(ObjectHandle runtimeObject, int32_t n);
StringHandle RuntimeDebugObjectClass(ObjectHandle runtimeObject, int32_t n);
int32_t RuntimeDebugObjectRefs(ObjectHandle runtimeObject, int32_t n);
int32_t RuntimeDebugMemoryUsed(void);
void debugDumpObjects(StringHandle path);

}  // extern "C"

#if defined(__i386__)
static_assert(sizeof(ObjectHeader) == 16, "object header layout");
static_assert(offsetof(ClassObject, superclass) == 4, "class object layout");
static_assert(offsetof(ClassObject, name) == 20, "class object layout");
static_assert(offsetof(ClassObject, builtIn) == 28, "class object layout");
static_assert(offsetof(ClassObject, nextClass) == 32, "class object layout");
static_assert(offsetof(ClassObject, instanceSize) == 36, "class object layout");
static_assert(offsetof(ClassObject, index) == 40, "class object layout");
static_assert(offsetof(ClassObject, properties) == 44, "class object layout");
static_assert(offsetof(ClassObject, interfaces) == 64, "class object layout");
static_assert(offsetof(ClassObject, isInterface) == 68, "class object layout");
static_assert(offsetof(ClassObject, constructor) == 72, "class object layout");
static_assert(sizeof(ClassObject) == 80, "class object layout");
static_assert(sizeof(MethodRecord) == 24 && offsetof(MethodRecord, slot) == 20, "method record layout");
static_assert(sizeof(EventHandlerRecord) == 16 && offsetof(EventHandlerRecord, key) == 8, "handler layout");
static_assert(sizeof(MenuHandlerRecord) == 12, "menu handler record layout");
static_assert(sizeof(InterfaceRecord) == 16 && offsetof(InterfaceRecord, methodCount) == 12, "interface layout");
#endif

namespace vx {

// Root of the built-in hierarchy: the class "Object". Every object is one.
ClassObject* RootClass();

// A new class object (zeroed record: marker 3, instance size 24, index -1),
// linked at the head of the list of all classes. Never released.
ClassObject* NewClassObject();
// Head of the list of all classes, newest first (ClassObject::nextClass).
ClassObject* FirstClass();
// Releases the image classes made after `mark` (a former FirstClass()) with
// their names and records, and releases the class table. For tests and fuzz
// targets that build many class tables in one process; not used at run time.
void DiscardImageClassesForTesting(ClassObject* mark);

// The class registry has two layers: the built-in classes, and the plug-in
// controls and classes found after them. Names compare with the fold.
//
// A built-in class by name; null when absent.
ClassObject* FindBuiltinClass(const char* name);
ClassObject* FindBuiltinClassBytes(const char* name, int32_t length);
// Registers a built-in class under its name (and alternate name, if any).
void RegisterBuiltinClass(ClassObject* cls);
// Registers a plug-in control or class under its name; a later one of the
// same name takes the name over.
void RegisterPluginClass(ClassObject* cls);
// Takes a refused plug-in class's name out of the plug-in layer, unless the
// name has gone to another class since.
void UnregisterPluginClass(ClassObject* cls);
// Empties the plug-in layer (the class objects stay); for tests that
// register many plug-ins in one process.
void ForgetPluginClassesForTesting();
// A built-in class, else a plug-in one; null when nobody has the class.
ClassObject* FindRuntimeClass(const char* name, int32_t length);

// The class table of the application record (built by BuildClassTable).
// ClassAt gives null for an index outside the table.
ClassObject* ClassAt(int32_t index);
int32_t ClassCount();
void SetClassTable(ClassObject** classes, int32_t count);

// The project item table (index 0 means none); built by RuntimeInit from the
// resource records. The table keeps the references it is given.
void SetProjectItemTable(ObjectHandle* items, int32_t count);

// The class object's nearest non-empty name along its chain, or null.
StringHandle NearestClassName(const ClassObject* cls);

// Property lookup by name along the class chain (fold comparison).
const PropertyRecord* FindProperty(const ClassObject* cls, const char* name, int32_t length);
// The nearest declaration of an event by name along the class chain (fold
// comparison): what GetEventInstance takes to raise a built-in event.
const EventDeclaration* FindEventDeclaration(const ClassObject* cls, const char* name);

// Newest live object; follow ObjectHeader::nextLive for older ones.
ObjectHandle FirstLiveObject();

// Static definitions of the runtime's built-in classes, made and defined
// with the class kit (classkit.h: ClassKit and the property and method
// makers).
struct BuiltinPropertyDefinition {
    const char* name;
    PropertyType type;
    const char* objectClassName;  // kPropertyObject only
    uint32_t flags;
    void* getter;  // getter(instance, parameter) -> value; null: write-only
    void* setter;  // setter(instance, parameter, value); null: read-only
    int32_t parameter;
};

// `assignment` is the routine compiled code calls when it assigns to a call
// of the method: assignment(instance, declared parameters..., value); null
// for a method that cannot be assigned.
struct BuiltinMethodDefinition {
    const char* name;
    void* routine;
    void* assignment = nullptr;
};

struct BuiltinEventDefinition {
    const char* name;
    const char* parameters;  // the declaration's parameter text
};

struct BuiltinClassDefinition {
    const char* name;
    const char* alternateName;   // optional second registry name
    const char* superclassName;  // null: "Object"
    int32_t instanceSize;        // bytes including the header; 0: inherit
    ObjectLifecycleRoutine constructor;
    ObjectLifecycleRoutine destructor;
    const BuiltinPropertyDefinition* properties;
    size_t propertyCount;
    const BuiltinMethodDefinition* methods;
    size_t methodCount;
    const BuiltinEventDefinition* events;
    size_t eventCount;
    bool isInterface;
    bool exceptionClass;  // sets the second flag byte
};

// Creates, registers and returns the class (what ClassKit::Define does).
// A superclass that is not registered is an internal fault: assertion 2,
// and the class gets the root class as superclass.
ClassObject* DefineBuiltinClass(const BuiltinClassDefinition& definition);

// Interface method tables of every class (after the class table exists):
// numbers the interface methods, then fills each class's interface records
// from its chain. A missing method is assertion 2 (objects 2398); a failed
// build, assertion 4 (objects 6088). Returns false when a class failed.
bool BuildInterfaceTables();

}  // namespace vx
