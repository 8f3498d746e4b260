// Puts bytes on the clipboard under a format, as another application would
// (for tests of the runtime's clipboard readers).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

inline void PutOnClipboard(UINT format, const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(format, block), nullptr);
    CloseClipboard();
}
