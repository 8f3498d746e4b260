/*
 * Tests for the plug-in host. Each test opens plug-ins with BeginPlugin and EndPlugin, registers
 * classes, interfaces, methods or controls inside that bracket, and then checks names, layouts and
 * routines through the runtime's lookups. Class registration returns a class object at once, but
 * superclass links and data offsets are set only when BuildPluginClasses runs; controls are laid
 * out as soon as they are registered. Diagnostics go through a debug-output capture into a shared
 * vector. The fixture resets the host before and after every test, so no test sees another's
 * plug-ins.
 */
#include "runtime/plugins/pluginhost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/base/debugoutput.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/image/memberfinder.h"
#include "runtime/core/objects/classkit.h"

namespace {

using namespace vx;
using namespace vx::plugins;

// Collects each text passed to the debug-output capture during the current test; SetUp clears it.
std::vector<std::string> g_diagnostics;
// Installed as the capture hook, so every diagnostic becomes one entry, trailing newline included.
void Capture(const char* text) { g_diagnostics.push_back(text); }

// Each test starts with no plug-ins and reads the diagnostics it caused.
class PluginHostTest : public ::testing::Test {
protected:
    // The host is reset before the capture is installed, so anything the reset prints never
    // reaches g_diagnostics.
    void SetUp() override {
        ResetPluginHostForTesting();
        g_diagnostics.clear();
        // The hook that was active before is kept so TearDown can put it back.
        previous_ = SetDebugOutputCaptureForTesting(Capture);
    }
    void TearDown() override {
        SetDebugOutputCaptureForTesting(previous_);
        // Resetting after the hook is restored leaves no plug-in classes or names behind for the
        // next test.
        ResetPluginHostForTesting();
    }
    // Runs `body` as the VEXAPluginMain of a plug-in of `version`.
    template <typename F>
    void AsPlugin(int32_t version, F body) {
        // Registrations count as this plug-in's only between BeginPlugin and EndPlugin; outside
        // such a bracket PluginRegisterClass refuses (see VersionRulesAndTheCurrentPlugin).
        BeginPlugin("test.dll");
        // The version given here decides which record versions the host accepts from this plug-in.
        RegisterPluginVersion(version);
        body();
        EndPlugin();
    }
    // Requires an exact match once the newline the capture keeps is added; a diagnostic that only
    // contains `text` does not count.
    bool Diagnosed(const std::string& text) const {
        for (const std::string& d : g_diagnostics)
            if (d == text + "\n") return true;
        return false;
    }
    DebugOutputCapture previous_ = nullptr;
};

// The entries take names as runtime strings.
ClassObject* TypeNamed(const char* name) {
    // Class lookup is case-insensitive ("hostbase" finds HostBase) and returns nullptr for an
    // unknown name.
    StringHandle s = NewStringFromCString(name);
    ClassObject* cls = pluginObjectType(s);
    RuntimeUnlockString(s);
    return cls;
}
// Returns nullptr when the name is unknown or names an interface.
ObjectHandle NewNamed(const char* name) {
    StringHandle s = NewStringFromCString(name);
    ObjectHandle o = PluginNewInstance(s);
    RuntimeUnlockString(s);
    return o;
}

// Every field not set here is zeroed, so the methods, properties and events pointers are null with
// counts of zero, and dataOffset stays 0 until the host assigns it.
PluginClassDefinition Definition(const char* name, const char* superclass, int32_t dataSize) {
    PluginClassDefinition d = {};
    d.version = 5;
    d.name = name;
    d.superclassName = superclass;
    d.dataSize = dataSize;
    return d;
}

// Walks only the class's own property list; properties of its superclass are not on it.
int32_t PropertyCount(const ClassObject* cls) {
    int32_t n = 0;
    for (const PropertyRecord* p = cls->properties; p; p = p->next) ++n;
    return n;
}

// The subclass is registered in an earlier plug-in than its superclass, so BuildPluginClasses
// cannot simply follow registration order.
TEST_F(PluginHostTest, BuildsSuperclassesFirstWhateverTheLoadOrder) {
    // The subclass comes from the first plug-in, its superclass from a later one.
    PluginClassDefinition derived = Definition("HostDerived", "HostBase", 12);
    PluginClassDefinition base = Definition("HostBase", nullptr, 8);
    // Its superclass is the runtime's own Object class rather than a plug-in class.
    PluginClassDefinition onWindow = Definition("HostOnRuntime", "Object", 4);
    AsPlugin(5, [&] { EXPECT_NE(PluginRegisterClass(&derived), nullptr); });
    AsPlugin(5, [&] {
        EXPECT_NE(PluginRegisterClass(&base), nullptr);
        EXPECT_NE(PluginRegisterClass(&onWindow), nullptr);
    });
    // Superclass links and data offsets are fixed only by this call.
    BuildPluginClasses();
    ClassObject* baseClass = TypeNamed("hostbase");
    ClassObject* derivedClass = TypeNamed("HOSTDERIVED");
    ASSERT_NE(baseClass, nullptr);
    ASSERT_NE(derivedClass, nullptr);
    EXPECT_EQ(derivedClass->superclass, baseClass);
    EXPECT_EQ(base.dataOffset, kClassDataOffset);
    EXPECT_EQ(baseClass->instanceSize, kClassDataOffset + 8);
    // The derived data begins after the base's 8 bytes: kClassDataOffset + 8, and with 12 more
    // bytes the instance ends at kClassDataOffset + 20.
    EXPECT_EQ(derived.dataOffset, kClassDataOffset + 8);
    EXPECT_EQ(derivedClass->instanceSize, kClassDataOffset + 20);
    // A class whose superclass name is null gets RootClass().
    EXPECT_EQ(baseClass->superclass, RootClass());
    // Deriving from Object adds no plug-in data ahead of its own, so its data starts at
    // kClassDataOffset.
    EXPECT_EQ(onWindow.dataOffset, kClassDataOffset);
    // A chain that resolves produces no diagnostic at all.
    EXPECT_TRUE(g_diagnostics.empty());
}

TEST_F(PluginHostTest, AMissingSuperclassIsDiagnosedAndTheClassStandsAlone) {
    PluginClassDefinition orphan = Definition("HostOrphan", "NoSuchClass", 4);
    AsPlugin(5, [&] { PluginRegisterClass(&orphan); });
    BuildPluginClasses();
    // A missing superclass is diagnosed, and the class is then laid out as if it had none.
    EXPECT_TRUE(Diagnosed("Couldn't find HostOrphan superclass: NoSuchClass"));
    EXPECT_EQ(orphan.dataOffset, kClassDataOffset);
    EXPECT_EQ(TypeNamed("HostOrphan")->superclass, RootClass());
}

TEST_F(PluginHostTest, ASuperclassChainThatLoopsIsCut) {
    PluginClassDefinition a = Definition("HostLoopA", "HostLoopB", 4);
    PluginClassDefinition b = Definition("HostLoopB", "HostLoopA", 4);
    // A class that names itself as superclass is the shortest possible loop.
    PluginClassDefinition self = Definition("HostSelf", "HostSelf", 4);
    AsPlugin(5, [&] {
        PluginRegisterClass(&a);
        PluginRegisterClass(&b);
        PluginRegisterClass(&self);
    });
    BuildPluginClasses();
    // Whichever is built first keeps the other as superclass; the chain ends.
    for (const char* name : {"HostLoopA", "HostLoopB", "HostSelf"}) {
        int depth = 0;
        // Any cycle left in the chain would reach depth 5 and fail here.
        for (const ClassObject* c = TypeNamed(name); c; c = c->superclass) ASSERT_LT(++depth, 5) << name;
    }
    // The self-loop is cut back to RootClass().
    EXPECT_EQ(TypeNamed("HostSelf")->superclass, RootClass());
    // At least two diagnostics are expected: one for the A/B loop and one for the self-loop.
    EXPECT_GE(g_diagnostics.size(), 2u);
}

// Registering a name a second time hands back the first class object; the new data must fit into
// the size the first registration fixed.
TEST_F(PluginHostTest, ASecondClassOfTheSameNameGetsTheFirstAndAFittingOffset) {
    PluginClassDefinition first = Definition("HostTwice", nullptr, 16);
    PluginClassDefinition second = Definition("HostTwice", nullptr, 8);
    PluginClassDefinition larger = Definition("HostTwice", nullptr, 64);
    PluginClassDefinition runtimeName = Definition("Object", nullptr, 4);
    ClassObject* one = nullptr;
    AsPlugin(5, [&] { one = PluginRegisterClass(&first); });
    AsPlugin(5, [&] {
        // Its 8 bytes fit within the first class's 16, so the same class object comes back and the
        // data shares the same offset.
        EXPECT_EQ(PluginRegisterClass(&second), one);
        // More data than the class has would put fields past the instance.
        EXPECT_EQ(PluginRegisterClass(&larger), nullptr);
        // A plug-in class may not take the name of the runtime's Object class.
        EXPECT_EQ(PluginRegisterClass(&runtimeName), nullptr);
    });
    BuildPluginClasses();
    EXPECT_EQ(first.dataOffset, kClassDataOffset);
    EXPECT_EQ(second.dataOffset, kClassDataOffset);
    // The refused registration keeps its dataOffset of 0.
    EXPECT_EQ(larger.dataOffset, 0);
    // The instance size stays as the first registration set it: kClassDataOffset + 16.
    EXPECT_EQ(one->instanceSize, kClassDataOffset + 16);
}

TEST_F(PluginHostTest, VersionRulesAndTheCurrentPlugin) {
    PluginClassDefinition c2 = Definition("HostVersion2", nullptr, 0);
    PluginClassDefinition c3 = Definition("HostVersion3", nullptr, 0);
    PluginClassDefinition outside = Definition("HostOutside", nullptr, 0);
    PluginInterfaceDefinition i3 = {5, "HostInterface3", nullptr, 0};
    PluginInterfaceDefinition i4 = {5, "HostInterface4", nullptr, 0};
    // A plug-in of version 2 can register no class.
    AsPlugin(2, [&] { EXPECT_EQ(PluginRegisterClass(&c2), nullptr); });
    AsPlugin(3, [&] {
        EXPECT_NE(PluginRegisterClass(&c3), nullptr);
        // At version 3, classes are accepted but interfaces are not; version 4 accepts interfaces.
        EXPECT_EQ(PluginRegisterInterface(&i3), nullptr);
    });
    AsPlugin(4, [&] { EXPECT_NE(PluginRegisterInterface(&i4), nullptr); });
    // This call comes after the last EndPlugin, so no plug-in is current.
    EXPECT_EQ(PluginRegisterClass(&outside), nullptr);
    EXPECT_TRUE(Diagnosed("PluginRegisterClass called outside VEXAPluginMain: nothing registered"));
    EXPECT_EQ(TypeNamed("HostOutside"), nullptr);
    ClassObject* i = TypeNamed("HostInterface4");
    ASSERT_NE(i, nullptr);
    EXPECT_TRUE(i->isInterface);
    // An interface has no superclass, not even RootClass().
    EXPECT_EQ(i->superclass, nullptr);
    // FirstPlugin returns the most recently begun plug-in, here the version-4 one.
    EXPECT_EQ(FirstPlugin()->version, 4);
}

// Only the addresses of these routines are compared; the tests never call them.
int32_t g_calls = 0;
void One() { ++g_calls; }
void OneSecond() {}
void Two() {}

TEST_F(PluginHostTest, GlobalMethodsByVersionAndThroughDeferredLinks) {
    // Each method record holds a routine, a second routine (looked up with kind 'W') and a
    // signature string.
    PluginMethodRecord current[] = {{reinterpret_cast<void*>(One), reinterpret_cast<void*>(OneSecond), "HostOne()"},
                                    {reinterpret_cast<void*>(Two), nullptr, "HostOne(x as Integer)"},
                                    {reinterpret_cast<void*>(Two), nullptr, "HostBad(x Integer)"}};
    PluginMethodRecord ignored = {reinterpret_cast<void*>(Two), nullptr, "HostIgnored"};
    // The second field of an export entry is the routine; version-1 records pick entries by index.
    PluginExportEntry exports[] = {{0, nullptr, 0}, {0, reinterpret_cast<void*>(Two), 0}};
    // A version-1 record gives an export index (1, so exports[1] and Two) instead of a routine;
    // the exports must already be registered when this record arrives.
    PluginMethodRecordV1 old = {1, "HostOld(s as String) as Integer"};
    AsPlugin(5, [&] {
        for (PluginMethodRecord& r : current) PluginRegisterMethod(&r);
    });
    // A version-2 plug-in's method is ignored; the lookup below finds nothing.
    AsPlugin(2, [&] { PluginRegisterMethod(&ignored); });
    AsPlugin(1, [&] {
        RegisterPluginExports(exports);
        PluginRegisterMethod(&old);
    });
    // Two forms share the name HostOne; a lookup by bare name, matched case-insensitively, gives
    // the first form's routine.
    EXPECT_EQ(FindGlobalMethod('M', "hostone"), reinterpret_cast<void*>(One));
    EXPECT_EQ(FindGlobalMethod('W', "HostOne"), reinterpret_cast<void*>(OneSecond));
    // A global method has no getter, so kind 'G' finds nothing.
    EXPECT_EQ(FindGlobalMethod('G', "HostOne"), nullptr);
    EXPECT_EQ(FindGlobalMethod('M', "HostIgnored"), nullptr);
    EXPECT_EQ(FindGlobalMethod('M', "HostBad"), nullptr);
    EXPECT_EQ(FindGlobalMethod('M', "HostOld"), reinterpret_cast<void*>(Two));
    EXPECT_TRUE(Diagnosed("Invalid plugin method format: HostBad(x Integer)"));

    // An empty class name makes a deferred name refer to a global method.
    DeferredMemberName global = {'M', "", "HostOld"};
    EXPECT_EQ(FindDeferredMember(global), reinterpret_cast<void*>(Two));
}

void Three() {}
void Four() {}

// Each form of an overloaded method is reachable by its parameter types; a
// plain name takes the first form, a type list that no form has finds none.
TEST_F(PluginHostTest, OverloadsAreNamedByTheirParameterTypes) {
    // The forms differ in parameter count and types, and one has an array parameter and a ByRef
    // parameter.
    PluginMethodRecord classMethods[] = {
        {reinterpret_cast<void*>(Three), nullptr, "Copy(a as Integer, b as Integer, c as Integer)"},
        {reinterpret_cast<void*>(Four), reinterpret_cast<void*>(OneSecond),
         "Copy(a as Integer, b as Integer, dest as HostOverloads, c as Integer)"},
        {reinterpret_cast<void*>(One), nullptr, "Copy()"},
        {reinterpret_cast<void*>(Two), nullptr, "Copy(list() as String, ByRef flag as Boolean)"}};
    PluginMethodRecord globals[] = {{reinterpret_cast<void*>(Three), nullptr, "HostSum(a as Double)"},
                                    {reinterpret_cast<void*>(Four), nullptr, "HostSum(a as Color)"}};
    PluginClassDefinition d = Definition("HostOverloads", nullptr, 4);
    d.methods = classMethods;
    // The count must match the array, since the host reads that many records.
    d.methodCount = 4;
    AsPlugin(5, [&] {
        PluginRegisterClass(&d);
        for (PluginMethodRecord& r : globals) PluginRegisterMethod(&r);
    });
    BuildPluginClasses();
    const struct {
        DeferredMemberName name;
        void (*want)();
    } cases[] = {
        {{'M', "HostOverloads", "Copy"}, Three},
        {{'M', "HostOverloads", "Copy(Integer,Integer,Integer)"}, Three},
        {{'M', "HostOverloads", "copy( integer, INTEGER, hostoverloads, Integer )"}, Four},
        {{'W', "HostOverloads", "Copy(Integer,Integer,HostOverloads,Integer)"}, OneSecond},
        {{'M', "HostOverloads", "Copy()"}, One},
        {{'M', "HostOverloads", "Copy(String(),Boolean)"}, Two},
        {{'M', "HostOverloads", "Copy(String,Boolean)"}, nullptr},
        {{'M', "HostOverloads", "Copy(Integer,Integer)"}, nullptr},
        {{'M', "HostOverloads", "Copy(Integer,Integer,Object,Integer)"}, nullptr},
        {{'M', "", "HostSum"}, Three},
        {{'M', "", "HostSum(Color)"}, Four},
        {{'M', "", "HostSum(Integer)"}, nullptr},
    };
    // Kind and member are streamed so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(FindDeferredMember(c.name), reinterpret_cast<void*>(c.want)) << c.name.kind << c.name.member;
}

struct Sample {
    ObjectHeader header;
    int32_t word;
};

void* g_raised = nullptr;
// The host writes a nonzero identity into each event record it can parse; the malformed "Broken(x"
// keeps 0. The array is global so Construct can reach it.
PluginEventRecord g_events[2] = {{"Changed(value as Integer) as Boolean", 0}, {"Broken(x", 0}};

// Runs as the plug-in constructor during CreateInstance and stores whatever routine
// GetEventInstance finds for the Changed event on this instance.
void Construct(void* instance) {
    g_raised = GetEventInstance(static_cast<ObjectHandle>(instance),
                                reinterpret_cast<const EventDeclaration*>(g_events[0].identity));
}
// Matches Changed(value as Integer) as Boolean; the test compares only its address.
uint8_t Handler(ObjectHandle, int32_t) { return 1; }
// Returns the parameter it is given, so the Computed property's stored parameter of 7 would come
// straight back.
int32_t CountGetter(ObjectHandle, int32_t parameter) { return parameter; }
void Bump(ObjectHandle) {}

TEST_F(PluginHostTest, ClassMembersAccessorsAndEvents) {
    // Parameters count from offset 24: the superclass's 4 bytes come first.
    PluginPropertyRecord properties[] = {
        {nullptr, "Ratio", "Double", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 4, {}},
        {nullptr, "Scale", "single", 0x2, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 12, {}},
        {nullptr, "Count", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 16, {}},
        {nullptr, "Flag", "Boolean", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 20, {}},
        {nullptr, "Label", "String", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 24, {}},
        {nullptr, "Computed", "Integer", 0, reinterpret_cast<void*>(CountGetter), nullptr, 7, {}},
        {nullptr, "Outside", "Double", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, nullptr, 44, {}},
        {nullptr, "Inherited", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, nullptr, 0, {}},
    };
    PluginMethodRecord methods[] = {{reinterpret_cast<void*>(Bump), nullptr, "Bump()"}};
    PluginPropertyRecord baseProperties[] = {
        {nullptr, "BaseWord", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, {}}};
    PluginClassDefinition base = Definition("HostMembersBase", nullptr, 4);
    base.properties = baseProperties;
    base.propertyCount = 1;
    // 44 bytes of data that come after the base's 4 bytes.
    PluginClassDefinition d = Definition("HostMembers", "HostMembersBase", 44);
    d.properties = properties;
    d.propertyCount = int32_t(std::size(properties));
    d.methods = methods;
    d.methodCount = 1;
    d.events = g_events;
    d.eventCount = 2;
    d.constructor = Construct;
    AsPlugin(5, [&] {
        // The subclass is registered before its base inside the same plug-in; building still puts
        // the base first.
        PluginRegisterClass(&d);
        PluginRegisterClass(&base);
    });
    BuildPluginClasses();
    ClassObject* cls = TypeNamed("HostMembers");
    ASSERT_NE(cls, nullptr);
    // The base's 4 bytes come first: kClassDataOffset + 4.
    EXPECT_EQ(d.dataOffset, kClassDataOffset + 4);
    // Of the 8 records, Outside is left out; BaseWord sits on the base's list, not this one.
    EXPECT_EQ(PropertyCount(cls), 7);
    EXPECT_TRUE(Diagnosed("Property Outside of HostMembers lies outside the plug-in's data: left out"));
    EXPECT_TRUE(Diagnosed("Invalid plugin method format: Broken(x"));
    EXPECT_NE(g_events[0].identity, 0u);
    // The malformed event gets no identity.
    EXPECT_EQ(g_events[1].identity, 0u);

    // A handler of the event in a subclass is what GetEventInstance finds
    // for the plug-in, already in its constructor.
    ClassObject* sub = NewClassObject();
    // A hand-made class stands in for a compiled subclass that handles the plug-in's Changed
    // event.
    sub->superclass = cls;
    // The instance size is copied so each instance has room for the plug-in's data.
    sub->instanceSize = cls->instanceSize;
    auto* h = static_cast<EventHandlerRecord*>(RuntimeAllocateRecord(sizeof(EventHandlerRecord)));
    // The handler name is lower case, so events are matched without regard to case.
    h->name = NewStringFromCString("changed");
    h->routine = reinterpret_cast<void*>(Handler);
    sub->handlers = h;
    g_raised = nullptr;
    // CreateInstance runs Construct, which already sees the subclass's handler.
    ObjectHandle o = CreateInstance(sub);
    EXPECT_EQ(g_raised, reinterpret_cast<void*>(Handler));

    // Points at HostMembers' own data, kClassDataOffset + 4 bytes into the object.
    char* data = reinterpret_cast<char*>(o) + d.dataOffset;
    auto property = [&](const char* name) { return FindProperty(cls, name, int32_t(std::strlen(name))); };
    const PropertyRecord* ratio = property("Ratio");
    // Host-supplied accessors take the object and the property's parameter, which carries its
    // offset.
    reinterpret_cast<void (*)(ObjectHandle, int32_t, double)>(ratio->setter)(o, ratio->parameter, 2.5);
    double stored;
    std::memcpy(&stored, data, 8);
    EXPECT_EQ(stored, 2.5);
    EXPECT_EQ(reinterpret_cast<double (*)(ObjectHandle, int32_t)>(ratio->getter)(o, ratio->parameter), 2.5);
    EXPECT_EQ(ratio->type, kPropertyDouble);

    const PropertyRecord* scale = property("Scale");
    reinterpret_cast<void (*)(ObjectHandle, int32_t, float)>(scale->setter)(o, scale->parameter, 0.75f);
    float storedScale;
    // Scale's offset of 12 is 8 bytes past Ratio's 4, so the float sits at data + 8.
    std::memcpy(&storedScale, data + 8, 4);
    EXPECT_EQ(storedScale, 0.75f);
    EXPECT_EQ(reinterpret_cast<float (*)(ObjectHandle, int32_t)>(scale->getter)(o, scale->parameter), 0.75f);
    EXPECT_EQ(scale->flags, 1u);

    const PropertyRecord* count = property("Count");
    reinterpret_cast<void (*)(ObjectHandle, int32_t, int32_t)>(count->setter)(o, count->parameter, -7);
    int32_t storedCount;
    std::memcpy(&storedCount, data + 12, 4);
    EXPECT_EQ(storedCount, -7);

    const PropertyRecord* flag = property("Flag");
    reinterpret_cast<void (*)(ObjectHandle, int32_t, uint8_t)>(flag->setter)(o, flag->parameter, 1);
    // A Boolean takes one byte; the byte after it stays 0.
    EXPECT_EQ(data[16], 1);
    EXPECT_EQ(data[17], 0);

    const PropertyRecord* label = property("Label");
    StringHandle text = NewStringFromCString("hello");
    reinterpret_cast<void (*)(ObjectHandle, int32_t, StringHandle)>(label->setter)(o, label->parameter, text);
    // The handle the getter returns is unlocked by the caller.
    StringHandle back = reinterpret_cast<StringHandle (*)(ObjectHandle, int32_t)>(label->getter)(o, label->parameter);
    EXPECT_EQ(StringToText(back), "hello");
    RuntimeUnlockString(back);
    // nullptr is written back into the field before the object is unlocked.
    reinterpret_cast<void (*)(ObjectHandle, int32_t, StringHandle)>(label->setter)(o, label->parameter, nullptr);
    RuntimeUnlockString(text);

    // The superclass's field is at 24 + 0 for both classes' accessors.
    const PropertyRecord* baseWord = property("BaseWord");
    // Because offsets count from kClassDataOffset and not from a class's dataOffset, BaseWord and
    // the subclass's Inherited (offset 0) both reach the same 4 bytes.
    reinterpret_cast<void (*)(ObjectHandle, int32_t, int32_t)>(baseWord->setter)(o, baseWord->parameter, 99);
    int32_t storedBase;
    std::memcpy(&storedBase, reinterpret_cast<char*>(o) + kClassDataOffset, 4);
    EXPECT_EQ(storedBase, 99);
    const PropertyRecord* inherited = property("Inherited");
    EXPECT_EQ(reinterpret_cast<int32_t (*)(ObjectHandle, int32_t)>(inherited->getter)(o, inherited->parameter), 99);
    // Count still reads -7, so the base's field and the subclass's fields do not overlap.
    EXPECT_EQ(reinterpret_cast<int32_t (*)(ObjectHandle, int32_t)>(count->getter)(o, count->parameter), -7);

    const PropertyRecord* computed = property("Computed");
    // A plug-in getter is kept as given, together with its parameter.
    EXPECT_EQ(computed->parameter, 7);
    EXPECT_EQ(computed->getter, reinterpret_cast<void*>(CountGetter));

    // The object header and the superclass's data are untouched.
    EXPECT_EQ(o->refCount, 1);
    EXPECT_EQ(o->cls, sub);
    RuntimeUnlockObject(o);

    // Deferred method names match case-insensitively; kind 'G' gives a property's getter.
    DeferredMemberName method = {'M', "HostMembers", "bump"};
    EXPECT_EQ(FindDeferredMember(method), reinterpret_cast<void*>(Bump));
    DeferredMemberName getter = {'G', "HostMembers", "Ratio"};
    EXPECT_EQ(FindDeferredMember(getter), ratio->getter);
}

TEST_F(PluginHostTest, HandlerBindingsInterfacesAndExtensions) {
    // An interface's method records carry only a signature; the routine is null.
    PluginMethodRecord interfaceMethods[] = {{nullptr, nullptr, "Run()"}};
    PluginInterfaceDefinition runnable = {5, "HostRunnable", interfaceMethods, 1};
    PluginMethodRecord methods[] = {{reinterpret_cast<void*>(Bump), nullptr, "Run()"}};
    PluginEventHandlerBinding bindings[] = {{"Open", reinterpret_cast<void*>(Bump)}};
    PluginClassDefinition d = Definition("HostRunner", nullptr, 4);
    d.methods = methods;
    d.methodCount = 1;
    d.handlers = bindings;
    d.handlerCount = 1;
    // The interfaces string is a comma-separated list; each name is looked up and an unknown one
    // is diagnosed.
    d.interfaces = "HostRunnable, NoSuchInterface";
    PluginPropertyRecord extra[] = {
        {nullptr, "Extra", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, {}},
        {nullptr, "TooFar", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 4, {}}};
    // The extension brings no data of its own, so its properties must fit in the 4 bytes
    // HostRunner's instances already have.
    PluginClassDefinition extension = Definition("HostRunner", nullptr, 0);
    extension.properties = extra;
    extension.propertyCount = 2;
    AsPlugin(5, [&] {
        PluginRegisterInterface(&runnable);
        PluginRegisterClass(&d);
    });
    BuildPluginClasses();
    // Extensions are applied to an already built class, in a later plug-in.
    AsPlugin(5, [&] { PluginRegisterClassExtension(&extension); });
    ClassObject* cls = TypeNamed("HostRunner");
    ASSERT_NE(cls->interfaces, nullptr);
    EXPECT_EQ(cls->interfaces->interfaceClass, TypeNamed("HostRunnable"));
    EXPECT_TRUE(Diagnosed("Couldn't find HostRunner interface : NoSuchInterface"));
    ASSERT_NE(cls->handlers, nullptr);
    EXPECT_EQ(StringToText(cls->handlers->name), "Open");

    // Instantiation by name is case-insensitive.
    ObjectHandle o = NewNamed("hostrunner");
    ASSERT_NE(o, nullptr);
    StringHandle interfaceName = NewStringFromCString("HostRunnable"), className = NewStringFromCString("HostRunner");
    StringHandle run = NewStringFromCString("run");
    // The class's Run is found as the implementation of the interface's Run; a class name in place
    // of the interface, or a null method name, gives nullptr.
    EXPECT_EQ(GetInterfaceRoutine(o, interfaceName, run), reinterpret_cast<void*>(Bump));
    EXPECT_EQ(GetInterfaceRoutine(o, className, run), nullptr);
    EXPECT_EQ(GetInterfaceRoutine(o, interfaceName, nullptr), nullptr);
    for (StringHandle s : {interfaceName, className, run}) RuntimeUnlockString(s);
    // An interface cannot be instantiated, and an unknown name gives no object.
    EXPECT_EQ(NewNamed("HostRunnable"), nullptr);
    EXPECT_EQ(NewNamed("NoSuchClassAnywhere"), nullptr);
    RuntimeUnlockObject(o);

    // Instances have 4 bytes of data: the extension, counting from 24, reaches them only.
    EXPECT_NE(FindProperty(cls, "Extra", 5), nullptr);
    // An Integer at offset 4 would need bytes 4 to 7, past the 4 bytes there are.
    EXPECT_EQ(FindProperty(cls, "TooFar", 6), nullptr);
}

// Bit 1 marks the control's first behaviour entry being called, bit 2 the second.
int32_t g_behaviour = 0;
void ControlOpen(ObjectHandle) { g_behaviour |= 1; }
void ControlClose(ObjectHandle) { g_behaviour |= 2; }
void Exported(ObjectHandle) {}

TEST_F(PluginHostTest, ControlsByRecordVersion) {
    // Entry 0 is called when an instance is created, entry 1 when it goes away; the remaining
    // entries stay null.
    void* behaviour[kBehaviourEntryCount] = {reinterpret_cast<void*>(ControlOpen),
                                             reinterpret_cast<void*>(ControlClose)};
    // The last field, 4, is Level's offset in the control's data.
    PluginPropertyRecordV1 oldProperties[] = {{nullptr, "Level", "Integer", 0, 4}};
    PluginExportEntry exports[] = {{0, reinterpret_cast<void*>(Exported), 0}};
    // The method's 0 is an index into the exports registered before the control.
    PluginMethodRecordV1 oldMethods[] = {{0, "Poke()"}};
    PluginControlDefinitionV1 old = {};
    old.version = 1;
    old.name = "HostOldControl";
    old.dataSize = 8;
    old.properties = oldProperties;
    old.propertyCount = 1;
    old.methods = oldMethods;
    old.methodCount = 1;
    old.behaviour = behaviour;
    PluginControlDefinition ignored = {};
    // Version 2 control records are not accepted: no class is made.
    ignored.version = 2;
    ignored.name = "HostIgnoredControl";
    PluginControlDefinition current = {};
    current.version = 4;
    current.name = "HostControl";
    current.dataSize = 4;
    AsPlugin(5, [&] {
        RegisterPluginExports(exports);
        PluginRegisterControl(&old);
        PluginRegisterControl(&ignored);
        PluginRegisterControl(&current);
    });
    EXPECT_EQ(TypeNamed("HostIgnoredControl"), nullptr);
    ClassObject* cls = TypeNamed("HostOldControl");
    ASSERT_NE(cls, nullptr);
    // Control data starts at 96 whatever the record version.
    EXPECT_EQ(old.dataOffset, 96);
    EXPECT_EQ(current.dataOffset, 96);
    // 96 + 8 bytes of data = 104.
    EXPECT_EQ(cls->instanceSize, 104);
    // A version-1 record is converted to the current layout: version 4, default size 100 × 100,
    // and method indices resolved to routines.
    const PluginControlDefinition* converted = ControlDefinitionOf(cls);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->version, 4);
    EXPECT_EQ(converted->defaultWidth, 100);
    EXPECT_EQ(converted->defaultHeight, 100);
    EXPECT_EQ(converted->methods[0].routine, reinterpret_cast<void*>(Exported));

