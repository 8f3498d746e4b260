// The second process of the clipboard tests: opens the clipboard once to
// show that nobody holds it, reads the text and the named data through the
// runtime's Clipboard class, the bitmap's header as any program would, and
// writes them to the report file.
// usage: clipboard_reader REPORT TYPENAME
#include "runtime/services/win32/clipboard.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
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
    BITMAPINFOHEADER header = {};
    bool bitmap = false;
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_DIB)) {
            const void* bytes = GlobalLock(data);
            bitmap = bytes && GlobalSize(data) >= sizeof header;
            if (bitmap) std::memcpy(&header, bytes, sizeof header);
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    if (bitmap)
        std::fprintf(report, "bitmap %ld x %ld, %u bits\n", long(header.biWidth), long(header.biHeight),
                     unsigned(header.biBitCount));
    else
        std::fprintf(report, "bitmap none\n");
    std::fclose(report);
    RuntimeUnlockString(text);
    RuntimeUnlockString(named);
    RuntimeUnlockString(typeName);
    RuntimeUnlockObject(clipboard);
    return 0;
}
