// The class registry (built-in and plug-in layers), the list of all classes, the class table, the project
// item table and the built-in class definitions.
#include "runtime/core/objects/objects.h"

#include <cstring>

#include "runtime/core/base/assertion.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/text/stringmap.h"

namespace vx {
namespace {

constexpr char kRootClassName[] = "Object";
// An undefined superclass in a static definition is the runtime's own fault.
constexpr int kLineUnknownSuperclass = 0;

// Maps built-in class names and alternate names to ClassObject pointers, stored as uintptr_t. It
// is created on first use.
StringMap* g_registry = nullptr;
// FindRuntimeClass consults the plug-in layer only after the built-in registry misses, so a
// built-in name hides a plug-in class of the same name.
StringMap* g_pluginLayer = nullptr;
// Head of the list of every ClassObject made by NewClassObject, newest first, linked through
// nextClass.
ClassObject* g_classes = nullptr;
ClassObject* g_root = nullptr;

// Indexed by the class indices compiled code passes in. While no table is set the count is 0, so
// ClassAt gives nullptr for every index.
ClassObject** g_classTable = nullptr;
int32_t g_classCount = 0;

ObjectHandle* g_projectItems = nullptr;
int32_t g_projectItemCount = 0;

StringMap* Registry() {
    if (!g_registry) g_registry = StringMapCreate();
    return g_registry;
}

StringMap* PluginLayer() {
    if (!g_pluginLayer) g_pluginLayer = StringMapCreate();
    return g_pluginLayer;
}

// Empty names add no entry, so an anonymous class is never found by name.
void RegisterUnder(StringMap* layer, StringHandle name, ClassObject* cls) {
    if (StringLength(name) > 0) StringMapInsert(layer, name, reinterpret_cast<uintptr_t>(cls));
}

// Appends to a singly linked list whose records start with their next field.
template <typename Record>
void Append(Record*& head, Record* record) {
    // Walks to the last link so records keep the order of the definition table; each append walks
    // the whole list.
    Record** link = &head;
    while (*link) link = &(*link)->next;
    *link = record;
}

template <typename Record>
Record* NewRecord() {
    return static_cast<Record*>(RuntimeAllocateRecord(sizeof(Record)));
}

}  // namespace

// The class is pushed onto g_classes as soon as it exists, before its caller fills it in. Its
// index stays -1 and its size is kDefaultInstanceSize until set.
ClassObject* NewClassObject() {
    auto* cls = static_cast<ClassObject*>(RuntimeAllocateRecord(sizeof(ClassObject)));
    cls->marker = kClassMarker;
    cls->instanceSize = kDefaultInstanceSize;
    cls->index = -1;
    cls->nextClass = g_classes;
    g_classes = cls;
    return cls;
}

ClassObject* FirstClass() { return g_classes; }

namespace {
template <typename Record>
void ReleaseList(Record* r) {
    while (r) {
        Record* next = r->next;
        RuntimeReleaseRecord(r);
        r = next;
    }
}
}  // namespace

// Releases every class created after mark, which means every class nearer the head of g_classes,
// and also the class table. Names held by method, handler and menu records are unlocked before
// their lists are freed, because ReleaseList frees only the records themselves.
void DiscardImageClassesForTesting(ClassObject* mark) {
    RuntimeReleaseRecord(g_classTable);
    SetClassTable(nullptr, 0);
    // The loop stops at mark and keeps it and every older class; a null mark discards the whole
    // list.
    while (g_classes && g_classes != mark) {
        ClassObject* cls = g_classes;
        g_classes = cls->nextClass;
        for (MethodRecord* m = cls->methods; m; m = m->next) RuntimeUnlockString(m->name);
        for (EventHandlerRecord* h = cls->handlers; h; h = h->next) RuntimeUnlockString(h->name);
        for (MenuHandlerRecord* h = cls->menuHandlers; h; h = h->next) RuntimeUnlockString(h->menuItemName);
        for (InterfaceRecord* r = cls->interfaces; r; r = r->next) RuntimeReleaseRecord(r->methodTable);
        ReleaseList(cls->methods);
        ReleaseList(cls->handlers);
        ReleaseList(cls->menuHandlers);
        ReleaseList(cls->interfaces);
        RuntimeReleaseRecord(cls->methodTable);
        RuntimeUnlockString(cls->name);
        RuntimeReleaseRecord(cls);
    }
}

// Created on first need, so any registry lookup or class definition first makes sure "Object"
// exists and is registered.
ClassObject* RootClass() {
    if (!g_root) {
        g_root = NewClassObject();
        g_root->name = NewStringFromCString(kRootClassName);
        g_root->builtIn = 1;
        RegisterUnder(Registry(), g_root->name, g_root);
    }
    return g_root;
}

ClassObject* FindBuiltinClassBytes(const char* name, int32_t length) {
    // Called only for its side effect of creating and registering the root before the lookup. The
    // name is matched as a byte range, so it need not be terminated.
    RootClass();
    const StringMapEntry* entry = StringMapFindBytes(Registry(), name, length);
    return entry ? reinterpret_cast<ClassObject*>(entry->value) : nullptr;
}

ClassObject* FindBuiltinClass(const char* name) {
    return name ? FindBuiltinClassBytes(name, int32_t(std::strlen(name))) : nullptr;
}

void RegisterBuiltinClass(ClassObject* cls) {
    RegisterUnder(Registry(), cls->name, cls);
    RegisterUnder(Registry(), cls->alternateName, cls);
}

void RegisterPluginClass(ClassObject* cls) { RegisterUnder(PluginLayer(), cls->name, cls); }

// Removes the entry only while it still maps to this class, so a same-named entry that maps to a
// different class stays.
void UnregisterPluginClass(ClassObject* cls) {
    const StringMapEntry* entry = g_pluginLayer ? StringMapFind(g_pluginLayer, cls->name) : nullptr;
    if (entry && entry->value == reinterpret_cast<uintptr_t>(cls)) StringMapRemove(g_pluginLayer, cls->name);
}

// The next PluginLayer call creates a fresh, empty layer.
void ForgetPluginClassesForTesting() {
    StringMapDestroy(g_pluginLayer);
    g_pluginLayer = nullptr;
}

ClassObject* FindRuntimeClass(const char* name, int32_t length) {
    if (ClassObject* cls = FindBuiltinClassBytes(name, length)) return cls;
    const StringMapEntry* entry = g_pluginLayer ? StringMapFindBytes(g_pluginLayer, name, length) : nullptr;
    return entry ? reinterpret_cast<ClassObject*>(entry->value) : nullptr;
}

ClassObject* ClassAt(int32_t index) { return index >= 0 && index < g_classCount ? g_classTable[index] : nullptr; }

int32_t ClassCount() { return g_classCount; }

// A null table forces the count to 0 whatever count says, so ClassAt never indexes a null table.
void SetClassTable(ClassObject** classes, int32_t count) {
    g_classTable = classes;
    g_classCount = classes ? count : 0;
}

void SetProjectItemTable(ObjectHandle* items, int32_t count) {
    g_projectItems = items;
    g_projectItemCount = items ? count : 0;
}

// Skips empty names up the chain. For example, an anonymous subclass of Timer yields "Timer"; a
// chain with no named class yields nullptr.
StringHandle NearestClassName(const ClassObject* cls) {
    for (; cls; cls = cls->superclass)
        if (StringLength(cls->name) > 0) return cls->name;
    return nullptr;
}

// Matches name with case folding, subclass first, so a property declared lower down hides an
// inherited one of the same name.
const PropertyRecord* FindProperty(const ClassObject* cls, const char* name, int32_t length) {
    for (; cls; cls = cls->superclass)
        for (const PropertyRecord* p = cls->properties; p; p = p->next)
            if (FoldEqual(p->name, int32_t(std::strlen(p->name)), name, length)) return p;
    return nullptr;
}

const EventDeclaration* FindEventDeclaration(const ClassObject* cls, const char* name) {
    int32_t length = int32_t(std::strlen(name));
    for (; cls; cls = cls->superclass)
        for (const EventDeclaration* e = cls->events; e; e = e->next)
            if (FoldEqual(e->name, int32_t(std::strlen(e->name)), name, length)) return e;
    return nullptr;
}

// Resolves the superclass first. A named superclass must already be registered; if it is missing,
// the assertion fires and the class falls back to the root. No name means the root, or no
// superclass for an interface. For example, Superclass("Control") before Control is defined gives
// a subclass of Object.
ClassObject* DefineBuiltinClass(const BuiltinClassDefinition& d) {
    ClassObject* root = RootClass();
    ClassObject* superclass = nullptr;
    if (d.superclassName) {
        superclass = FindBuiltinClass(d.superclassName);
        if (!superclass) {
            RuntimeAssert(kAssertMissingClass, "objects", kLineUnknownSuperclass);
            superclass = root;
        }
    } else if (!d.isInterface) {
        superclass = root;
    }

    ClassObject* cls = NewClassObject();
    cls->superclass = superclass;
    cls->name = NewStringFromCString(d.name);
    cls->alternateName = d.alternateName ? NewStringFromCString(d.alternateName) : nullptr;
    cls->builtIn = 1;
    cls->secondFlag = d.exceptionClass ? 1 : 0;
    cls->isInterface = d.isInterface ? 1 : 0;
    // An explicit size wins, then the superclass's size; an interface without a size keeps
    // kDefaultInstanceSize.
    if (d.instanceSize > 0)
        cls->instanceSize = d.instanceSize;
    else if (superclass)
        cls->instanceSize = superclass->instanceSize;
    cls->constructor = d.constructor;
    cls->destructor = d.destructor;

    for (size_t i = 0; i < d.propertyCount; ++i) {
        const BuiltinPropertyDefinition& p = d.properties[i];
        auto* record = NewRecord<PropertyRecord>();
        // Property and event names keep the definition's pointers rather than copies, so those
        // strings must outlive the class. Method names are copied into runtime strings.
        record->name = p.name;
        record->type = p.type;
        record->objectClassName = p.objectClassName;
        record->flags = p.flags;
        record->getter = p.getter;
        record->setter = p.setter;
        record->parameter = p.parameter;
        Append(cls->properties, record);
    }
    for (size_t i = 0; i < d.methodCount; ++i) {
        auto* record = NewRecord<MethodRecord>();
        record->name = NewStringFromCString(d.methods[i].name);
        record->routine = d.methods[i].routine;
        record->secondRoutine = d.methods[i].assignment;
        Append(cls->methods, record);
    }
    for (size_t i = 0; i < d.eventCount; ++i) {
        auto* record = NewRecord<EventDeclaration>();
        record->name = d.events[i].name;
        // A missing parameter list is stored as an empty string, so the record never holds null
        // here.
        record->parameters = d.events[i].parameters ? d.events[i].parameters : "";
        Append(cls->events, record);
    }
    // Registration comes last, so the class is found by name only once it is fully built, under
    // both its name and its alternate name.
    RegisterBuiltinClass(cls);
    return cls;
}

}  // namespace vx

// Hands out a reference through RuntimeLockObject, as the object field getter does.
extern "C" ObjectHandle RuntimeProjectObject(int32_t index) {
    // Index 0 is "no item" and must not read the table, which may not exist.
    if (index <= 0 || index >= vx::g_projectItemCount) return nullptr;
    return RuntimeLockObject(vx::g_projectItems[index]);
}