    g_behaviour = 0;
    ObjectHandle o = CreateInstance(cls);
    // Creating the instance called only the first behaviour entry.
    EXPECT_EQ(g_behaviour, 1);
    const PropertyRecord* level = FindProperty(cls, "Level", 5);
    ASSERT_NE(level, nullptr);
    reinterpret_cast<void (*)(ObjectHandle, int32_t, int32_t)>(level->setter)(o, level->parameter, 42);
    int32_t stored;
    // Control property offsets count from the data offset: 96 + 4 = 100.
    std::memcpy(&stored, reinterpret_cast<char*>(o) + 100, 4);
    EXPECT_EQ(stored, 42);
    RuntimeUnlockObject(o);
    // Unlocking the instance called the second behaviour entry, adding bit 2.
    EXPECT_EQ(g_behaviour, 3);
}

// Names resolve to a built-in class first, then to the newest plug-in
// control or class of that name; a reset takes the plug-in names away.
TEST_F(PluginHostTest, NamesFindBuiltInClassesFirstThenTheNewestPluginClass) {
    // Built-in classes survive the host reset, so the class is defined only once across tests.
    if (!FindBuiltinClass("HostShadowed")) ClassKit("HostShadowed").Define();
    PluginClassDefinition shadowing = Definition("hostshadowed", nullptr, 0);
    PluginClassDefinition plain = Definition("HostNamed", nullptr, 0);
    // The control has the same name as a plug-in class, in different case.
    PluginControlDefinition control = {};
    control.version = 4;
    control.name = "HOSTNAMED";
    AsPlugin(5, [&] {
        PluginRegisterClass(&shadowing);
        PluginRegisterClass(&plain);
    });
    // Registration alone makes the name resolvable; BuildPluginClasses is not called in this test.
    ClassObject* pluginClass = TypeNamed("HostNamed");
    ASSERT_NE(pluginClass, nullptr);
    // The plug-in's "hostshadowed" does not hide the built-in class.
    EXPECT_EQ(TypeNamed("HostShadowed"), FindBuiltinClass("HostShadowed"));

    AsPlugin(5, [&] { PluginRegisterControl(&control); });
    ClassObject* controlClass = TypeNamed("hostnamed");
    ASSERT_NE(controlClass, nullptr);
    EXPECT_NE(controlClass, pluginClass);
    // For a version-4 record, ControlDefinitionOf returns the registered record itself.
    EXPECT_EQ(ControlDefinitionOf(controlClass), &control);
    // The control, registered later, now answers to the shared name.
    EXPECT_EQ(FindRuntimeClass("HostNamed", 9), controlClass);

    ResetPluginHostForTesting();
    // After a reset the plug-in name resolves to nothing.
    EXPECT_EQ(TypeNamed("HostNamed"), nullptr);
    EXPECT_EQ(TypeNamed("HostShadowed"), FindBuiltinClass("HostShadowed"));
}

