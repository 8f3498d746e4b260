// A small console program that drives the windows of another program under
// test: it waits for a dialog, prints what it says and presses a button.
//
//   uidriver dialog [--timeout SECONDS] [--press ok|cancel|none]
//     Waits for a visible top-level dialog window, prints
//       title: <caption>
//       text: <message text>
//     and presses the button (default ok; none leaves the dialog open). Exit code 0 when a dialog was
//     found, 1 on time-out, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kDialogClass[] = "#32770";
constexpr int kMessageTextId = 0xFFFF;

std::string WindowText(HWND window) {
    char buffer[4096] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                             2000, &copied))
        return std::string();
    return std::string(buffer);
}

BOOL CALLBACK TakeVisibleDialog(HWND window, LPARAM param) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::strcmp(className, kDialogClass) == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindVisibleDialog() {
    HWND found = nullptr;
    EnumWindows(TakeVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

int Dialog(int timeoutSeconds, int button) {
    DWORD deadline = GetTickCount() + DWORD(timeoutSeconds) * 1000;
    HWND dialog = nullptr;
    while (!(dialog = FindVisibleDialog())) {
        if (GetTickCount() > deadline) {
            std::printf("no dialog within %d seconds\n", timeoutSeconds);
            return 1;
        }
        Sleep(100);
    }
    // Give the dialog a moment to finish laying out its controls.
    Sleep(200);
    std::string text;
    if (HWND message = GetDlgItem(dialog, kMessageTextId)) text = WindowText(message);
    std::printf("title: %s\ntext: %s\n", WindowText(dialog).c_str(), text.c_str());
    std::fflush(stdout);
    if (button == 0) return 0;
    HWND control = GetDlgItem(dialog, button);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: uidriver dialog [--timeout SECONDS] [--press ok|cancel|none]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "dialog") != 0) return Usage();
    int timeout = 30;
    int button = IDOK;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeout = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--press") == 0 && i + 1 < argc) {
            const char* which = argv[++i];
            if (std::strcmp(which, "ok") == 0) {
                button = IDOK;
            } else if (std::strcmp(which, "cancel") == 0) {
                button = IDCANCEL;
            } else if (std::strcmp(which, "none") == 0) {
                button = 0;
            } else {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    return Dialog(timeout, button);
}
