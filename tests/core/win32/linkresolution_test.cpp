/*
 * Tests how the runtime's link resolver turns names from an image's link records into addresses:
 * runtime entry names matched ignoring case, the plug-in interface's names for runtime routines,
 * "!X" names that load an external library and routine, and "!M"/"!G" names that are deferred and
 * patched once a member finder is set. The fixture installs the generated entry table, points
 * g_image at a zeroed 64-byte code buffer it owns and counts assertion reports instead of
 * presenting them, restoring the image, the presenter and the finder afterwards. Deferred sites
 * are rel32 fields read with Site and turned into absolute addresses with Target.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "runtime/core/base/assertion.h"
#include "runtime/core/win32/entrytable.h"
#include "runtime/core/image/imageformat.h"
#include "runtime/core/win32/imagelink.h"
#include "runtime/core/objects/objects.h"
#include "runtime/core/text/string.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/main/win32/runtimemain.h"

namespace {

using namespace vx;
using namespace vx::image;

// Narrows a pointer to 32 bits; the comparisons below expect addresses that fit, as in a 32-bit
// process.
uint32_t Address(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

int g_assertions = 0;
// Counts each assertion report in g_assertions instead of presenting it, so a test can see whether
// resolved code reported.
bool CountAssertion(const char*) {
    ++g_assertions;
    return true;
}

class LinkResolution : public ::testing::Test {
protected:
    // g_image is saved, then pointed at the zeroed buffer so that link patches land in memory the
    // test owns.
    void SetUp() override {
        g_assertions = 0;
        InstallEntryTable(GeneratedEntryTable());
        previous_ = SetAssertionPresenter(CountAssertion);
        code_.assign(64, 0);
        saved_ = g_image;
        g_image.code = code_.data();
        g_image.codeSize = uint32_t(code_.size());
    }
    // Clears any deferred finder a test set, so it cannot carry over into the next test.
    void TearDown() override {
        g_image = saved_;
        SetAssertionPresenter(previous_);
        SetDeferredMemberFinder(nullptr);
    }
    // The little-endian word at a code offset: a rel32 field once patched, and before that the
    // offset of the next site in the chain.
    uint32_t Site(uint32_t offset) const { return ReadLE32(code_.data() + offset); }
    // The address a patched rel32 site leads to.
    uint32_t Target(uint32_t offset) const { return Site(offset) + Address(code_.data()) + offset + 4; }

    // A fresh resolver per call; head is the code offset of the first site for the name, which
    // deferred names keep for patching later.
    LinkNameResult Resolve(const std::string& name, uint32_t* address, std::string* message, uint32_t head = 0) {
        RuntimeLinkResolver resolver;
        return resolver.Resolve(name, head, address, message);
    }

    std::vector<uint8_t> code_;
    LoadedImage saved_;
    AssertionPresenter previous_ = nullptr;
};

TEST_F(LinkResolution, EntryNamesIgnoreCaseInLinkingAndInThePluginResolver) {
    const uint32_t expected = Address(reinterpret_cast<void*>(&RuntimeLockString));
    for (const char* name : {"RuntimeLockString", "runtimelockstring", "RUNTIMELOCKSTRING"}) {
        uint32_t address = 0;
        std::string message;
        EXPECT_EQ(LinkNameResult::kRoutine, Resolve(name, &address, &message)) << name;
        EXPECT_EQ(expected, address) << name;
        // RuntimeResolveEntryName ignores case the same way; empty and null names give null
        // instead of failing.
        EXPECT_EQ(expected, Address(RuntimeResolveEntryName(name))) << name;
    }
    EXPECT_EQ(nullptr, RuntimeResolveEntryName("NoSuchEntry"));
    EXPECT_EQ(nullptr, RuntimeResolveEntryName(""));
    EXPECT_EQ(nullptr, RuntimeResolveEntryName(nullptr));
}

// The plug-in interface's own names for runtime routines resolve to those
// routines; names of subsystems this runtime lacks resolve to nothing, so
// the plug-ins' wrappers answer zero.
TEST_F(LinkResolution, ThePluginInterfaceNamesResolve) {
    const struct {
        const char* name;
        const void* routine;
    } provided[] = {
        {"VEXALockObject", reinterpret_cast<void*>(&RuntimeLockObject)},
        {"VEXAUnlockObject", reinterpret_cast<void*>(&RuntimeUnlockObject)},
        {"VEXALockString", reinterpret_cast<void*>(&RuntimeLockString)},
        {"VEXAUnlockString", reinterpret_cast<void*>(&RuntimeUnlockString)},
        {"VEXAYieldToVX", reinterpret_cast<void*>(&RuntimeBackgroundTask)},
        {"GetControlBounds", RuntimeResolveEntryName("PluginGetControlBounds")},
    };
    for (const auto& p : provided) {
        EXPECT_NE(nullptr, p.routine) << p.name;
        EXPECT_EQ(p.routine, RuntimeResolveEntryName(p.name)) << p.name;
    }
    for (const char* name : {"VEXAinRuntime", "VEXAGetVXVersion", "stringGetter", "stringSetter", "objGetter",
                             "objSetter", "RuntimeSetFocus", "clearFocus"})
        EXPECT_NE(nullptr, RuntimeResolveEntryName(name)) << name;
    // The resolved pointers are called directly: VEXAinRuntime answers 1 and VEXAGetVXVersion 5.
    EXPECT_EQ(1, reinterpret_cast<uint8_t (*)()>(RuntimeResolveEntryName("VEXAinRuntime"))());
    EXPECT_EQ(5, reinterpret_cast<int32_t (*)()>(RuntimeResolveEntryName("VEXAGetVXVersion"))());
    for (const char* name : {"getMoviePlayerController", "getMovieMovie", "VEXAenterMovies", "RegisterDataSource",
                             "RegisterDataSourceInterface", "DesignAddDataSource"})
        EXPECT_EQ(nullptr, RuntimeResolveEntryName(name)) << name;
}

TEST_F(LinkResolution, UnknownEntriesLeadToAReportInsteadOfAnArbitraryAddress) {
    uint32_t address = 0;
    std::string message;
    // An unknown name still resolves as a routine with a nonzero address; nothing is reported at
    // link time, and calling it raises exactly one assertion.
    EXPECT_EQ(LinkNameResult::kRoutine, Resolve("NoSuchEntry", &address, &message));
    ASSERT_NE(0u, address);
    EXPECT_EQ(0, g_assertions);
    reinterpret_cast<uint32_t (*)()>(uintptr_t(address))();
    EXPECT_EQ(1, g_assertions);
}

TEST_F(LinkResolution, ExternalLibrariesLoadOnceInAnyLetterCase) {
    // Two names whose library part differs only in letter case must add a single library to the
    // count.
    int before = LoadedExternalLibraryCount();
    uint32_t first = 0, second = 0;
    std::string message;
    ASSERT_EQ(LinkNameResult::kRoutine, Resolve("!Xversion.dll!GetFileVersionInfoSizeA", &first, &message));
    ASSERT_EQ(LinkNameResult::kRoutine, Resolve("!XVERSION.DLL!VerQueryValueA", &second, &message));
    EXPECT_EQ(before + 1, LoadedExternalLibraryCount());
    HMODULE version = GetModuleHandleA("version.dll");
    ASSERT_NE(nullptr, version);
    // The addresses match those the system loader gives for the same exports.
    EXPECT_EQ(Address(reinterpret_cast<void*>(GetProcAddress(version, "GetFileVersionInfoSizeA"))), first);
    EXPECT_EQ(Address(reinterpret_cast<void*>(GetProcAddress(version, "VerQueryValueA"))), second);
}

TEST_F(LinkResolution, ExternalFailuresCarryTheirMessages) {
    uint32_t address = 0;
    std::string message;
    EXPECT_EQ(LinkNameResult::kFailed, Resolve("!Xno_such_library.dll!Foo", &address, &message));
    EXPECT_EQ(
        "The application could not be loaded because a necessary shared library no_such_library.dll could "
        "not be found.",
        message);
    // A library that failed once is remembered and fails again without a new load.
    EXPECT_EQ(LinkNameResult::kFailed, Resolve("!XNO_SUCH_LIBRARY.DLL!Bar", &address, &message));
    // A library that loads but lacks the routine gets the second message form.
    EXPECT_EQ(LinkNameResult::kFailed, Resolve("!Xkernel32.dll!NoSuchRoutine", &address, &message));
    EXPECT_EQ(
        "The application could not be loaded because the routine NoSuchRoutine could not be found in the "
        "shared library kernel32.dll.",
        message);
}

TEST_F(LinkResolution, LinkImageReportsTheFailingRecordAsAString) {
    // A chain record: its kind byte, four zero bytes, then the name after a one-byte length.
    std::vector<uint8_t> link = {kLinkRecordChain, 0, 0, 0, 0};
    std::string name = "!Xkernel32.dll!Missing";
    link.push_back(uint8_t(name.size()));
    link.insert(link.end(), name.begin(), name.end());
    StringHandle message = nullptr;
    // LinkImage returns false and hands the message back as a runtime string, which the test
    // unlocks.
    EXPECT_FALSE(LinkImage(link.data(), uint32_t(link.size()), &message));
    EXPECT_STREQ(
        "The application could not be loaded because the routine Missing could not be found in the shared "
        "library kernel32.dll.",
        StringBytes(message));
    RuntimeUnlockString(message);
}

uint32_t g_found = 0;
std::vector<std::string> g_asked;
// Records each query as kind|class|member and answers only Frob; any other member gets 0, not
// found.
uint32_t FakeFinder(const DeferredMemberName& name) {
    g_asked.push_back(std::string(1, name.kind) + "|" + name.className + "|" + name.member);
    return name.member == "Frob" ? g_found : 0;
}

TEST_F(LinkResolution, DeferredMembersArePatchedNewestFirstAfterPluginsLoad) {
    // Site 4 links to 16, whose word is 0 in the zeroed buffer, so Frob's chain is 4 then 16; site
    // 8 holds 0 and is a chain of one.
    WriteLE32(code_.data() + 4, 16);  // chain 4 -> 16
    WriteLE32(code_.data() + 8, 0);
    uint32_t address = 0;
    std::string message;
    // Both names come back deferred; head tells the resolver where each chain starts.
    EXPECT_EQ(LinkNameResult::kDeferred, Resolve("!MWidget!Frob", &address, &message, 4));
    EXPECT_EQ(LinkNameResult::kDeferred, Resolve("!GMissing", &address, &message, 8));
    EXPECT_EQ(16u, Site(4));  // untouched until the deferred pass

    g_found = 0x12345678;
    g_asked.clear();
    SetDeferredMemberFinder(FakeFinder);
    ResolvePendingLinks();
    // The finder is asked for the newest deferred name first, "!GMissing", whose class part is
    // empty, then "!MWidget!Frob".
    EXPECT_EQ((std::vector<std::string>{"G||Missing", "M|Widget|Frob"}), g_asked);
    // Every site along Frob's chain now leads to the finder's address.
    EXPECT_EQ(g_found, Target(4));
    EXPECT_EQ(g_found, Target(16));
    // The member that was not found leads to the report, never to address 0.
    EXPECT_NE(0u, Target(8));
    EXPECT_NE(uint32_t(0), Site(8));

    g_asked.clear();
    ResolvePendingLinks();  // the list is empty afterwards
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(LinkResolution, AMissingClassIsReportedByTheDefaultFinder) {
    uint32_t address = 0;
    std::string message;
    // No finder is set here, as TearDown clears it, so resolving the pending link falls to the
    // default finder, which cannot find the class and raises one assertion.
    Resolve("!MNoSuchClass!Frob", &address, &message, 0);
    ResolvePendingLinks();
    EXPECT_EQ(1, g_assertions);
}

}  // namespace