// Records that cannot be used as they are are refused before use, each with
// a diagnostic; nothing of a refused definition is registered or written.
TEST_F(PluginHostTest, UnsoundRecordsAreRefusedBeforeUse) {
    PluginPropertyRecord oneProperty[] = {
        {nullptr, "P", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, {}}};
    struct Case {
        const char* name;
        int32_t dataSize;
        PluginPropertyRecord* properties;
        int32_t propertyCount;
        int32_t methodCount;
        int32_t eventCount;
        const char* diagnostic;
    };
    // Each case is refused during registration for a different reason: oversize data, a negative
    // size, a negative count, or a nonzero count with no records.
    const Case cases[] = {
        {"HostHuge", 0x7FFFFFF0, nullptr, 0, 0, 0,
         "Plug-in class HostHuge refused: a data size of 2147483632 overflows the instance size"},
        {"HostNegativeSize", -4, nullptr, 0, 0, 0, "Plug-in class HostNegativeSize refused: a negative data size"},
        {"HostNegativeCount", 4, oneProperty, -1, 0, 0,
         "Plug-in class HostNegativeCount refused: a negative property count"},
        {"HostNoMethods", 4, nullptr, 0, 2, 0, "Plug-in class HostNoMethods refused: no method records for a count of 2"},
        {"HostNoEvents", 4, nullptr, 0, 0, 1, "Plug-in class HostNoEvents refused: no event records for a count of 1"},
    };
    for (const Case& c : cases) {
        PluginClassDefinition d = Definition(c.name, nullptr, c.dataSize);
        d.properties = c.properties;
        d.propertyCount = c.propertyCount;
        d.methodCount = c.methodCount;
        d.eventCount = c.eventCount;
        AsPlugin(5, [&] { EXPECT_EQ(PluginRegisterClass(&d), nullptr) << c.name; });
        // Building afterwards shows the refused record is not picked up later; its dataOffset
        // stays 0.
        BuildPluginClasses();
        EXPECT_EQ(TypeNamed(c.name), nullptr) << c.name;
        EXPECT_EQ(d.dataOffset, 0) << c.name;
        EXPECT_TRUE(Diagnosed(c.diagnostic)) << c.name;
    }

    // A subclass whose data no longer fits after its superclass's goes.
    PluginClassDefinition base = Definition("HostRoomyBase", nullptr, 64);
    // Alone, its size fits; after the base's 64 bytes it reaches kClassDataOffset + 0x7FFFFFF0, as
    // in the HostHuge case, so it is refused only when built, and the base is kept.
    PluginClassDefinition sub = Definition("HostTooRoomy", "HostRoomyBase", 0x7FFFFFF0 - 64);
    AsPlugin(5, [&] {
        PluginRegisterClass(&base);
        PluginRegisterClass(&sub);
    });
    BuildPluginClasses();
    EXPECT_NE(TypeNamed("HostRoomyBase"), nullptr);
    EXPECT_EQ(TypeNamed("HostTooRoomy"), nullptr);
    EXPECT_EQ(sub.dataOffset, 0);

    // Controls: the same size and count checks.
    PluginControlDefinition control = {};
    control.version = 4;
    control.name = "HostHugeControl";
    // 0x7FFFFFA0 + 96 = 0x80000000, past the largest int32 instance size.
    control.dataSize = 0x7FFFFFA0;
    PluginControlDefinitionV1 old = {};
    old.version = 1;
    old.name = "HostNegativeOldControl";
    // A negative count in a version-1 record is refused as well.
    old.methodCount = -3;
    AsPlugin(5, [&] {
        PluginRegisterControl(&control);
        PluginRegisterControl(&old);
    });
    EXPECT_EQ(TypeNamed("HostHugeControl"), nullptr);
    EXPECT_EQ(control.dataOffset, 0);
    EXPECT_EQ(TypeNamed("HostNegativeOldControl"), nullptr);
    EXPECT_TRUE(Diagnosed("Plug-in control HostNegativeOldControl refused: a negative method count"));
}

