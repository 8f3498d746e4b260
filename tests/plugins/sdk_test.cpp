// The plug-in SDK natively: VEXAPluginMain declares version 5 and runs the
// plug-in's registrations; a wrapper whose entry is missing answers zero,
// calls nothing and asks again on the next call; the string helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "morvaneplugin.h"

// Each lazy wrapper looks up its own name through the resolver given to VEXAPluginMain. When the
// lookup misses, the wrapper returns zero (or nothing, for the void form) and keeps no record of
// the miss, so the next call asks again. When the lookup finds the entry, the wrapper keeps it and
// does not ask again.
VX_LAZY_ENTRY(int32_t, LateEntry, (int32_t x), (x))
VX_LAZY_ENTRY_VOID(MissingProcedure, (int32_t x), (x))

namespace {

// Counts the requests for each name; the tests clear it after VEXAPluginMain so that only the
// wrappers' own lookups are counted.
std::map<std::string, int> g_asked;
// LateEntry can be found only after a test sets this flag, and nothing in this file resets it.
bool g_lateExists = false;
// Set through Version when the SDK calls RegisterPluginVersion; g_entryRan is set by PluginEntry
// at the end of the file.
int32_t g_version = 0;
bool g_entryRan = false;

int32_t Late(int32_t x) { return x + 1; }
void Version(int32_t v) { g_version = v; }

// Counts every request first, then answers only RegisterPluginVersion, and LateEntry while
// g_lateExists is set; every other name gives null.
void* Resolve(const char* name) {
    ++g_asked[name];
    if (std::strcmp(name, "RegisterPluginVersion") == 0) return reinterpret_cast<void*>(Version);
    if (std::strcmp(name, "LateEntry") == 0 && g_lateExists) return reinterpret_cast<void*>(Late);
    return nullptr;
}

TEST(PluginSdkTest, MainDeclaresVersionFiveAndRegisters) {
    VEXAPluginMain(Resolve);
    EXPECT_EQ(g_version, 5);
    EXPECT_TRUE(g_entryRan);
}

TEST(PluginSdkTest, AMissingEntryAnswersZeroAndIsAskedForAgain) {
    VEXAPluginMain(Resolve);
    g_asked.clear();
    EXPECT_EQ(LateEntry(1), 0);
    EXPECT_EQ(LateEntry(2), 0);
    MissingProcedure(3);
    // LateEntry was asked for on both missed calls, so a null answer is not remembered.
    EXPECT_EQ(g_asked["LateEntry"], 2);
    EXPECT_EQ(g_asked["MissingProcedure"], 1);
    // From here the resolver finds Late. The first call asks once more (count 3) and gives 3 + 1 =
    // 4; the second reuses the entry, so it gives 5 and the count stays at 3.
    g_lateExists = true;
    EXPECT_EQ(LateEntry(3), 4);
    EXPECT_EQ(LateEntry(4), 5);
    EXPECT_EQ(g_asked["LateEntry"], 3);
}

// Every entry the plug-in interface names has a wrapper in the SDK header,
// whether this runtime provides it or not: a plug-in written against the
// interface compiles, and each wrapper asks for its own name.
#define VX_NAMED(entry) {#entry, reinterpret_cast<void*>(&entry)}
// Taking each wrapper's address requires every interface name to be declared and linked; the names
// serve only to label a failure.
const struct {
    const char* name;
    void* wrapper;
} kInterfaceEntries[] = {
    VX_NAMED(VEXAinRuntime), VX_NAMED(VEXAGetVXVersion), VX_NAMED(VEXAYieldToVX),
    VX_NAMED(RegisterPluginVersion), VX_NAMED(PluginRegisterClass), VX_NAMED(PluginRegisterClassExtension),
    VX_NAMED(PluginRegisterInterface), VX_NAMED(PluginRegisterMethod), VX_NAMED(PluginRegisterControl),
    VX_NAMED(PluginRegisterDBEngine), VX_NAMED(PluginRegisterDBCursor), VX_NAMED(PluginNewInstance),
    VX_NAMED(CreateInstance), VX_NAMED(pluginObjectType), VX_NAMED(GetInterfaceRoutine),
    VX_NAMED(GetEventInstance), VX_NAMED(PluginInterpretConstantValue), VX_NAMED(PluginDefaultControlFont),
    VX_NAMED(PluginDefaultControlCaption), VX_NAMED(PluginDefaultControlFontSize), VX_NAMED(PluginMarkSocketUsage),
    VX_NAMED(VEXABuildString), VX_NAMED(VEXALockObject), VX_NAMED(VEXAUnlockObject),
    VX_NAMED(VEXALockString), VX_NAMED(VEXAUnlockString), VX_NAMED(StringGetCString),
    VX_NAMED(StringGetPString), VX_NAMED(RuntimeMsgBox), VX_NAMED(RuntimeRaiseException),
    VX_NAMED(RuntimeUBound), VX_NAMED(RuntimeDirectReadIntArray), VX_NAMED(RuntimeDirectReadStringArray),
    VX_NAMED(RuntimeDirectReadObjectArray), VX_NAMED(RuntimeGraphicsDrawLine), VX_NAMED(VEXAGraphicsDC),
    VX_NAMED(VEXAGetControlGraphics), VX_NAMED(VEXAInvalidateControl), VX_NAMED(VEXAInvalidateControlRect),
    VX_NAMED(VEXASetSpecialBackground), VX_NAMED(VEXAGetControlHandle), VX_NAMED(VEXAGetWindowHandle),
    VX_NAMED(VEXAGetControlParent), VX_NAMED(VEXAGetControlFocus), VX_NAMED(VEXASetControlFocus),
    VX_NAMED(VEXAGetWin32Charset), VX_NAMED(VEXASetAccelerator), VX_NAMED(GetControlBounds),
    VX_NAMED(GetControlVisible), VX_NAMED(SetControlVisible), VX_NAMED(GetControlHWND),
    VX_NAMED(GetTabPanelVisible), VX_NAMED(getControlWindow), VX_NAMED(controlEnabledGetter),
    VX_NAMED(controlEnabledSetter), VX_NAMED(ctlPosGetter), VX_NAMED(ctlPosSetter),
    VX_NAMED(newPicture), VX_NAMED(pluginPictureGraphicsGetter), VX_NAMED(VEXABuildPictureFromDIB),
    VX_NAMED(VEXABuildPictureFromGWorld), VX_NAMED(VEXABuildPictureFromPictureDescription), VX_NAMED(lockPictureDescription),
    VX_NAMED(unlockPictureDescription), VX_NAMED(drawPicturePrimitive), VX_NAMED(VEXAPictureClearCache),
    VX_NAMED(getMoviePlayerController), VX_NAMED(getMovieMovie), VX_NAMED(VEXAenterMovies),
    VX_NAMED(FolderItemFromPath), VX_NAMED(VEXApathFromFolderItem), VX_NAMED(newMemoryBlock),
    VX_NAMED(memoryBlockGetPtr), VX_NAMED(memoryBlockGetSize), VX_NAMED(PtrToMemoryBlock),
    VX_NAMED(VEXAdbCursorFromDBCursor), VX_NAMED(VEXAdbDatabaseFromDBDatabase), VX_NAMED(RegisterDataSource),
    VX_NAMED(RegisterDataSourceInterface), VX_NAMED(DesignAddDataSource), VX_NAMED(socketDirectConnect),
    VX_NAMED(socketClose), VX_NAMED(SocketWrite), VX_NAMED(pluginSocketRead),
    VX_NAMED(pluginSocketReadAll), VX_NAMED(pluginSocketLookahead), VX_NAMED(socketLookahead),
    VX_NAMED(socketPoll), VX_NAMED(socketGetEvents), VX_NAMED(socketLastErrorCode),
};
#undef VX_NAMED

TEST(PluginSdkTest, TheHeaderDeclaresEveryInterfaceEntry) {
    for (const auto& e : kInterfaceEntries) EXPECT_NE(e.wrapper, nullptr) << e.name;
    VEXAPluginMain(Resolve);
    g_asked.clear();
    // Resolve knows none of these four names, so each wrapper answers zero or null, runs no entry
    // even with null arguments, and asks exactly once.
    EXPECT_EQ(VEXAinRuntime(), 0);
    VEXALockString(nullptr);
    EXPECT_EQ(VEXAGetControlGraphics(nullptr), nullptr);
    RegisterDataSource(nullptr);
    for (const char* name : {"VEXAinRuntime", "VEXALockString", "VEXAGetControlGraphics", "RegisterDataSource"})
        EXPECT_EQ(g_asked[name], 1) << name;
}

// A null record reads as empty text with length 0. In the buffer, a count byte comes first, and
// the text is expected to start after it and end at the NUL.
TEST(PluginSdkTest, StringsReadInTheRuntimesLayout) {
    EXPECT_STREQ(VxStringText(nullptr), "");
    EXPECT_EQ(VxStringLength(nullptr), 0);
    uint8_t buffer[] = {3, 'a', 'b', 'c', 0};
    StringRecord s = {1, buffer, 5, 3};
    EXPECT_STREQ(VxStringText(&s), "abc");
    EXPECT_EQ(VxStringLength(&s), 3);
}

}  // namespace

// Declared with C linkage outside the namespace so that VEXAPluginMain can call it by name as the
// plug-in's registration step; the first test checks that it ran.
extern "C" void PluginEntry(void) { g_entryRan = true; }
