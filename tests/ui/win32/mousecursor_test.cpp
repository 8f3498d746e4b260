// Cursors made from cursor files under Wine: the system cursor keeps the
// file's hot spot and size, and bytes that are no cursor file give nil.
#include "runtime/ui/win32/mousecursor.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "runtime/ui/win32/uiobjects.h"

namespace vx::ui {
void DefineUiClasses();
}

namespace {

std::vector<uint8_t> PointerFile() {
    std::ifstream in(VX_POINTER_CURSOR, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MouseCursor, FromACursorFile) {
    vx::ui::DefineUiClasses();
    const std::vector<uint8_t> file = PointerFile();
    ASSERT_FALSE(file.empty());
    ObjectHandle cursor = vx::ui::NewCursorFromFile(file.data(), file.size());
    ASSERT_NE(cursor, nullptr);
    HCURSOR handle = reinterpret_cast<vx::ui::MouseCursorObject*>(cursor)->cursor;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(handle, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 4u);
    BITMAP mask = {};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 32);
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    RuntimeUnlockObject(cursor);

    std::vector<uint8_t> damaged = file;
    damaged[2] = 1;  // an icon file
    EXPECT_EQ(vx::ui::NewCursorFromFile(damaged.data(), damaged.size()), nullptr);
    EXPECT_EQ(vx::ui::NewCursorFromFile(file.data(), file.size() - 1), nullptr);
}

}  // namespace
