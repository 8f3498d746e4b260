// The second process of the clipboard test: opens the clipboard once to
// show that nobody holds it, reads the text and the named data through the
// runtime's Clipboard class and writes them to the report file.
// usage: clipboard_reader REPORT TYPENAME
#include "runtime/services/win32/clipboard.h"

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const bool opened = OpenClipboard(nullptr) != 0;
    if (opened) CloseClipboard();
    ObjectHandle clipboard = CreateInstance(vx::ClipboardClass());
    StringHandle typeName = vx::NewStringFromCString(argv[2]);
    StringHandle text = clipboardTextGetter(clipboard, 0);
    StringHandle named = clipboardMacData(clipboard, typeName);
    std::FILE* report = std::fopen(argv[1], "wb");
    if (!report) return 3;
    std::fprintf(report, "opened %d\ntext %s\nnamed %s\n", opened ? 1 : 0, vx::StringBytes(text),
                 vx::StringBytes(named));
    std::fclose(report);
    RuntimeUnlockString(text);
    RuntimeUnlockString(named);
    RuntimeUnlockString(typeName);
    RuntimeUnlockObject(clipboard);
    return 0;
}