// Members that cannot be used are left out, each with a diagnostic; the
// class keeps the sound ones.
TEST_F(PluginHostTest, UnsoundMembersAreLeftOut) {
    PluginPropertyRecord properties[] = {
        {nullptr, nullptr, "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, nullptr, 0, {}},
        {nullptr, "Shape", "NoSuchHostClass", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, nullptr, 0, {}},
        {nullptr, "Untyped", nullptr, 0, VX_PLUGIN_SUPPLIED_ACCESSOR, nullptr, 0, {}},
        {nullptr, "Self", "HostSound", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, nullptr, 0, {}},
    };
    // A class method without a routine is left out; Bump beside it stays.
    PluginMethodRecord methods[] = {{nullptr, nullptr, "Hollow()"}, {reinterpret_cast<void*>(Bump), nullptr, "Bump()"}};
    PluginMethodRecord global = {nullptr, nullptr, "HostHollowGlobal()"};
    PluginClassDefinition d = Definition("HostSound", nullptr, 8);
    d.properties = properties;
    d.propertyCount = int32_t(std::size(properties));
    d.methods = methods;
    d.methodCount = 2;
    AsPlugin(5, [&] {
        PluginRegisterClass(&d);
        PluginRegisterMethod(&global);
    });
    BuildPluginClasses();
    ClassObject* cls = TypeNamed("HostSound");
    ASSERT_NE(cls, nullptr);
    // Only Self remains of the four.
    EXPECT_EQ(PropertyCount(cls), 1);
    EXPECT_NE(FindProperty(cls, "Self", 4), nullptr);
    EXPECT_EQ(FindProperty(cls, "Shape", 5), nullptr);
    EXPECT_TRUE(Diagnosed("A property of HostSound without a name: left out"));
    EXPECT_TRUE(Diagnosed("Unknown type \"NoSuchHostClass\" in plugin property Shape of HostSound: left out"));
    EXPECT_TRUE(Diagnosed("Unknown type \"\" in plugin property Untyped of HostSound: left out"));
    EXPECT_EQ(FindDeferredMember({'M', "HostSound", "Hollow"}), nullptr);
    EXPECT_EQ(FindDeferredMember({'M', "HostSound", "Bump"}), reinterpret_cast<void*>(Bump));
    EXPECT_TRUE(Diagnosed("Plugin method Hollow() of HostSound has no routine: left out"));
    EXPECT_EQ(FindGlobalMethod('M', "HostHollowGlobal"), nullptr);
    EXPECT_TRUE(Diagnosed("Plugin method HostHollowGlobal() has no routine: left out"));
}

TEST_F(PluginHostTest, TheSmallEntriesOfTheFamily) {
    StringHandle font = PluginDefaultControlFont();
    EXPECT_EQ(StringToText(font), "System");
    RuntimeUnlockString(font);
    StringHandle caption = PluginDefaultControlCaption();
    EXPECT_EQ(StringToText(caption), "Untitled");
    RuntimeUnlockString(caption);
    EXPECT_EQ(PluginDefaultControlFontSize(), 12);
    StringHandle s = NewStringFromCString("constant");
    int32_t before = s->refCount;
    // The same handle comes back with one more reference, so it is unlocked twice.
    EXPECT_EQ(PluginInterpretConstantValue(s), s);
    EXPECT_EQ(s->refCount, before + 1);
    RuntimeUnlockString(s);
    RuntimeUnlockString(s);
    // Returns nullptr for this argument.
    EXPECT_EQ(GetEventInstancePPC(&before), nullptr);

    // With no plug-in current this call has nothing to mark.
    PluginMarkSocketUsage();  // outside VEXAPluginMain: no plug-in to mark
    AsPlugin(5, [] { PluginMarkSocketUsage(); });
    EXPECT_TRUE(FirstPlugin()->usesSockets);
}

}  // namespace
