/*
 * Tests how deferred member names are resolved, each name being a kind letter, an optional class
 * name ending in "!", and a member name. DefineClasses registers a base and a derived builtin
 * class once per process. The fixture sends assertion messages and debug output into two globals
 * and restores the previous hooks in TearDown. Each case checks three things: the routine address
 * that FindDeferredMember answers for the split name, whether any assertion fired, and the exact
 * captured output. Global members go through the finder installed with SetGlobalMemberFinder,
 * which TearDown clears so no later test inherits it.
 */
#include "runtime/core/image/memberfinder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/base/assertion.h"
#include "runtime/core/base/debugoutput.h"
#include "runtime/core/objects/classkit.h"

namespace {

using namespace vx;

// Every routine has its own address, so a case can tell which definition a lookup picked;
// BaseCount and DerivedCount also return different values.
int32_t BaseCount(ObjectHandle, int32_t) { return 1; }
void BaseCountSet(ObjectHandle, int32_t, int32_t) {}
int32_t DerivedCount(ObjectHandle, int32_t) { return 2; }
StringHandle Caption(ObjectHandle, int32_t) { return nullptr; }
void Refresh(ObjectHandle) {}
void RefreshAgain(ObjectHandle) {}
void Open(ObjectHandle) {}
void GlobalBeep() {}
void GlobalBeepSecond() {}

// Filled by the hooks that SetUp installs; the loop clears both before each case, so a message is
// charged only to the case that produced it.
std::vector<std::string> g_assertions;
std::string g_debugOutput;

// Answers only for the member Beep, with a different routine for kind 'W' than for any other kind,
// so the cases show whether the kind letter is passed through. GBeep expects nullptr even though
// this function would answer GlobalBeep for 'G', so property kinds never reach it.
void* GlobalFinder(char kind, const std::string& member) {
    if (member != "Beep") return nullptr;
    return kind == 'W' ? RoutineAddress(GlobalBeepSecond) : RoutineAddress(GlobalBeep);
}

// FinderBase has Count (get/set) and Refresh twice (the first one counts);
// FinderDerived overrides Count's getter and adds Caption and Open.
void DefineClasses() {
    // Class registration outlives a single test, so only the first call defines the classes; every
    // later SetUp finds FinderBase and returns.
    if (FindBuiltinClass("FinderBase")) return;
    const BuiltinPropertyDefinition baseProperties[] = {Property("Count", BaseCount, BaseCountSet)};
    // The two names differ only in case and lookups ignore case, so MFinderDerived!Refresh expects
    // the first one registered, Refresh, not RefreshAgain.
    const BuiltinMethodDefinition baseMethods[] = {Method("Refresh", Refresh), Method("refresh", RefreshAgain)};
    ClassKit("FinderBase").Properties(baseProperties).Methods(baseMethods).Define();
    const BuiltinPropertyDefinition derivedProperties[] = {ReadOnlyProperty("Count", DerivedCount),
                                                           ReadOnlyProperty("Caption", Caption)};
    const BuiltinMethodDefinition derivedMethods[] = {Method("Open", Open)};
    // The superclass is named by string, so FinderBase is defined first, on the line above.
    ClassKit("FinderDerived").Superclass("FinderBase").Properties(derivedProperties).Methods(derivedMethods).Define();
}

class MemberFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        DefineClasses();
        g_assertions.clear();
        g_debugOutput.clear();
        // The presenter records the message and returns true; the previous presenter is kept so
        // TearDown can put it back.
        previousPresenter_ = SetAssertionPresenter([](const char* m) {
            g_assertions.push_back(m);
            return true;
        });
        previousOutput_ = SetDebugOutputCaptureForTesting([](const char* t) { g_debugOutput += t; });
    }
    void TearDown() override {
        SetAssertionPresenter(previousPresenter_);
        SetDebugOutputCaptureForTesting(previousOutput_);
        // Clears the global finder so GlobalMembersAreNotFoundWithoutThePluginHost sees none,
        // whatever order the tests run in.
        SetGlobalMemberFinder(nullptr);
    }
    AssertionPresenter previousPresenter_ = nullptr;
    DebugOutputCapture previousOutput_ = nullptr;
};

// want is the expected routine address or nullptr, assertion says whether at least one assertion
// message is expected, and debugOutput is the exact text expected in the capture.
struct Case {
    const char* name;  // the link name without its leading "!"
    void* want;
    bool assertion;
    const char* debugOutput;
};

TEST_F(MemberFinderTest, ResolvesMembersOfRuntimeClassesByKindCaseAndFirstMatch) {
    SetGlobalMemberFinder(GlobalFinder);
    // Class and member both match regardless of case, as GFINDERBASE!count shows; M!Beep, with an
    // empty class, resolves like MBeep.
    const Case cases[] = {
        {"GFinderBase!Count", RoutineAddress(BaseCount), false, ""},
        {"SFinderBase!Count", RoutineAddress(BaseCountSet), false, ""},
        {"GFINDERBASE!count", RoutineAddress(BaseCount), false, ""},
        // The nearest class's property wins; a read-only property has no setter.
        {"GFinderDerived!Count", RoutineAddress(DerivedCount), false, ""},
        {"SFinderDerived!Count", nullptr, false, ""},
        {"GFinderDerived!Caption", RoutineAddress(Caption), false, ""},
        // Methods: inherited, first registered of two equal names.
        {"MFinderDerived!Refresh", RoutineAddress(Refresh), false, ""},
        {"MFINDERDERIVED!open", RoutineAddress(Open), false, ""},
        {"WFinderDerived!Open", nullptr, false, ""},
        {"MFinderBase!Open", nullptr, false, ""},
        {"GFinderBase!Refresh", nullptr, false, ""},
        // Globals go to the plug-in host's finder; properties have no globals.
        {"MBeep", RoutineAddress(GlobalBeep), false, ""},
        {"M!Beep", RoutineAddress(GlobalBeep), false, ""},
        {"WBeep", RoutineAddress(GlobalBeepSecond), false, ""},
        {"GBeep", nullptr, false, ""},
        {"MNoSuchGlobal", nullptr, false, ""},
        // A missing class is reported, then the member is looked up as a global.
        {"MNoSuchClass!Beep", RoutineAddress(GlobalBeep), true, "Unable to load class: NoSuchClass\n"},
        {"GNoSuchClass!Count", nullptr, true, "Unable to load class: NoSuchClass\n"},
        // Unknown kinds.
        {"QFinderBase!Count", nullptr, true, ""},
        {"Q", nullptr, true, ""},
    };
    for (const Case& c : cases) {
        g_assertions.clear();
        g_debugOutput.clear();
        // The name is first split by SplitDeferredMemberName, and FindDeferredMember works on the
        // split form.
        EXPECT_EQ(FindDeferredMember(SplitDeferredMemberName(c.name)), c.want) << c.name;
        EXPECT_EQ(!g_assertions.empty(), c.assertion) << c.name;
        EXPECT_EQ(g_debugOutput, c.debugOutput) << c.name;
    }
}

// No finder is installed in this test and TearDown clears any earlier one, so a global lookup
// answers nullptr and, unlike a missing class, raises no assertion.
TEST_F(MemberFinderTest, GlobalMembersAreNotFoundWithoutThePluginHost) {
    EXPECT_EQ(FindDeferredMember(SplitDeferredMemberName("MBeep")), nullptr);
    EXPECT_TRUE(g_assertions.empty());
}

}  // namespace
