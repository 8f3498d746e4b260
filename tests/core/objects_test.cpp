/*
 * Exercises the object runtime: instance allocation and the live-object list, reference counting
 * with constructor and destructor chains, type tests against a class table, project items, event,
 * hook and virtual method lookup, interface tables, built-in class definitions and the diagnostic
 * counters. The fixture swaps in an assertion presenter that records messages into g_assertions,
 * and test helpers append to g_log so call order can be compared. SetUp measures heap use after
 * the root class exists; TearDown clears the class table and requires that only the "Runtime"
 * singleton remain live and that heap use return to that starting figure, so every test must
 * unlock each object and string it creates. Classes are mostly built on the stack by TestClass,
 * outside the registry.
 */
#include "runtime/core/objects/objects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raise_double.h"
#include "runtime/core/base/assertion.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/objects/classkit.h"

namespace {

using namespace vx;

// Holds the text of each failed assertion in arrival order; tests check both the count and the
// text.
std::vector<std::string> g_assertions;
// Installed as the presenter so failures are captured for inspection instead of being shown.
bool RecordAssertion(const char* message) {
    g_assertions.push_back(message);
    return true;
}

// Records constructor, destructor and holder calls in the order they happen.
std::vector<std::string> g_log;

// Class objects built in place, outside the registry and the class list.
struct TestClass {
    ClassObject cls = {};
    // Only the fields the runtime reads when allocating and testing types are set; a null super
    // makes a class with no ancestors at all, not even the root class.
    explicit TestClass(ClassObject* super = nullptr, int32_t size = kDefaultInstanceSize) {
        cls.marker = kClassMarker;
        cls.superclass = super;
        cls.instanceSize = size;
        cls.index = -1;
    }
};

class ObjectsTest : public ::testing::Test {
protected:
    // RootClass is touched before heap use is sampled so its one-time allocation is not mistaken
    // for a leak by TearDown.
    void SetUp() override {
        g_assertions.clear();
        g_log.clear();
        previous_ = SetAssertionPresenter(RecordAssertion);
        RootClass();  // created once for the process, with the registry
        heapStart_ = RuntimeHeapBytesInUse();
    }
    // The presenter is restored first so the leak checks below run with the normal one in place.
    void TearDown() override {
        SetAssertionPresenter(previous_);
        SetClassTable(nullptr, 0);
        // Only the diagnostic singleton may outlive a test.
        for (ObjectHandle o = FirstLiveObject(); o; o = o->nextLive)
            EXPECT_EQ("Runtime", std::string(StringBytes(o->cls->name))) << "an object outlived its test";
        EXPECT_EQ(heapStart_, RuntimeHeapBytesInUse());
    }
    // Saved by SetUp and put back by TearDown.
    AssertionPresenter previous_ = nullptr;
    // Tests that create lasting objects reset this so TearDown accepts them.
    uint32_t heapStart_ = 0;
};

// Size of the header that starts every instance; the fields follow it directly.
constexpr int32_t kHeader = int32_t(sizeof(ObjectHeader));

TEST_F(ObjectsTest, InstancesTakeTheirSizeInWholeWords) {
    struct Case {
        int32_t instanceSize;
        uint32_t bytes;
    } cases[] = {
        {kHeader + 4, uint32_t(kHeader + 4)},  // 20 bytes: 5 words on i686
        {kHeader + 5, uint32_t(kHeader + 8)},  // 21 bytes: 6 words
        {kHeader - 4, uint32_t(kHeader)},      // never smaller than the header
    };
    // Each case allocates and frees one instance, so heap use must go up by exactly the rounded
    // size and come back down.
    for (const Case& c : cases) {
        TestClass t(nullptr, c.instanceSize);
        uint32_t before = RuntimeHeapBytesInUse();
        ObjectHandle o = CreateInstance(&t.cls);
        EXPECT_EQ(before + c.bytes, RuntimeHeapBytesInUse()) << c.instanceSize;
        EXPECT_EQ(1, o->refCount);
        EXPECT_EQ(&t.cls, o->cls);
        // The bytes after the header must all be zero on a fresh instance.
        const uint8_t* fields = reinterpret_cast<const uint8_t*>(o + 1);
        for (uint32_t i = 0; i < c.bytes - kHeader; ++i) EXPECT_EQ(0, fields[i]);
        // A new instance starts with one reference, so one unlock frees it.
        RuntimeUnlockObject(o);
        EXPECT_EQ(before, RuntimeHeapBytesInUse());
    }
}

// Removing b from the middle must link its neighbours c and a to each other; removing the head c
// must make a the head with no predecessor.
TEST_F(ObjectsTest, LiveListHoldsObjectsNewestFirst) {
    TestClass t;
    ObjectHandle a = CreateInstance(&t.cls);
    ObjectHandle b = CreateInstance(&t.cls);
    ObjectHandle c = CreateInstance(&t.cls);
    EXPECT_EQ(c, FirstLiveObject());
    EXPECT_EQ(nullptr, c->prevLive);
    RuntimeUnlockObject(b);
    EXPECT_EQ(a, c->nextLive);
    EXPECT_EQ(c, a->prevLive);
    RuntimeUnlockObject(c);
    EXPECT_EQ(a, FirstLiveObject());
    EXPECT_EQ(nullptr, a->prevLive);
    RuntimeUnlockObject(a);
}

void LogConstructor(ObjectHandle, ClassObject* cls) { g_log.push_back("ctor " + std::to_string(cls->index)); }
void LogDestructor(ObjectHandle o, ClassObject* cls) {
    g_log.push_back("dtor " + std::to_string(cls->index) + " refs " + std::to_string(o->refCount));
}

// Constructors run from the root class down and destructors from the leaf up, and a class with a
// null constructor is skipped while its destructor still runs.
TEST_F(ObjectsTest, ConstructorsRunRootFirstAndDestructorsDerivedFirst) {
    TestClass root, middle(&root.cls), leaf(&middle.cls);
    root.cls.index = 0;
    middle.cls.index = 1;
    leaf.cls.index = 2;
    for (TestClass* t : {&root, &middle, &leaf}) {
        t->cls.constructor = LogConstructor;
        t->cls.destructor = LogDestructor;
    }
    middle.cls.constructor = nullptr;  // a class without one is skipped
    ObjectHandle o = CreateInstance(&leaf.cls);
    EXPECT_EQ((std::vector<std::string>{"ctor 0", "ctor 2"}), g_log);
    g_log.clear();
    // A lock returns the same handle; the matching unlock must not destroy anything because one
    // reference remains.
    EXPECT_EQ(o, RuntimeLockObject(o));
    RuntimeUnlockObject(o);
    EXPECT_TRUE(g_log.empty());
    RuntimeUnlockObject(o);
    // Each destructor sees a count of 1, so the count is not dropped to zero before the
    // destructors run.
    EXPECT_EQ((std::vector<std::string>{"dtor 2 refs 1", "dtor 1 refs 1", "dtor 0 refs 1"}), g_log);
}

// A holder whose destructor releases the objects in its two fields.
struct Holder {
    // The header must be the first member so an ObjectHandle can be cast to a Holder.
    ObjectHeader header;
    ObjectHandle first;
    ObjectHandle second;
};

// Linear walk of the live list, used to see whether an object is still linked while its destructor
// runs.
bool IsLive(ObjectHandle object) {
    for (ObjectHandle o = FirstLiveObject(); o; o = o->nextLive)
        if (o == object) return true;
    return false;
}

void HolderDestructor(ObjectHandle o, ClassObject*) {
    auto* holder = reinterpret_cast<Holder*>(o);
    // "holder begin" means the holder had already left the live list when its destructor began.
    g_log.push_back(IsLive(o) ? "holder live" : "holder begin");
    RuntimeUnlockObject(holder->first);
    RuntimeUnlockObject(holder->second);
    g_log.push_back("holder end");
}

// The two unlocks inside the holder's destructor produce no destructor output until the holder's
// destructor ends; second, created last, is then destroyed before first.
TEST_F(ObjectsTest, ObjectsReleasedByADestructorAreDestroyedAfterItNewestFirst) {
    TestClass holderClass(nullptr, int32_t(sizeof(Holder)));
    holderClass.cls.destructor = HolderDestructor;
    TestClass firstClass, secondClass;
    firstClass.cls.destructor = [](ObjectHandle, ClassObject*) { g_log.push_back("first"); };
    secondClass.cls.destructor = [](ObjectHandle, ClassObject*) { g_log.push_back("second"); };

    auto* holder = reinterpret_cast<Holder*>(CreateInstance(&holderClass.cls));
    holder->first = CreateInstance(&firstClass.cls);
    holder->second = CreateInstance(&secondClass.cls);
    RuntimeUnlockObject(&holder->header);
    EXPECT_EQ((std::vector<std::string>{"holder begin", "holder end", "second", "first"}), g_log);
}

TEST_F(ObjectsTest, UnlockingADeadObjectIsAnAssertionAndChangesNothing) {
    TestClass t;
    ObjectHeader dead = {};
    dead.cls = &t.cls;
    // A count of zero or below marks the object dead; each unlock must leave the count as it was
    // and report one assertion.
    for (int32_t count : {0, -3}) {
        dead.refCount = count;
        RuntimeUnlockObject(&dead);
        EXPECT_EQ(count, dead.refCount);
    }
    ASSERT_EQ(2u, g_assertions.size());
    // Only the first message is matched against the expected assertion text and location.
    EXPECT_NE(std::string::npos, g_assertions[0].find("Failed Assertion: 4"));
    EXPECT_NE(std::string::npos, g_assertions[0].find("objects : 471"));

    // Null handles are accepted: locking and creating return null and unlocking returns without
    // touching memory.
    EXPECT_EQ(nullptr, RuntimeLockObject(nullptr));
    RuntimeUnlockObject(nullptr);
    EXPECT_EQ(nullptr, CreateInstance(nullptr));
}

// Base <- Derived, Other unrelated, Iface implemented by Derived.
class TypeTest : public ObjectsTest {
protected:
    // The table indices are fixed: 0 Base, 1 Derived, 2 Iface, 3 Other, 4 the root class, 5 an
    // empty slot; subOfDerived_ is deliberately left out of the table.
    void SetUp() override {
        ObjectsTest::SetUp();
        derived_.cls.superclass = &base_.cls;
        iface_.cls.isInterface = 1;
        implements_.interfaceClass = &iface_.cls;
        derived_.cls.interfaces = &implements_;
        table_[0] = &base_.cls;
        table_[1] = &derived_.cls;
        table_[2] = &iface_.cls;
        table_[3] = &other_.cls;
        table_[4] = RootClass();
        table_[5] = nullptr;  // a runtime class that could not be found
        SetClassTable(table_, 6);
    }
    // subOfDerived_ is built from derived_, which is declared first, so its superclass pointer
    // refers to an initialised member.
    TestClass base_, derived_, iface_, other_, subOfDerived_{&derived_.cls};
    InterfaceRecord implements_ = {};
    ClassObject* table_[6] = {};
};

TEST_F(TypeTest, IsaFollowsTheChainAndTheInterfacesOfTheChain) {
    // Stack headers with one reference, never added to the live list and never unlocked.
    ObjectHeader baseObject = {1, &base_.cls, nullptr, nullptr};
    ObjectHeader derivedObject = {1, &derived_.cls, nullptr, nullptr};
    ObjectHeader subObject = {1, &subOfDerived_.cls, nullptr, nullptr};
    struct Case {
        ObjectHandle object;
        int32_t index;
        uint8_t expected;
    } cases[] = {
        {&baseObject, 0, 1},    {&baseObject, 1, 0},    {&baseObject, 2, 0},    {&baseObject, 4, 1},
        {&derivedObject, 0, 1}, {&derivedObject, 1, 1}, {&derivedObject, 2, 1}, {&derivedObject, 3, 0},
        {&subObject, 2, 1},     {&subObject, 0, 1},     {&subObject, 5, 0},     {&subObject, 6, 0},
        {&subObject, -1, 0},    {nullptr, 0, 0},        {nullptr, 4, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, RuntimeObjectIsa(c.object, c.index)) << c.index;
        bool raised = false;
        try {
            // CheckCast raises only when the object is non-null and fails the type test, so null
            // passes every cast.
            RuntimeCheckCast(c.object, c.index);
        } catch (const RaisedLanguageException& e) {
            raised = true;
            EXPECT_EQ("IllegalCastException", e.className);
        }
        EXPECT_EQ(c.object && !c.expected, raised) << c.index;
    }
}

TEST_F(TypeTest, NewObjectChecksTheClassIndex) {
    ObjectHandle o = RuntimeNewObject(1);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(&derived_.cls, o->cls);
    RuntimeUnlockObject(o);
    EXPECT_TRUE(g_assertions.empty());

    // Indices -1 and 6 lie outside the six-entry table; each yields null and one assertion.
    for (int32_t index : {-1, 6}) EXPECT_EQ(nullptr, RuntimeNewObject(index));
    ASSERT_EQ(2u, g_assertions.size());
    // The second recorded message is checked for its expected assertion location.
    EXPECT_NE(std::string::npos, g_assertions[1].find("RuntimeMain : 1191"));
    // Index 5 is inside the table but holds no class.
    EXPECT_EQ(nullptr, RuntimeNewObject(5));  // unresolved entry: no object, no crash
}

TEST_F(ObjectsTest, ProjectObjectZeroIsNilWithoutATable) {
    // With no table, index 0 still answers null rather than failing the lookup.
    SetProjectItemTable(nullptr, 0);
    EXPECT_EQ(nullptr, RuntimeProjectObject(0));

    TestClass t;
    ObjectHandle item = CreateInstance(&t.cls);
    ObjectHandle items[2] = {nullptr, item};
    SetProjectItemTable(items, 2);
    // Entry 0 is null and index 2 is past the two entries.
    EXPECT_EQ(nullptr, RuntimeProjectObject(0));
    EXPECT_EQ(nullptr, RuntimeProjectObject(2));
    ObjectHandle got = RuntimeProjectObject(1);
    EXPECT_EQ(item, got);
    // Fetching an item adds a reference, so the caller must unlock what it gets.
    EXPECT_EQ(2, item->refCount);
    RuntimeUnlockObject(got);
    // The table is cleared before the last unlock so it never holds a freed object.
    SetProjectItemTable(nullptr, 0);
    RuntimeUnlockObject(item);
}

// Builds an unlinked handler whose name is a runtime string, released again by FreeHandler.
EventHandlerRecord* NewHandler(const char* name, void* routine, int32_t key = 0) {
    auto* h = new EventHandlerRecord{nullptr, NewStringFromCString(name), key, routine};
    return h;
}

void FreeHandler(EventHandlerRecord* h) {
    RuntimeUnlockString(h->name);
    delete h;
}

// The addresses of these slots serve only as distinct routine pointers; nothing calls them.
int g_routines[4];
void* Routine(int i) { return &g_routines[i]; }

TEST_F(ObjectsTest, EventHandlerNearestTheDeclaringClassWins) {
    // Base declares Paint; Middle and Leaf handle it; Redeclare (between
    // Middle and Bottom) declares an event of the same name; Bottom handles.
    EventDeclaration paint = {nullptr, "Paint", ""};
    EventDeclaration repaint = {nullptr, "PAINT", ""};
    // Each TestClass names only a member declared earlier in the same declaration as its
    // superclass, so every pointer it takes is to an initialised object.
    TestClass base, middle(&base.cls), leaf(&middle.cls), redeclare(&middle.cls), bottom(&redeclare.cls), unrelated,
        directRedeclare(&base.cls), directBottom(&directRedeclare.cls);
    base.cls.events = &paint;
    redeclare.cls.events = &repaint;
    EventDeclaration directRepaint = {nullptr, "paint", ""};
    directRedeclare.cls.events = &directRepaint;
    EventHandlerRecord* middleHandler = NewHandler("paint", Routine(1));
    EventHandlerRecord* leafHandler = NewHandler("Paint", Routine(2));
    EventHandlerRecord* bottomHandler = NewHandler("Paint", Routine(3));
    EventHandlerRecord* unrelatedHandler = NewHandler("Paint", Routine(0));
    // Handler and event names differ only in case, so matching must ignore case.
    middle.cls.handlers = middleHandler;
    leaf.cls.handlers = leafHandler;
    bottom.cls.handlers = bottomHandler;
    // The same record serves both bottom classes, so it is freed only once at the end.
    directBottom.cls.handlers = bottomHandler;
    unrelated.cls.handlers = unrelatedHandler;

    ObjectHeader baseObject = {1, &base.cls, nullptr, nullptr};
    ObjectHeader leafObject = {1, &leaf.cls, nullptr, nullptr};
    ObjectHeader bottomObject = {1, &bottom.cls, nullptr, nullptr};
    ObjectHeader unrelatedObject = {1, &unrelated.cls, nullptr, nullptr};
    // Leaf's own handler is passed over for Middle's: the handler closest to the declaring class
    // wins, not the one closest to the object.
    EXPECT_EQ(Routine(1), GetEventInstance(&leafObject, &paint));
    // Base declares Paint but handles nothing, so its objects get null.
    EXPECT_EQ(nullptr, GetEventInstance(&baseObject, &paint));
    // Bottom's handler belongs to the redeclared event; Middle's to Paint.
    EXPECT_EQ(Routine(3), GetEventInstance(&bottomObject, &repaint));
    EXPECT_EQ(Routine(1), GetEventInstance(&bottomObject, &paint));
    // Unrelated has a handler named Paint but does not descend from Base, so it does not count.
    EXPECT_EQ(nullptr, GetEventInstance(&unrelatedObject, &paint));
    // With no handler between the redeclaration and Base, Paint has none.
    ObjectHeader directObject = {1, &directBottom.cls, nullptr, nullptr};
    // A redeclaration of the name cuts the chain: directBottom's handler sits below
    // directRedeclare and belongs only to directRepaint.
    EXPECT_EQ(nullptr, GetEventInstance(&directObject, &paint));
    EXPECT_EQ(Routine(3), GetEventInstance(&directObject, &directRepaint));
    EXPECT_EQ(nullptr, GetEventInstance(nullptr, &paint));

    for (EventHandlerRecord* h : {middleHandler, leafHandler, bottomHandler, unrelatedHandler}) FreeHandler(h);
}

TEST_F(ObjectsTest, HookCodeIsFoundByKeyFromTheObjectsOwnClassUp) {
    TestClass base, derived(&base.cls);
    EventHandlerRecord* baseFirst = NewHandler("Open", Routine(0), 7);
    EventHandlerRecord* baseSecond = NewHandler("Close", Routine(1), 9);
    baseFirst->next = baseSecond;
    EventHandlerRecord* derivedOwn = NewHandler("Open", Routine(2), 7);
    base.cls.handlers = baseFirst;
    derived.cls.handlers = derivedOwn;
    ObjectHeader object = {1, &derived.cls, nullptr, nullptr};
    // The search starts at the object's own class, so Derived's key 7 is found before Base's.
    EXPECT_EQ(Routine(2), RuntimeFindHookCode(&object, 7));
    // Key 9 is reached through Base's list after its first entry, so the walk follows each class's
    // next links.
    EXPECT_EQ(Routine(1), RuntimeFindHookCode(&object, 9));
    EXPECT_EQ(nullptr, RuntimeFindHookCode(&object, 8));
    EXPECT_EQ(nullptr, RuntimeFindHookCode(nullptr, 7));
    for (EventHandlerRecord* h : {baseFirst, baseSecond, derivedOwn}) FreeHandler(h);
}

TEST_F(ObjectsTest, VirtualMethodsComeFromTheObjectsClassTable) {
    void* table[3] = {nullptr, Routine(1), Routine(2)};
    TestClass t;
    t.cls.methodTable = table;
    t.cls.methodTableSize = 3;
    ObjectHeader object = {1, &t.cls, nullptr, nullptr};
    EXPECT_EQ(Routine(2), FindVTableCode(&object, 2));
    EXPECT_EQ(Routine(1), FindVTableCode(&object, 1));
    // A slot equal to the table size and a negative slot both answer null instead of reading
    // outside the table.
    for (int32_t slot : {3, -1}) EXPECT_EQ(nullptr, FindVTableCode(&object, slot));
}

// Records go through the runtime allocator because classes on the process-wide list keep them
// after the test.
MethodRecord* NewMethod(const char* name, void* routine) {
    auto* m = static_cast<MethodRecord*>(RuntimeAllocateRecord(sizeof(MethodRecord)));
    m->name = NewStringFromCString(name);
    m->routine = routine;
    return m;
}

// Runs without the fixture, since these classes stay on the process-wide list and would trip the
// fixture's live and heap checks.
TEST(InterfaceTablesTest, SlotsFollowTheInterfacesDeclarationOrder) {
    g_assertions.clear();
    AssertionPresenter previous = SetAssertionPresenter(RecordAssertion);

    // Classes of the process-wide list live on for the rest of the run.
    ClassObject* iface = NewClassObject();
    iface->isInterface = 1;
    iface->methods = NewMethod("Alpha", nullptr);
    iface->methods->next = NewMethod("Beta", nullptr);
    ClassObject* base = NewClassObject();
    // Spelled in lower case to show that Beta can be supplied by a superclass and matched
    // regardless of case.
    base->methods = NewMethod("beta", Routine(2));
    ClassObject* impl = NewClassObject();
    impl->superclass = base;
    impl->methods = NewMethod("Alpha", Routine(1));
    impl->interfaces = static_cast<InterfaceRecord*>(RuntimeAllocateRecord(sizeof(InterfaceRecord)));
    impl->interfaces->interfaceClass = iface;
    ClassObject* sub = NewClassObject();
    sub->superclass = impl;
    ClassObject* table[] = {iface, impl, sub, base};
    SetClassTable(table, 4);

    ASSERT_TRUE(BuildInterfaceTables());
    EXPECT_TRUE(g_assertions.empty());
    // Interface methods are numbered from 1 in declaration order, and Beta is flagged as an
    // interface method.
    EXPECT_EQ(1, iface->methods->slot);
    EXPECT_EQ(2, iface->methods->next->slot);
    EXPECT_TRUE(iface->methods->next->flags & kMethodIsInterfaceMethod);
    EXPECT_EQ(0, impl->methods->slot);
    // Impl's interface record counts both methods, one its own and one inherited from Base.
    EXPECT_EQ(2, impl->interfaces->methodCount);

    ObjectHeader subObject = {1, sub, nullptr, nullptr};
    ObjectHeader baseObject = {1, base, nullptr, nullptr};
    // Slot 0 and slot 3 fall outside the two interface methods; Sub, which declares nothing
    // itself, uses Impl's table.
    EXPECT_EQ(nullptr, FindInterfaceVTableCode(&subObject, 0, 0));
    EXPECT_EQ(Routine(1), FindInterfaceVTableCode(&subObject, 1, 0));
    EXPECT_EQ(Routine(2), FindInterfaceVTableCode(&subObject, 2, 0));
    EXPECT_EQ(nullptr, FindInterfaceVTableCode(&subObject, 3, 0));
    // Base supplies Beta's code but implements no interface, so it has no table to consult.
    EXPECT_EQ(nullptr, FindInterfaceVTableCode(&baseObject, 1, 0));
    EXPECT_EQ(nullptr, FindInterfaceVTableCode(nullptr, 1, 0));

    // A class that lacks an interface method fails its build.
    ClassObject* broken = NewClassObject();
    broken->methods = NewMethod("Alpha", Routine(3));
    broken->interfaces = static_cast<InterfaceRecord*>(RuntimeAllocateRecord(sizeof(InterfaceRecord)));
    broken->interfaces->interfaceClass = iface;
    // The missing Beta produces a failed build and two assertions, each checked for its expected
    // text and location.
    EXPECT_FALSE(BuildInterfaceTables());
    ASSERT_EQ(2u, g_assertions.size());
    EXPECT_NE(std::string::npos, g_assertions[0].find("Failed Assertion: 2"));
    EXPECT_NE(std::string::npos, g_assertions[0].find("objects : 2398"));
    EXPECT_NE(std::string::npos, g_assertions[1].find("Failed Assertion: 4"));
    EXPECT_NE(std::string::npos, g_assertions[1].find("objects : 6088"));

    // Once the method exists, the next build fills the table anew.
    broken->methods->next = NewMethod("Beta", Routine(0));
    g_assertions.clear();
    // The rebuild fills Broken's table and leaves Impl's entries as they were.
    EXPECT_TRUE(BuildInterfaceTables());
    EXPECT_TRUE(g_assertions.empty());
    EXPECT_EQ(Routine(0), broken->interfaces->methodTable[2]);
    EXPECT_EQ(Routine(2), impl->interfaces->methodTable[2]);

    // The class table is cleared and the presenter restored by hand, since no fixture does it
    // here.
    SetClassTable(nullptr, 0);
    SetAssertionPresenter(previous);
}

TEST(BuiltinClassesTest, DefinitionsRegisterClassesWithTheirMembers) {
    // Each property entry gives a name, a kind, an object class name or null, a flag, a getter, a
    // setter or null, and a parameter.
    const BuiltinPropertyDefinition properties[] = {
        {"Caption", kPropertyString, nullptr, 0, Routine(0), Routine(1), 16},
        {"Backdrop", kPropertyObject, "Picture", 0, Routine(2), nullptr, 20},
    };
    const BuiltinMethodDefinition methods[] = {{"Refresh", Routine(3)}, {"Close", Routine(1)}};
    const BuiltinEventDefinition events[] = {{"Paint", "g as Graphics"}, {"Open", nullptr}};
    ClassObject* controlClass =
        ClassKit("TestControl").InstanceSize(40).Properties(properties).Methods(methods).Events(events).Define();
    // The superclass is found by name with different case; a class given none, like TestControl,
    // gets the root class.
    ClassObject* labelClass =
        ClassKit("TestLabel").AlternateName("test/lang/Label").Superclass("testcontrol").ExceptionClass().Define();

    EXPECT_EQ(kClassMarker, labelClass->marker);
    EXPECT_EQ(controlClass, labelClass->superclass);
    EXPECT_EQ(RootClass(), controlClass->superclass);
    // The label declares no size of its own and takes its superclass's 40.
    EXPECT_EQ(40, labelClass->instanceSize);
    EXPECT_EQ(1, labelClass->builtIn);
    EXPECT_EQ(1, labelClass->secondFlag);
    EXPECT_EQ(-1, labelClass->index);
    // The most recently defined class heads the list.
    EXPECT_EQ(labelClass, FirstClass());
    // Lookup ignores case and accepts the alternate name as well as the primary one; a prefix such
    // as "TestLabe" does not match.
    EXPECT_EQ(labelClass, FindBuiltinClass("TESTLABEL"));
    EXPECT_EQ(labelClass, FindBuiltinClass("Test/Lang/Label"));
    EXPECT_EQ(RootClass(), FindBuiltinClass("object"));
    EXPECT_EQ(nullptr, FindBuiltinClass("TestLabe"));

    // The property is declared on TestControl and found from the label, so lookup climbs the
    // superclass chain; the length must cover the whole name, as "Back" with 4 finds nothing.
    const PropertyRecord* backdrop = FindProperty(labelClass, "BACKDROP", 8);
    ASSERT_NE(nullptr, backdrop);
    EXPECT_STREQ("Picture", backdrop->objectClassName);
    EXPECT_EQ(20, backdrop->parameter);
    EXPECT_EQ(nullptr, FindProperty(labelClass, "Back", 4));
    ASSERT_NE(nullptr, controlClass->methods);
    // Methods keep the order in which they were defined.
    EXPECT_EQ("Refresh", std::string(StringBytes(controlClass->methods->name)));
    EXPECT_EQ(Routine(1), controlClass->methods->next->routine);
    const EventDeclaration* open = FindEventDeclaration(labelClass, "open");
    ASSERT_NE(nullptr, open);
    // Open is the second declaration on TestControl, found from the label regardless of case; its
    // null parameter list is stored as an empty string.
    EXPECT_EQ(controlClass->events->next, open);
    EXPECT_STREQ("", open->parameters);

    // The nearest name skips anonymous classes.
    ClassObject anonymous = {};
    anonymous.superclass = labelClass;
    // The anonymous class has no name, so the search moves up to the label and returns the label's
    // own string.
    EXPECT_EQ(labelClass->name, NearestClassName(&anonymous));
}

class DiagnosticsTest : public ObjectsTest {};

TEST_F(DiagnosticsTest, CountersSkipTheRuntimeObject) {
    // Each call hands back the same singleton with an added reference, so both are unlocked below.
    ObjectHandle runtime = RuntimeDebugInstance();
    ObjectHandle again = RuntimeDebugInstance();
    EXPECT_EQ(runtime, again);
    RuntimeUnlockObject(again);
    RuntimeUnlockObject(runtime);
    EXPECT_EQ("Runtime", std::string(StringBytes(runtime->cls->name)));
    heapStart_ = RuntimeHeapBytesInUse();  // the singleton stays for good

    // The counters leave out the singleton itself, so with nothing else live the count is 0.
    EXPECT_EQ(0, RuntimeDebugObjectCount(runtime));
    ClassObject named = {};
    named.instanceSize = kDefaultInstanceSize;
    named.name = NewStringFromCString("Gadget");
    ClassObject anonymousBase = {};
    anonymousBase.instanceSize = kDefaultInstanceSize;
    // Copies share instanceSize; anonymous and its base both lack names, while namedSub has none
    // of its own but inherits "Gadget".
    ClassObject anonymous = anonymousBase;
    anonymous.superclass = &anonymousBase;
    ClassObject namedSub = anonymousBase;
    namedSub.superclass = &named;
    ObjectHandle gadget = CreateInstance(&namedSub);
    // The extra lock gives gadget two references, which the refs counter must report and which
    // need two unlocks at the end.
    RuntimeLockObject(gadget);
    ObjectHandle unnamed = CreateInstance(&anonymous);

    EXPECT_EQ(2, RuntimeDebugObjectCount(runtime));
    // Index 0 is the newest object; each ID is the object's address XOR a fixed mask.
    EXPECT_EQ((uint32_t(reinterpret_cast<uintptr_t>(unnamed)) ^ 0x63F0C1u), RuntimeDebugObjectID(runtime, 0));
    EXPECT_EQ((uint32_t(reinterpret_cast<uintptr_t>(gadget)) ^ 0x63F0C1u), RuntimeDebugObjectID(runtime, 1));
    EXPECT_EQ(2, RuntimeDebugObjectRefs(runtime, 1));
    EXPECT_EQ(1, RuntimeDebugObjectRefs(runtime, 0));
    // Index 2 is past the two counted objects and -1 is negative; both give zero or null.
    for (int32_t n : {2, -1}) {
        EXPECT_EQ(0u, RuntimeDebugObjectID(runtime, n));
        EXPECT_EQ(0, RuntimeDebugObjectRefs(runtime, n));
        EXPECT_EQ(nullptr, RuntimeDebugObjectClass(runtime, n));
    }
    // The name comes from the nearest named ancestor and is a new string the caller must unlock.
    StringHandle className = RuntimeDebugObjectClass(runtime, 1);
    EXPECT_EQ("Gadget", std::string(StringBytes(className), size_t(StringLength(className))));
    RuntimeUnlockString(className);
    // The unnamed object has no named class anywhere in its chain, so no name is returned.
    EXPECT_EQ(nullptr, RuntimeDebugObjectClass(runtime, 0));
    EXPECT_EQ(int32_t(RuntimeHeapBytesInUse()), RuntimeDebugMemoryUsed());

    const char* path = "objects_test_dump.txt";
    StringHandle pathString = NewStringFromCString(path);
    // Sampled before the dump, since the header line of the dump is expected to report this
    // figure.
    uint32_t used = RuntimeHeapBytesInUse();
    debugDumpObjects(pathString);
    RuntimeUnlockString(pathString);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::remove(path);
    // Lines end in CRLF; unlike the counters, the dump counts the singleton and lists each object
    // newest first, with a placeholder for one without a class name.
    EXPECT_EQ(std::to_string(used) + " used in heap1\r\n3 objects\r\n<Unnamed object class>\r\nGadget\r\nRuntime\r\n",
              text.str());

    // Gadget is unlocked twice to match its creation and the extra lock.
    RuntimeUnlockObject(unnamed);
    RuntimeUnlockObject(gadget);
    RuntimeUnlockObject(gadget);
    RuntimeUnlockString(named.name);
    // With both test objects gone the singleton heads the list, and TearDown's check of the live
    // list accepts it.
    EXPECT_EQ(runtime, FirstLiveObject());
    // The runtime object is the only survivor; leave the list check to it.
    EXPECT_EQ(nullptr, runtime->nextLive);
}

}  // namespace
