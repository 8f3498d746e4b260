// Clipboard tests' view from outside the runtime: putting bytes on the
// clipboard as another application would, and running the second process
// (clipboard_reader) that reports what it finds there.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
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

// Runs the reader at `readerPath` and returns its report, or a text that
// says why there is none.
inline std::string RunClipboardReader(const std::string& readerPath, const std::string& typeName) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string report = std::string(temp) + "clipboard_reader_report.txt";
    DeleteFileA(report.c_str());
    std::string command = "\"" + readerPath + "\" \"" + report + "\" \"" + typeName + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return "cannot start " + command;
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (waited != WAIT_OBJECT_0 || code != 0) return "reader failed with " + std::to_string(code);
    std::ifstream in(report, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    in.close();
    DeleteFileA(report.c_str());
    return got.str();
}
