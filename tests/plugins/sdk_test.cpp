// The plug-in SDK natively: VEXAPluginMain declares version 5 and runs the
// plug-in's registrations; a wrapper whose entry is missing answers zero,
// calls nothing and asks again on the next call; the string helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "morvaneplugin.h"

VX_LAZY_ENTRY(int32_t, LateEntry, (int32_t x), (x))
VX_LAZY_ENTRY_VOID(MissingProcedure, (int32_t x), (x))

namespace {

std::map<std::string, int> g_asked;
bool g_lateExists = false;
int32_t g_version = 0;
bool g_entryRan = false;

int32_t Late(int32_t x) { return x + 1; }
void Version(int32_t v) { g_version = v; }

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
    EXPECT_EQ(g_asked["LateEntry"], 2);
    EXPECT_EQ(g_asked["MissingProcedure"], 1);
    g_lateExists = true;
    EXPECT_EQ(LateEntry(3), 4);
    EXPECT_EQ(LateEntry(4), 5);
    EXPECT_EQ(g_asked["LateEntry"], 3);
}

TEST(PluginSdkTest, StringsReadInTheRuntimesLayout) {
    EXPECT_STREQ(VxStringText(nullptr), "");
    EXPECT_EQ(VxStringLength(nullptr), 0);
    uint8_t buffer[] = {3, 'a', 'b', 'c', 0};
    StringRecord s = {1, buffer, 5, 3};
    EXPECT_STREQ(VxStringText(&s), "abc");
    EXPECT_EQ(VxStringLength(&s), 3);
}

}  // namespace

extern "C" void PluginEntry(void) { g_entryRan = true; }
