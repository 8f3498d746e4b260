// A plug-in's exceptions stay its own: a C++ plug-in, linked with its own
// unwinder, catches what it throws even when the process has the shared
// unwinder library loaded (another library of the application may bring
// it). Registering the plug-in's frames with that shared library instead
// would end the process at the plug-in's first throw.
#include <windows.h>

#include <gtest/gtest.h>

TEST(PluginUnwinder, PluginCatchesItsOwnExceptionBesideTheSharedUnwinder) {
    HMODULE shared = LoadLibraryA("libgcc_s_dw2-1.dll");
    ASSERT_NE(shared, nullptr) << "the shared unwinder library is copied beside the test";
    HMODULE plugin = LoadLibraryA("throwingplugin.dll");
    ASSERT_NE(plugin, nullptr);
    auto catches = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(plugin, "CatchesItsOwnException")));
    ASSERT_NE(catches, nullptr);
    EXPECT_EQ(catches(), 1);
    FreeLibrary(plugin);
    FreeLibrary(shared);
}
