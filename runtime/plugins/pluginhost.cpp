/*
 * Hosts plug-ins while their main routine registers classes, interfaces, controls and global
 * methods, and turns each definition into runtime class objects and member records. BeginPlugin
 * makes a plug-in current and EndPlugin ends that. Each registering entry that goes through
 * Current refuses with a diagnostic when no plug-in is current. A class is first registered with
 * only its name and the root superclass. BuildPluginClasses later resolves superclasses, fixes
 * data offsets and adds members, because a superclass may be registered after its subclass;
 * controls are completed at once. All of this lives in one HostState, whose parameter lists also
 * let compiled code choose an overload.
 */
#include "runtime/plugins/pluginhost.h"

#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "runtime/core/base/heap.h"
#include "runtime/core/image/memberfinder.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/plugins/declaration.h"
#include "runtime/plugins/diagnostic.h"
#include "runtime/plugins/fieldaccessors.h"
#include "runtime/plugins/recordchecks.h"

namespace vx::plugins {

ClassObject* FindRuntimeClassOrPlugin(const std::string& name);

namespace {

// Plug-ins below version 3 may not register classes, and below version 4 not interfaces. Method
// records of version 2 are ignored.
constexpr int32_t kClassVersion = 3;
constexpr int32_t kInterfaceVersion = 4;
constexpr int32_t kIgnoredMethodVersion = 2;
// A control record's first word is its layout. Layout 1 is converted, any other value up to 2 is
// dropped, and anything above 2 is read directly. Only layouts above 3 carry handlers and
// interfaces.
constexpr int32_t kControlRecordConverted = 1;
constexpr int32_t kControlRecordIgnored = 2;
constexpr int32_t kControlRecordWithBindings = 3;  // above this: bindings and interfaces
constexpr int32_t kConvertedControlVersion = 4;
constexpr int32_t kConvertedDefaultSize = 100;
// Bits of a plug-in property's flags. 0x1 makes a control's supplied setter redraw, and 0x2
// becomes flag value 1 of the runtime property.
constexpr uint32_t kPropertyRedraws = 0x1;
constexpr uint32_t kPropertyFirstFlag = 0x2;

// Host record for one registered class name. The class object exists from registration on, while
// its superclass, size and members arrive when Build runs.
struct PluginClass {
    PluginClassDefinition* definition = nullptr;
    // Later definitions of the same name whose data fits this class's.
    std::vector<PluginClassDefinition*> aliases;
    PluginRecord* plugin = nullptr;
    ClassObject* cls = nullptr;
    bool isInterface = false;
    // kBuilding marks a class whose Build is under way, so a superclass chain that comes back to
    // it is detected instead of recursing without end.
    enum State { kRegistered, kBuilding, kBuilt } state = kRegistered;
};

struct PluginControl {
    PluginControlDefinition* definition = nullptr;
    // Set only for layout-1 records, whose own dataOffset is written back alongside the converted
    // definition's.
    PluginControlDefinitionV1* original = nullptr;  // version-1 records
    ClassObject* cls = nullptr;
};

struct GlobalMethod {
    std::string name;
    void* routine = nullptr;
    void* secondRoutine = nullptr;
    MethodDeclaration declaration;
};

// All host state, one instance for the process, cleared only by ResetPluginHostForTesting.
struct HostState {
    PluginRecord* plugins = nullptr;
    PluginRecord* current = nullptr;
    const void* listHead = nullptr;
    std::vector<PluginClass*> classes;     // newest first
    std::vector<PluginClass*> refused;     // refused when built; kept for their class objects
    std::vector<PluginControl*> controls;  // newest first
    std::vector<GlobalMethod> globals;     // registration order
    // Maps a class object back to its host record, for constructors, destructors and superclass
    // lookups.
    std::map<const ClassObject*, PluginClass*> byClass;
    std::map<const ClassObject*, PluginControl*> controlByClass;
    // Declared parameters of every method record made here, keyed by the record's address and used
    // to choose among overloads by parameter types.
    std::map<const MethodRecord*, std::vector<DeclaredParameter>> parameters;
    // A deque leaves earlier strings in place as new ones are added, so the c_str pointers given
    // to event records stay valid.
    std::deque<std::string> texts;  // names and parameter texts of event declarations
    HostHooks hooks;
};

HostState& State() {
    static HostState* state = new HostState;
    return *state;
}

// Case-folded comparison of a NUL-terminated name with nb bytes of another.
bool SameText(const char* a, const char* b, int32_t nb) { return FoldEqual(a, int32_t(std::strlen(a)), b, nb); }

bool HasText(const char* s) { return s && *s; }

// The current plug-in, or null after a diagnostic naming the refused entry.
PluginRecord* Current(const char* entry) {
    PluginRecord* p = State().current;
    if (!p) Diagnostic(std::string(entry) + " called outside VEXAPluginMain: nothing registered");
    return p;
}

template <typename Record>
Record* NewRecord() {
    return static_cast<Record*>(RuntimeAllocateRecord(sizeof(Record)));
}

template <typename Record>
void Append(Record*& head, Record* record) {
    // Walks to the end so members keep their declaration order. Appending a whole list links it in
    // as it is.
    Record** link = &head;
    while (*link) link = &(*link)->next;
    *link = record;
}

const char* Keep(const std::string& text) {
    State().texts.push_back(text);
    return State().texts.back().c_str();
}

std::string ClassName(const ClassObject* cls) {
    StringHandle name = NearestClassName(cls);
    return std::string(StringBytes(name), size_t(StringLength(name)));
}

// Looks the name up when called, so a declaration can name only classes that are registered by the
// time it is parsed.
ClassKnown KnownClasses() {
    return [](const std::string& name) { return FindRuntimeClassOrPlugin(name) != nullptr; };
}

// The property type a type name gives: a keyword or a known class; false
// for anything else.
bool TypeOfName(const char* type, PropertyType* out) {
    static const struct {
        const char* name;
        PropertyType type;
    } kTypes[] = {{"Color", kPropertyColor},   {"Integer", kPropertyInteger}, {"Boolean", kPropertyBoolean},
                  {"Single", kPropertySingle}, {"Double", kPropertyDouble},   {"String", kPropertyString}};
    if (!HasText(type)) return false;
    for (const auto& t : kTypes) {
        if (SameText(t.name, type, int32_t(std::strlen(type)))) {
            *out = t.type;
            return true;
        }
    }
    *out = kPropertyObject;
    // Keywords match folded, so "integer" gives Integer. Any other name is taken as a class, and
    // *out becomes Object even when the lookup then fails.
    return FindRuntimeClassOrPlugin(type) != nullptr;
}

bool Supplied(void* routine) { return routine == VX_PLUGIN_SUPPLIED_ACCESSOR; }

// Adds the properties of a plug-in record list. Supplied accessors reach
// the field at `dataOffset` (24 for classes, 96 for controls) + the
// parameter word, which must lie within `dataBytes` bytes from there;
// compiled code and the plug-in's routines pass the parameter word as the
// plug-in wrote it.
void AddProperties(ClassObject* cls, const PluginPropertyRecord* records, int32_t count, int32_t dataOffset,
                   int32_t dataBytes, bool control) {
    // A bad record is left out with its own diagnostic, and the remaining records still go in.
    for (int32_t i = 0; records && i < count; ++i) {
        const PluginPropertyRecord& r = records[i];
        if (!HasText(r.name)) {
            Diagnostic("A property of " + ClassName(cls) + " without a name: left out");
            continue;
        }
        PropertyType type;
        if (!TypeOfName(r.type, &type)) {
            Diagnostic("Unknown type \"" + std::string(r.type ? r.type : "") + "\" in plugin property " + r.name +
                       " of " + ClassName(cls) + ": left out");
            continue;
        }
        bool suppliedGetter = Supplied(r.getter), suppliedSetter = Supplied(r.setter);
        int32_t slot = 0;
        if (suppliedGetter || suppliedSetter) {
            // Computed in 64 bits so a large parameter cannot wrap. For example, a Double at
            // parameter 12 ends at 20, which a dataBytes of 16 refuses.
            int64_t end = int64_t(r.parameter) + FieldWidth(type);
            if (r.parameter < 0 || end > dataBytes) {
                Diagnostic("Property " + std::string(r.name) + " of " + ClassName(cls) +
                           " lies outside the plug-in's data: left out");
                continue;
            }
            // Only properties with a supplied accessor take a slot. Routines the plug-in provides
            // receive the parameter word unchanged.
            slot = AccessorSlotFor(dataOffset);
            if (slot < 0) {
                Diagnostic("Property " + std::string(r.name) + " of " + ClassName(cls) +
                           ": too many plug-in data offsets for supplied accessors: left out");
                continue;
            }
        }
        auto* p = NewRecord<PropertyRecord>();
        p->name = r.name;
        p->type = type;
        p->objectClassName = type == kPropertyObject ? r.type : nullptr;
        // Only the 0x2 bit carries over, as flag 1; the plug-in's other flag bits are dropped.
        p->flags = (r.flags & kPropertyFirstFlag) ? 1u : 0u;
        p->parameter = r.parameter;
        p->getter = suppliedGetter ? SuppliedGetter(type, slot) : r.getter;
        // Redrawing needs both a control and the 0x1 flag, so a property of a class never redraws.
        p->setter = suppliedSetter ? SuppliedSetter(type, slot, control && (r.flags & kPropertyRedraws)) : r.setter;
        Append(cls->properties, p);
    }
}

MethodRecord* NewMethod(const MethodDeclaration& d, void* routine, void* secondRoutine) {
    auto* m = NewRecord<MethodRecord>();
    m->name = NewString(d.name.data(), int32_t(d.name.size()));
    m->routine = routine;
    m->secondRoutine = secondRoutine;
    // The parameters are kept apart from the record, keyed by its address, for
    // MethodMatchesSignature.
    State().parameters[m] = d.parameters;
    return m;
}

// Interface methods have no routine; every other method needs one.
void AddMethods(ClassObject* cls, const PluginMethodRecord* records, int32_t count) {
    for (int32_t i = 0; records && i < count; ++i) {
        MethodDeclaration d;
        std::string diagnostic;
        // Class types in the declaration resolve against whatever is registered when the members
        // are added.
        if (!ParseDeclaration(records[i].declaration, KnownClasses(), &d, &diagnostic)) {
            Diagnostic(diagnostic);
            continue;
        }
        if (!records[i].routine && !cls->isInterface) {
            Diagnostic("Plugin method " + std::string(records[i].declaration) + " of " + ClassName(cls) +
                       " has no routine: left out");
            continue;
        }
        Append(cls->methods, NewMethod(d, records[i].routine, records[i].secondRoutine));
    }
}

void AddEvents(ClassObject* cls, PluginEventRecord* records, int32_t count) {
    for (int32_t i = 0; records && i < count; ++i) {
        MethodDeclaration d;
        std::string diagnostic;
        if (!ParseDeclaration(records[i].declaration, KnownClasses(), &d, &diagnostic)) {
            Diagnostic(diagnostic);
            // The plug-in's record is told the outcome: identity 0 for a refused event, otherwise
            // the address of the runtime's event declaration.
            records[i].identity = 0;
            continue;
        }
        auto* e = NewRecord<EventDeclaration>();
        e->name = Keep(d.name);
        // The parameter text is kept verbatim as written between the parentheses, not as parsed
        // parameters.
        e->parameters = Keep(d.parameterText);
        Append(cls->events, e);
        records[i].identity = reinterpret_cast<uintptr_t>(e);
    }
}

void AddHandlers(ClassObject* cls, const PluginEventHandlerBinding* bindings, int32_t count) {
    for (int32_t i = 0; bindings && i < count; ++i) {
        // A binding without an event name is skipped without a diagnostic.
        if (!HasText(bindings[i].eventName)) continue;
        auto* h = NewRecord<EventHandlerRecord>();
        h->name = NewStringFromCString(bindings[i].eventName);
        h->routine = bindings[i].routine;
        Append(cls->handlers, h);
    }
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

void AddInterfaces(ClassObject* cls, const char* names) {
    if (!HasText(names)) return;
    std::string list = names;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        // Each comma-separated entry is trimmed, and empty entries are skipped, so " A, ,B " names
        // A and B.
        std::string name = Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!name.empty()) {
            ClassObject* found = FindRuntimeClassOrPlugin(name);
            // A known class that is not an interface gets the same diagnostic as an unknown name.
            if (found && found->isInterface) {
                auto* r = NewRecord<InterfaceRecord>();
                r->interfaceClass = found;
                Append(cls->interfaces, r);
            } else {
                Diagnostic("Couldn't find " + ClassName(cls) + " interface : " + name);
            }
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

PluginClass* PluginClassOf(const ClassObject* cls) {
    auto it = State().byClass.find(cls);
    return it == State().byClass.end() ? nullptr : it->second;
}

void RunPluginConstructor(ObjectHandle object, ClassObject* cls) {
    // Classes that did not come from a plug-in definition have no entry, and nothing runs for
    // them.
    if (PluginClass* pc = PluginClassOf(cls))
        if (pc->definition->constructor) pc->definition->constructor(object);
}

void RunPluginDestructor(ObjectHandle object, ClassObject* cls) {
    if (PluginClass* pc = PluginClassOf(cls))
        if (pc->definition->destructor) pc->definition->destructor(object);
}

PluginControl* ControlOf(const ClassObject* cls) {
    auto it = State().controlByClass.find(cls);
    return it == State().controlByClass.end() ? nullptr : it->second;
}

void CallBehaviour(ObjectHandle object, ClassObject* cls, int entry) {
    PluginControl* c = ControlOf(cls);
    // No control record, no behaviour table or an empty entry each mean there is nothing to run.
    if (!c || !c->definition->behaviour || !c->definition->behaviour[entry]) return;
    reinterpret_cast<void (*)(ObjectHandle)>(c->definition->behaviour[entry])(object);
}

void RunControlConstructor(ObjectHandle object, ClassObject* cls) {
    PluginControl* c = ControlOf(cls);
    // The host's control setup runs before the plug-in's open behaviour, so the behaviour sees a
    // set-up control.
    if (c && State().hooks.initControl) State().hooks.initControl(object, c->definition);
    CallBehaviour(object, cls, kBehaviourOpen);
}
void RunControlDestructor(ObjectHandle object, ClassObject* cls) { CallBehaviour(object, cls, kBehaviourClose); }

// Where a subclass's data starts: after the superclass's instance, at a
// whole word and never inside the object header.
int32_t DataOffsetAfter(const ClassObject* superclass) {
    // For example, a superclass instance of 30 bytes puts the data at 32. An instance smaller than
    // the header puts the data right after the header, rounded up to a word.
    int32_t size = superclass->instanceSize > int32_t(sizeof(ObjectHeader)) ? superclass->instanceSize
                                                                            : int32_t(sizeof(ObjectHeader));
    return (size + 3) / 4 * 4;
}

// Takes a refused class out of the lookups but keeps its record, and with it the class object, in
// refused. The record is marked built so Build never runs on it again.
void Unregister(PluginClass* pc) {
    auto& classes = State().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (*it == pc) {
            classes.erase(it);
            break;
        }
    }
    State().byClass.erase(pc->cls);
    UnregisterPluginClass(pc->cls);
    State().refused.push_back(pc);
    pc->state = PluginClass::kBuilt;
}

void Build(PluginClass* pc) {
    // A class is built once. A second call, or a call made during its own build, returns at once.
    if (pc->state != PluginClass::kRegistered) return;
    pc->state = PluginClass::kBuilding;
    PluginClassDefinition* d = pc->definition;
    ClassObject* cls = pc->cls;
    const std::string name = d->name;
    // An interface has no superclass, data or events, so only its methods are added.
    if (pc->isInterface) {
        AddMethods(cls, d->methods, d->methodCount);
        pc->state = PluginClass::kBuilt;
        return;
    }
    ClassObject* superclass = nullptr;
    if (HasText(d->superclassName)) {
        superclass = FindRuntimeClassOrPlugin(d->superclassName);
        if (PluginClass* super = superclass ? PluginClassOf(superclass) : nullptr) {
            // The superclass is built first, so its instance size is final before the offset is
            // taken from it.
            Build(super);
            // Still kBuilding after the call means Build came back to this class through the
            // chain, which is a cycle.
            if (super->state == PluginClass::kBuilding) {
                Diagnostic("Couldn't build " + name + ": its superclass chain comes back to " +
                           super->definition->name);
                superclass = nullptr;
            } else if (super->isInterface) {
                // An interface cannot be a superclass. The class falls back to the root class,
                // with the diagnostic below.
                superclass = nullptr;
            }
        }
        if (!superclass) Diagnostic("Couldn't find " + name + " superclass: " + d->superclassName);
    }
    int32_t dataSize = d->dataSize > 0 ? d->dataSize : 0;
    int32_t offset = superclass ? DataOffsetAfter(superclass) : kClassDataOffset;
    // Checked again with the real offset, because registration checked it at the class data offset
    // alone.
    const std::string refusal = CheckClassDefinition(*d, offset);
    if (!refusal.empty()) {
        // Past its superclass the data no longer fits: the class goes.
        Diagnostic(refusal);
        Unregister(pc);
        return;
    }
    cls->superclass = superclass ? superclass : RootClass();
    cls->instanceSize = offset + dataSize;
    d->dataOffset = offset;
    // Aliases share this class object, so their fields sit at the same offset.
    for (PluginClassDefinition* alias : pc->aliases) alias->dataOffset = offset;

    // Parameters count from offset 24, the superclass's data included.
    AddProperties(cls, d->properties, d->propertyCount, kClassDataOffset, cls->instanceSize - kClassDataOffset, false);
    AddMethods(cls, d->methods, d->methodCount);
    AddEvents(cls, d->events, d->eventCount);
    AddHandlers(cls, d->handlers, d->handlerCount);
    AddInterfaces(cls, d->interfaces);
    pc->state = PluginClass::kBuilt;
}

ClassObject* RegisterClassDefinition(PluginClassDefinition* d, PluginRecord* plugin, bool isInterface) {
    if (!d || !HasText(d->name)) {
        Diagnostic("A plug-in class definition without a name: nothing registered");
        return nullptr;
    }
    if (!isInterface) {
        // Interfaces have no data and skip this check.
        const std::string refusal = CheckClassDefinition(*d, kClassDataOffset);
        if (!refusal.empty()) {
            Diagnostic(refusal);
            return nullptr;
        }
    }
    if (ClassObject* existing = FindRuntimeClassOrPlugin(d->name)) {
        PluginClass* pc = PluginClassOf(existing);
        // A repeated definition that declares no data of its own simply reuses the existing class,
        // whatever that class is.
        if (d->dataSize <= 0) return existing;
        // For example, if Foo is registered with 16 bytes, another definition of Foo with 8 bytes
        // becomes an alias and one with 20 bytes is refused.
        if (pc && !pc->isInterface && d->dataSize <= (pc->definition->dataSize > 0 ? pc->definition->dataSize : 0)) {
            pc->aliases.push_back(d);
            // An alias added before the build gets its offset in Build; one added after the build
            // gets it copied here.
            if (pc->state == PluginClass::kBuilt) d->dataOffset = pc->definition->dataOffset;
            return existing;
        }
        Diagnostic("Class " + std::string(d->name) +
                   " is already registered with less instance data than this definition needs: refused");
        return nullptr;
    }
    auto* pc = new PluginClass;
    pc->definition = d;
    pc->plugin = plugin;
    pc->isInterface = isInterface;
    ClassObject* cls = NewClassObject();
    cls->name = NewStringFromCString(d->name);
    cls->builtIn = 1;
    if (isInterface) {
        cls->isInterface = 1;
        cls->secondFlag = 0;
    } else {
        // The root superclass is provisional. Build replaces it once the named superclass is
        // known.
        cls->superclass = RootClass();
        // Only definitions with a constructor or destructor get these runtime hooks, which find
        // the definition again through byClass.
        if (d->constructor) cls->constructor = RunPluginConstructor;
        if (d->destructor) cls->destructor = RunPluginDestructor;
    }
    pc->cls = cls;
    // Kept newest first, and BuildPluginClasses builds in this order; superclasses are built on
    // demand whatever their position.
    State().classes.insert(State().classes.begin(), pc);
    State().byClass[cls] = pc;
    RegisterPluginClass(cls);
    return cls;
}

// A version-1 control record in the current layout (kept for the process).
PluginControlDefinition* ConvertVersion1Control(PluginControlDefinitionV1* old, const PluginRecord* plugin) {
    auto* d = NewRecord<PluginControlDefinition>();
    d->version = kConvertedControlVersion;
    d->name = old->name;
    d->dataSize = old->dataSize;
    d->flags = old->flags;
    d->pictureIds[0] = old->pictureIds[0];
    d->pictureIds[1] = old->pictureIds[1];
    // Layout-1 records carry no default size, so converted controls are 100 by 100.
    d->defaultWidth = kConvertedDefaultSize;
    d->defaultHeight = kConvertedDefaultSize;
    if (old->properties && old->propertyCount > 0) {
        auto* p = static_cast<PluginPropertyRecord*>(
            RuntimeAllocateRecord(sizeof(PluginPropertyRecord) * size_t(old->propertyCount)));
        for (int32_t i = 0; i < old->propertyCount; ++i) {
            const PluginPropertyRecordV1& o = old->properties[i];
            p[i].group = o.group;
            p[i].name = o.name;
            p[i].type = o.type;
            p[i].flags = o.flags;
            p[i].parameter = o.parameter;
            // Layout-1 properties have no accessors of their own, so every one uses the runtime's
            // supplied getter and setter.
            p[i].getter = VX_PLUGIN_SUPPLIED_ACCESSOR;
            p[i].setter = VX_PLUGIN_SUPPLIED_ACCESSOR;
        }
        d->properties = p;
        d->propertyCount = old->propertyCount;
    }
    if (old->methods && old->methodCount > 0) {
        auto* m = static_cast<PluginMethodRecord*>(
            RuntimeAllocateRecord(sizeof(PluginMethodRecord) * size_t(old->methodCount)));
        int32_t n = 0;
        for (int32_t i = 0; i < old->methodCount; ++i) {
            const PluginMethodRecordV1& o = old->methods[i];
            // A layout-1 method names its routine by index in the plug-in's export table. Without
            // that table, or with a negative index, the method is left out and the next one takes
            // its place in m.
            if (!plugin->exports || o.exportIndex < 0) {
                Diagnostic("Invalid plugin method format: " + std::string(o.declaration ? o.declaration : "") +
                           " (no exports entry)");
                continue;
            }
            m[n].routine = plugin->exports[o.exportIndex].routine;
            m[n].declaration = o.declaration;
            ++n;
        }
        d->methods = m;
        // methodCount counts only the methods kept, so the allocated array may be longer than the
        // count.
        d->methodCount = n;
    }
    d->events = old->events;
    d->eventCount = old->eventCount;
    // Negative counts stay visible to the record checks.
    if (old->propertyCount < 0) d->propertyCount = old->propertyCount;
    if (old->methodCount < 0) d->methodCount = old->methodCount;
    d->behaviour = old->behaviour;
    return d;
}

}  // namespace

ClassObject* FindRuntimeClassOrPlugin(const std::string& name) {
    return FindRuntimeClass(name.data(), int32_t(name.size()));
}

PluginRecord* BeginPlugin(const std::string& fileName) {
    // The member finders are installed again for each plug-in. Global methods and overloads are
    // then resolved through this host.
    SetGlobalMemberFinder(FindGlobalMethod);
    SetMethodSignatureMatcher(MethodMatchesSignature);
    auto* p = new PluginRecord;
    p->fileName = fileName;
    // Plug-ins form a list, newest first. The new one stays current until EndPlugin.
    p->next = State().plugins;
    State().plugins = p;
    State().current = p;
    return p;
}

void EndPlugin() { State().current = nullptr; }
PluginRecord* CurrentPlugin() { return State().current; }
const PluginRecord* FirstPlugin() { return State().plugins; }

void BuildPluginClasses() {
    // A copy: building never registers, but keep the loop independent of it.
    std::vector<PluginClass*> classes = State().classes;
    for (PluginClass* pc : classes) Build(pc);
}

void* FindGlobalMethod(char kind, const std::string& member) {
    // 'M' asks for a method's routine and 'W' for its second routine; any other kind is not served
    // here.
    if (kind != 'M' && kind != 'W') return nullptr;
    std::string name;
    std::vector<std::string> types;
    // An untyped member matches by name alone and gets the first global of that name in
    // registration order. A typed member must also match the parameter types.
    const bool typed = SplitMemberSignature(member, &name, &types);
    for (const GlobalMethod& g : State().globals)
        if (FoldEqual(g.name.data(), int32_t(g.name.size()), name.data(), int32_t(name.size())) &&
            (!typed || ParametersMatch(g.declaration.parameters, types)))
            return kind == 'M' ? g.routine : g.secondRoutine;
    return nullptr;
}

bool MethodMatchesSignature(const MethodRecord* method, const std::vector<std::string>& types) {
    // Methods not made by this host have no entry and never match.
    auto it = State().parameters.find(method);
    return it != State().parameters.end() && ParametersMatch(it->second, types);
}

const void* EmbeddedPluginListHead() { return State().listHead; }

void SetHostHooks(const HostHooks& hooks) { State().hooks = hooks; }

const PluginControlDefinition* ControlDefinitionOf(const ClassObject* cls) {
    PluginControl* c = ControlOf(cls);
    return c ? c->definition : nullptr;
}

void ResetPluginHostForTesting() {
    HostState& s = State();
    // The hooks are carried over the reset. Everything else, plug-in records included, is deleted
    // and cleared.
    HostHooks hooks = s.hooks;
    for (PluginClass* pc : s.classes) delete pc;
    for (PluginClass* pc : s.refused) delete pc;
    for (PluginControl* c : s.controls) delete c;
    while (s.plugins) {
        PluginRecord* next = s.plugins->next;
        delete s.plugins;
        s.plugins = next;
    }
    // The runtime's list of plug-in classes is cleared too, before the host state is replaced.
    ForgetPluginClassesForTesting();
    s = HostState{};
    s.hooks = hooks;
}

}  // namespace vx::plugins

using namespace vx;
using namespace vx::plugins;

// The list head is only stored here; EmbeddedPluginListHead gives it back.
extern "C" void Win32InstallPlugins(const void* listHead) { State().listHead = listHead; }

extern "C" void RegisterPluginVersion(int32_t version) {
    if (PluginRecord* p = Current("RegisterPluginVersion")) p->version = version;
}

extern "C" void RegisterPluginExports(const PluginExportEntry* table) {
    if (PluginRecord* p = Current("RegisterPluginExports")) p->exports = table;
}

extern "C" ClassObject* PluginRegisterClass(PluginClassDefinition* definition) {
    PluginRecord* p = Current("PluginRegisterClass");
    // A plug-in below version 3 gets nil here without a diagnostic.
    if (!p || p->version < kClassVersion) return nullptr;
    return RegisterClassDefinition(definition, p, false);
}

extern "C" void PluginRegisterClassExtension(PluginClassDefinition* d) {
    PluginRecord* p = Current("PluginRegisterClassExtension");
    // Refused without a diagnostic for old versions, nameless records and names that no class has.
    if (!p || p->version < kClassVersion || !d || !HasText(d->name)) return;
    ClassObject* cls = FindRuntimeClassOrPlugin(d->name);
    if (!cls) return;
    // Only the name and the member lists of an extension are read.
    PluginClassDefinition lists = {};
    lists.name = d->name;
    lists.properties = d->properties;
    lists.propertyCount = d->propertyCount;
    lists.methods = d->methods;
    lists.methodCount = d->methodCount;
    lists.events = d->events;
    lists.eventCount = d->eventCount;
    const std::string refusal = CheckClassDefinition(lists, kClassDataOffset);
    if (!refusal.empty()) {
        Diagnostic(refusal);
        return;
    }
    // The plug-in counts from offset 24 and may only reach fields the
    // instance has.
    int32_t room = cls->instanceSize - kClassDataOffset;
    // The extension's members go before the class's own: where both have a
    // member of one name, lookups by name (compiled code's deferred links,
    // properties set by name) reach the one the extension provides.
    PropertyRecord* ownProperties = cls->properties;
    MethodRecord* ownMethods = cls->methods;
    cls->properties = nullptr;
    cls->methods = nullptr;
    // With room 0, that is an instance of 24 bytes or less, every supplied-accessor property of
    // the extension is left out.
    AddProperties(cls, d->properties, d->propertyCount, kClassDataOffset, room > 0 ? room : 0, false);
    AddMethods(cls, d->methods, d->methodCount);
    // Appending the class's own detached list after the extension's restores it whole. If the
    // extension added nothing, the list is just the class's own again.
    Append(cls->properties, ownProperties);
    Append(cls->methods, ownMethods);
    // Events are not reordered, so the extension's events go after the class's own.
    AddEvents(cls, d->events, d->eventCount);
}

extern "C" ClassObject* PluginRegisterInterface(PluginInterfaceDefinition* d) {
    PluginRecord* p = Current("PluginRegisterInterface");
    // Interfaces need version 4 or above.
    if (!p || p->version < kInterfaceVersion || !d) return nullptr;
    const std::string refusal = CheckInterfaceDefinition(*d);
    if (!refusal.empty()) {
        Diagnostic(refusal);
        return nullptr;
    }
    // The interface is wrapped in a class definition so it can go through RegisterClassDefinition;
    // only the version, name and methods carry over.
    auto* c = NewRecord<PluginClassDefinition>();
    c->version = d->version;
    c->name = d->name;
    c->methods = d->methods;
    c->methodCount = d->methodCount;
    return RegisterClassDefinition(c, p, true);
}

extern "C" void PluginRegisterMethod(void* record) {
    PluginRecord* p = Current("PluginRegisterMethod");
    // Method records of version 2 are ignored without a diagnostic.
    if (!p || !record || p->version == kIgnoredMethodVersion) return;
    const char* declaration;
    void* routine;
    void* second = nullptr;
    // Below version 2 the record has the old layout: the routine is named by export index, and
    // there is no second routine.
    if (p->version < kIgnoredMethodVersion) {
        auto* old = static_cast<const PluginMethodRecordV1*>(record);
        declaration = old->declaration;
        if (!p->exports || old->exportIndex < 0) {
            Diagnostic("Invalid plugin method format: " + std::string(declaration ? declaration : "") +
                       " (no exports entry)");
            return;
        }
        routine = p->exports[old->exportIndex].routine;
    } else {
        auto* r = static_cast<const PluginMethodRecord*>(record);
        declaration = r->declaration;
        routine = r->routine;
        second = r->secondRoutine;
    }
    GlobalMethod g;
    std::string diagnostic;
    // The declaration is parsed before the routine is checked, so a malformed declaration reports
    // its syntax error first.
    if (!ParseDeclaration(declaration, KnownClasses(), &g.declaration, &diagnostic)) {
        Diagnostic(diagnostic);
        return;
    }
    if (!routine) {
        Diagnostic("Plugin method " + std::string(declaration) + " has no routine: left out");
        return;
    }
    g.name = g.declaration.name;
    g.routine = routine;
    g.secondRoutine = second;
    // Globals are never merged. A second method of the same name is another overload, found by its
    // parameter types.
    State().globals.push_back(g);
}

extern "C" void PluginRegisterControl(void* record) {
    PluginRecord* p = Current("PluginRegisterControl");
    if (!p || !record) return;
    // The first 32-bit word of either record layout is its version.
    const int32_t version = *static_cast<const int32_t*>(record);
    auto* c = new PluginControl;
    if (version == kControlRecordConverted) {
        c->original = static_cast<PluginControlDefinitionV1*>(record);
        c->definition = ConvertVersion1Control(c->original, p);
    } else if (version > kControlRecordIgnored) {
        c->definition = static_cast<PluginControlDefinition*>(record);
    } else {
        delete c;
        return;
    }
    PluginControlDefinition* d = c->definition;
    if (!HasText(d->name)) {
        Diagnostic("A plug-in control definition without a name: nothing registered");
        delete c;
        return;
    }
    // Checked at the control data offset, where the data of every plug-in control starts.
    const std::string refusal = CheckControlDefinition(*d, kControlDataOffset);
    if (!refusal.empty()) {
        Diagnostic(refusal);
        delete c;
        return;
    }
    HostState& s = State();
    // Without a control base hook, a control derives from the root class.
    ClassObject* base = s.hooks.controlBaseClass ? s.hooks.controlBaseClass() : nullptr;
    // The host's control base must end by the control data offset, because plug-in data is placed
    // there directly.
    if (base && base->instanceSize > kControlDataOffset) {
        Diagnostic("The control class is larger than a plug-in control's data offset: " + std::string(d->name) +
                   " refused");
        delete c;
        return;
    }
    int32_t dataSize = d->dataSize > 0 ? d->dataSize : 0;
    ClassObject* cls = NewClassObject();
    cls->name = NewStringFromCString(d->name);
    cls->builtIn = 1;
    cls->superclass = base ? base : RootClass();
    cls->instanceSize = kControlDataOffset + dataSize;
    cls->constructor = RunControlConstructor;
    cls->destructor = RunControlDestructor;
    c->cls = cls;
    // The offset is written back into the plug-in's own record, and into the layout-1 original
    // when there is one.
    d->dataOffset = kControlDataOffset;
    if (c->original) c->original->dataOffset = kControlDataOffset;
    s.controls.insert(s.controls.begin(), c);
    s.controlByClass[cls] = c;
    RegisterPluginClass(cls);

    // Property parameters count from the control data offset, and only the control's own data
    // bytes are reachable.
    AddProperties(cls, d->properties, d->propertyCount, kControlDataOffset, dataSize, true);
    AddMethods(cls, d->methods, d->methodCount);
    AddEvents(cls, d->events, d->eventCount);
    // Handlers and interfaces exist only in records above layout 3.
    if (d->version > kControlRecordWithBindings) {
        AddHandlers(cls, d->handlers, d->handlerCount);
        AddInterfaces(cls, d->interfaces);
    }
    // The host hook sees the class last, with all its members already added.
    if (s.hooks.prepareControlClass) s.hooks.prepareControlClass(cls, d);
}

// Class, interface and method names arrive as runtime strings, as every
// entry receives them.
extern "C" ClassObject* pluginObjectType(StringHandle name) {
    return name ? FindRuntimeClass(StringBytes(name), StringLength(name)) : nullptr;
}

extern "C" ObjectHandle PluginNewInstance(StringHandle name) {
    ClassObject* cls = pluginObjectType(name);
    // An interface resolves to a class but is never instantiated.
    return cls && !cls->isInterface ? CreateInstance(cls) : nullptr;
}

// Always returns nil.
extern "C" void* GetEventInstancePPC(void*) { return nullptr; }

extern "C" void* GetInterfaceRoutine(ObjectHandle object, StringHandle interfaceName, StringHandle methodName) {
    if (!object || !interfaceName || !methodName) return nullptr;
    ClassObject* interfaceClass = pluginObjectType(interfaceName);
    if (!interfaceClass || !interfaceClass->isInterface) return nullptr;
    bool implements = false;
    // First pass: the object's class or one of its superclasses must list the interface.
    for (const ClassObject* cls = object->cls; cls && !implements; cls = cls->superclass)
        for (const InterfaceRecord* r = cls->interfaces; r; r = r->next)
            if (r->interfaceClass == interfaceClass) implements = true;
    if (!implements) return nullptr;
    // Second pass: the first method of that name, searching the most derived class first with
    // folded comparison. The name is looked up among the object's classes, not in the interface's
    // declarations.
    for (const ClassObject* cls = object->cls; cls; cls = cls->superclass)
        for (const MethodRecord* m = cls->methods; m; m = m->next)
            if (FoldEqual(StringBytes(m->name), StringLength(m->name), StringBytes(methodName), StringLength(methodName)))
                return m->routine;
    return nullptr;
}

extern "C" uint8_t VEXAinRuntime(void) { return 1; }

// The plug-in interface version this runtime speaks.
extern "C" int32_t VEXAGetVXVersion(void) { return kRuntimeInterfaceVersion; }

// Fixed defaults for new controls: font "System" at size 12, and caption "Untitled".
extern "C" StringHandle PluginDefaultControlFont(void) { return NewStringFromCString("System"); }
extern "C" StringHandle PluginDefaultControlCaption(void) { return NewStringFromCString("Untitled"); }
extern "C" int32_t PluginDefaultControlFontSize(void) { return 12; }

extern "C" StringHandle PluginInterpretConstantValue(StringHandle value) {
    // The value comes back unchanged, locked once more for the caller.
    RuntimeLockString(value);
    return value;
}

extern "C" void PluginMarkSocketUsage(void) {
    PluginRecord* p = State().current;
    // Outside a plug-in's registration this does nothing.
    if (!p) return;
    p->usesSockets = true;
    if (State().hooks.markSocketUsage) State().hooks.markSocketUsage();
}
