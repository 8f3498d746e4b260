// A small console program that drives the windows of another program under
// test: it waits for a dialog, prints what it says and presses a button; it
// finds top-level windows, lists their child windows with texts, sends menu
// commands, keystrokes, mouse clicks and drags and close requests, resizes
// windows, reads pixels of the client area and saves screenshots.
//
//   uidriver dialog [--timeout SECONDS] [--press ok|cancel|none]
//     Waits for a visible top-level dialog window, prints
//       title: <caption>
//       text: <message text>
//     and presses the button (default ok; none leaves the dialog open). Exit code 0 when a dialog was
//     found, 1 on time-out, 2 on a usage error.
//
//   uidriver filedialog [--timeout SECONDS] [--name TEXT] [--wait-text TEXT] [--press ok|cancel]
//     Waits for an open, save or folder dialog, prints
//       title: <caption>
//       type: <entry>          (one line per entry of the file-type list)
//     types TEXT into the file-name field when --name is given, waits until
//     a control of the dialog shows the --wait-text text (the folder browser's
//     status line shows its selection) and presses the button (default ok).
//     Exit codes as for dialog.
//
//   uidriver timeopen HWND FILE [--timeout SECONDS]
//     Like filedialog --name FILE --press ok for the open dialog of HWND's
//     application, then waits until HWND is titled after FILE's name and its
//     thread takes messages again (the handler that read the file has
//     returned), and prints
//       title seconds: <time from pressing OK until the title changed>
//       seconds: <time from pressing OK until the handler returned>
//     Exit code 1 when the dialog or the title did not come within SECONDS.
//   uidriver find (--title TEXT | --class NAME) [--timeout SECONDS]
//     Waits for a visible top-level window and prints its handle (hex).
//   uidriver children HWND
//     One line per child window: class|text|left,top,width,height (client
//     coordinates of HWND).
//   uidriver client HWND          prints width,height,left,top of the client area (screen)
//   uidriver command HWND ID      posts WM_COMMAND with a menu command identifier
//   uidriver keys HWND ctrl+o     brings HWND to the front and types the keys
//   uidriver resize HWND DW DH    grows the window by DW x DH pixels
//   uidriver click HWND X Y       presses and releases the left button at client point X,Y
//   uidriver drag HWND X1 Y1 X2 Y2 [STEPS PAUSE_MS]
//                                 presses at X1,Y1, moves to X2,Y2 in a few steps (STEPS,
//                                 PAUSE_MS apart: a press held while the pointer moves) and releases
//   uidriver move HWND X Y        moves the mouse pointer to client point X,Y (any point of
//                                 the screen), as the user would
//     click and drag send the messages the system would post: to the window's capture
//     window when its thread has one, else to the deepest visible child under the point,
//     in that window's client coordinates; each is handled when the command returns.
//   uidriver close HWND           posts WM_CLOSE
//   uidriver pixel HWND X Y       prints the client pixel at X,Y as RRGGBB
//   uidriver screenshot HWND FILE [--window]
//                                 saves the client area (with --window the whole window:
//                                 frame, title and menu bar) as a 24-bit BMP
//   uidriver count HWND X Y W H RRGGBB
//                                 prints how many client pixels of the rectangle have that colour
//   uidriver bbox HWND X Y W H RRGGBB
//                                 prints left,top,right,bottom (inclusive) of the pixels of the
//                                 rectangle that have that colour, or "none"
//   uidriver title HWND           prints the window's title without waiting on its thread
//   uidriver sync HWND [SECONDS]  returns once the window's thread takes messages again
//                                 (exit code 1 when it did not within SECONDS, default 120)
//   uidriver memory HWND          prints the peak working set of the window's process, in bytes
//   uidriver popupmenu ROW|none [--timeout SECONDS]
//                                 waits for a pop-up menu (a visible "#32768" window),
//                                 chooses its selectable row ROW (0-based, separators are
//                                 skipped) with the arrow keys and Return, or dismisses it
//                                 with Escape; exit code 1 when no menu came
//   uidriver hold FILE SECONDS    keeps FILE open without sharing for SECONDS, so that
//                                 other programs cannot open it
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Control ids of the common file dialogs: the file-name field is a combo
// box in the explorer style and an edit field in the older one.
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;
constexpr int kFileTypeCombo = 0x470;

// When FileDialog pressed its button.
LARGE_INTEGER g_pressedAt;

struct ChildTextSearch {
    const char* text;
    bool found;
};

BOOL CALLBACK MatchChildText(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ChildTextSearch*>(param);
    if (WindowText(child) == search->text) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

// Waits until a child window of `dialog` shows `text` (the folder browser
// shows the selected folder in its status line once it has selected it).
bool WaitForChildText(HWND dialog, const char* text, DWORD deadline) {
    for (;;) {
        ChildTextSearch search{text, false};
        EnumChildWindows(dialog, MatchChildText, reinterpret_cast<LPARAM>(&search));
        if (search.found) return true;
        if (GetTickCount() > deadline) return false;
        Sleep(100);
    }
}

int FileDialog(int timeoutSeconds, const char* name, int button, const char* waitText = nullptr) {
    DWORD deadline = GetTickCount() + DWORD(timeoutSeconds) * 1000;
    HWND dialog = nullptr;
    while (!(dialog = FindVisibleDialog())) {
        if (GetTickCount() > deadline) {
            std::printf("no dialog within %d seconds\n", timeoutSeconds);
            return 1;
        }
        Sleep(100);
    }
    // The folder browser selects its start folder after it is shown.
    Sleep(1500);
    if (waitText && !WaitForChildText(dialog, waitText, deadline)) {
        std::printf("no text %s within %d seconds\n", waitText, timeoutSeconds);
        return 1;
    }
    std::printf("title: %s\n", WindowText(dialog).c_str());
    if (HWND types = GetDlgItem(dialog, kFileTypeCombo)) {
        // The list fills while the dialog initialises.
        LRESULT count = 0;
        for (int tries = 0; tries < 50 && (count = SendMessageW(types, CB_GETCOUNT, 0, 0)) <= 0; ++tries) Sleep(100);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t entry[512] = {};
            char text[1024] = {};
            if (SendMessageW(types, CB_GETLBTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof entry / sizeof entry[0]))
                SendMessageW(types, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(entry));
            WideCharToMultiByte(CP_ACP, 0, entry, -1, text, sizeof text, nullptr, nullptr);
            std::printf("type: %s\n", text);
        }
    }
    std::fflush(stdout);
    if (name) {
        HWND field = GetDlgItem(dialog, kFileNameCombo);
        if (!field) field = GetDlgItem(dialog, kFileNameEdit);
        if (!field) {
            std::printf("no file-name field\n");
            return 1;
        }
        SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name));
    }
    HWND control = GetDlgItem(dialog, button);
    QueryPerformanceCounter(&g_pressedAt);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return 0;
}

int TimeOpen(HWND window, const char* path, int timeoutSeconds) {
    if (FileDialog(timeoutSeconds, path, IDOK) != 0) return 1;
    const char* slash = std::strrchr(path, '\\');
    std::string title = slash ? slash + 1 : path;
    DWORD deadline = GetTickCount() + DWORD(timeoutSeconds) * 1000;
    for (;;) {
        char buffer[4096] = {};
        GetWindowTextA(window, buffer, sizeof buffer);
        if (title == buffer) break;
        if (GetTickCount() > deadline) {
            std::printf("no title %s within %d seconds\n", title.c_str(), timeoutSeconds);
            return 1;
        }
        Sleep(1);
    }
    LARGE_INTEGER titled, now, frequency;
    QueryPerformanceCounter(&titled);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, UINT(timeoutSeconds) * 1000, &result)) return 1;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    std::printf("title seconds: %.3f\n", double(titled.QuadPart - g_pressedAt.QuadPart) / double(frequency.QuadPart));
    std::printf("seconds: %.3f\n", double(now.QuadPart - g_pressedAt.QuadPart) / double(frequency.QuadPart));
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: uidriver dialog [--timeout SECONDS] [--press ok|cancel|none]\n"
                 "       uidriver filedialog [--timeout SECONDS] [--name TEXT] [--wait-text TEXT] [--press ok|cancel]\n"
                 "       uidriver timeopen HWND FILE [--timeout SECONDS]\n"
                 "       uidriver find (--title TEXT | --class NAME) [--timeout SECONDS]\n"
                 "       uidriver children|client|close HWND\n"
                 "       uidriver command HWND ID | keys HWND KEYS | resize HWND DW DH\n"
                 "       uidriver pixel HWND X Y | screenshot HWND FILE [--window] | count HWND X Y W H RRGGBB\n"
                 "       uidriver title|memory HWND | sync HWND [SECONDS] | hold FILE SECONDS\n");
    return 2;
}

struct FindRequest {
    const char* title;
    const char* className;
    HWND found;
};

BOOL CALLBACK TakeMatchingWindow(HWND window, LPARAM param) {
    auto* request = reinterpret_cast<FindRequest*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    if (request->className && std::strcmp(className, request->className) != 0) return TRUE;
    if (request->title && WindowText(window) != request->title) return TRUE;
    request->found = window;
    return FALSE;
}

int Find(const char* title, const char* className, int timeoutSeconds) {
    DWORD deadline = GetTickCount() + DWORD(timeoutSeconds) * 1000;
    FindRequest request{title, className, nullptr};
    while (EnumWindows(TakeMatchingWindow, reinterpret_cast<LPARAM>(&request)), !request.found) {
        if (GetTickCount() > deadline) {
            std::printf("no window within %d seconds\n", timeoutSeconds);
            return 1;
        }
        Sleep(100);
    }
    std::printf("%lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(request.found)));
    return 0;
}

HWND ParseHandle(const char* text) { return reinterpret_cast<HWND>(std::strtoul(text, nullptr, 16)); }

BOOL CALLBACK PrintChild(HWND child, LPARAM param) {
    HWND parent = reinterpret_cast<HWND>(param);
    if (GetParent(child) != parent) return TRUE;
    char className[256] = {};
    GetClassNameA(child, className, sizeof className);
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    std::printf("%s|%s|%ld,%ld,%ld,%ld\n", className, WindowText(child).c_str(), r.left, r.top, r.right - r.left,
                r.bottom - r.top);
    return TRUE;
}

// A rectangle of the screen in a 32-bit top-down bitmap.
bool CaptureScreen(const RECT& area, std::vector<uint32_t>* pixels, int* width, int* height) {
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    if (*width <= 0 || *height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = *width;
    info.bmiHeader.biHeight = -*height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, *width, *height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    pixels->assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(*width) * size_t(*height));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return true;
}

// The client area as it is on the screen.
bool CaptureClient(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
    RECT client;
    if (!GetClientRect(window, &client)) return false;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return CaptureScreen(client, pixels, width, height);
}

// The whole window as a user sees it: frame, title and menu bar too.
bool CaptureWindow(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
    RECT frame;
    return GetWindowRect(window, &frame) && CaptureScreen(frame, pixels, width, height);
}

int Pixel(HWND window, int x, int y) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!CaptureClient(window, &pixels, &width, &height) || x < 0 || y < 0 || x >= width || y >= height) return 1;
    std::printf("%06X\n", static_cast<unsigned>(pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF));
    return 0;
}

int CountColour(HWND window, int left, int top, int w, int h, const char* colour) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!CaptureClient(window, &pixels, &width, &height)) return 1;
    uint32_t want = uint32_t(std::strtoul(colour, nullptr, 16));
    long count = 0;
    for (int y = top > 0 ? top : 0; y < top + h && y < height; ++y)
        for (int x = left > 0 ? left : 0; x < left + w && x < width; ++x)
            if ((pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) == want) ++count;
    std::printf("%ld\n", count);
    return 0;
}

// The smallest rectangle (left,top,right,bottom, inclusive) holding every
// pixel of one colour inside a region of the client area, or "none".
int Bounds(HWND window, int x, int y, int w, int h, const char* color) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!CaptureClient(window, &pixels, &width, &height)) return 1;
    const uint32_t want = uint32_t(std::strtoul(color, nullptr, 16));
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int py = std::max(y, 0); py < std::min(y + h, height); ++py) {
        for (int px = std::max(x, 0); px < std::min(x + w, width); ++px) {
            if ((pixels[size_t(py) * size_t(width) + size_t(px)] & 0xFFFFFF) != want) continue;
            left = std::min(left, px), top = std::min(top, py);
            right = std::max(right, px), bottom = std::max(bottom, py);
        }
    }
    if (right < 0)
        std::printf("none\n");
    else
        std::printf("%d,%d,%d,%d\n", left, top, right, bottom);
    return 0;
}

int Screenshot(HWND window, const char* path, bool wholeWindow) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!(wholeWindow ? CaptureWindow(window, &pixels, &width, &height)
                      : CaptureClient(window, &pixels, &width, &height)))
        return 1;
    int rowBytes = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;  // bottom-up rows
    header.biPlanes = 1;
    header.biBitCount = 24;
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + DWORD(rowBytes) * DWORD(height);
    FILE* out = std::fopen(path, "wb");
    if (!out) return 1;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&header, sizeof header, 1, out);
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            row[size_t(x) * 3] = uint8_t(p);
            row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(p >> 16);
        }
        std::fwrite(row.data(), row.size(), 1, out);
    }
    std::fclose(out);
    return 0;
}

// Keys as "ctrl+shift+alt+o": modifiers, then one letter, digit or F-key.
int Keys(HWND window, const char* keys) {
    std::string text(keys);
    std::vector<WORD> down;
    size_t start = 0;
    while (start <= text.size()) {
        size_t plus = text.find('+', start);
        std::string word = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (word == "ctrl") {
            down.push_back(VK_CONTROL);
        } else if (word == "shift") {
            down.push_back(VK_SHIFT);
        } else if (word == "alt") {
            down.push_back(VK_MENU);
        } else if (word.size() == 1) {
            down.push_back(WORD(std::toupper(static_cast<unsigned char>(word[0]))));
        } else if (word.size() > 1 && word[0] == 'f') {
            down.push_back(WORD(VK_F1 + std::atoi(word.c_str() + 1) - 1));
        } else {
            return Usage();
        }
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    SetForegroundWindow(window);
    Sleep(200);
    for (WORD vk : down) keybd_event(BYTE(vk), 0, 0, 0);
    for (auto it = down.rbegin(); it != down.rend(); ++it) keybd_event(BYTE(*it), 0, KEYEVENTF_KEYUP, 0);
    return 0;
}

int Resize(HWND window, int dw, int dh) {
    RECT r;
    if (!GetWindowRect(window, &r)) return 1;
    return SetWindowPos(window, nullptr, 0, 0, r.right - r.left + dw, r.bottom - r.top + dh,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 1;
}

// Sends one mouse message for client point (x, y) of `window` to the window
// that would receive it.
bool SendMouse(HWND window, UINT message, WPARAM buttons, int x, int y) {
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    HWND target = window;
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndCapture) {
        target = info.hwndCapture;
    } else {
        for (;;) {
            POINT at = screen;
            ScreenToClient(target, &at);
            HWND child = ChildWindowFromPointEx(target, at, CWP_SKIPINVISIBLE);
            if (!child || child == target) break;
            target = child;
        }
    }
    POINT at = screen;
    ScreenToClient(target, &at);
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(target, message, buttons, MAKELPARAM(at.x, at.y), SMTO_NORMAL, 30000, &result) != 0;
}

int Drag(HWND window, int x1, int y1, int x2, int y2, int steps = 4, int pauseMs = 0) {
    if (!SendMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, x1, y1)) return 1;
    if (x1 != x2 || y1 != y2 || pauseMs > 0)
        for (int i = 1; i <= steps; ++i) {
            if (pauseMs > 0) Sleep(DWORD(pauseMs));
            SendMouse(window, WM_MOUSEMOVE, MK_LBUTTON, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
        }
    return SendMouse(window, WM_LBUTTONUP, 0, x2, y2) ? 0 : 1;
}

int MovePointer(HWND window, int x, int y) {
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    return SetCursorPos(screen.x, screen.y) ? 0 : 1;
}

// The title as the window manager keeps it: no message to a thread that may be busy.
int Title(HWND window) {
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    std::printf("%s\n", buffer);
    return 0;
}

// A sent message is answered only when the window's thread is back in its
// message loop, i.e. when the event handler that runs has returned.
int Sync(HWND window, int timeoutSeconds) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, UINT(timeoutSeconds) * 1000, &result) ? 0 : 1;
}

int PeakMemory(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return 1;
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    BOOL ok = GetProcessMemoryInfo(process, &counters, sizeof counters);
    CloseHandle(process);
    if (!ok) return 1;
    std::printf("%lu\n", static_cast<unsigned long>(counters.PeakWorkingSetSize));
    return 0;
}

int Hold(const char* path, int seconds) {
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(DWORD(seconds) * 1000);
    CloseHandle(file);
    return 0;
}

int WindowCommand(int argc, char** argv) {
    const char* what = argv[1];
    if (argc < 3) return Usage();
    HWND window = ParseHandle(argv[2]);
    if (!IsWindow(window)) {
        std::printf("no such window\n");
        return 1;
    }
    if (std::strcmp(what, "children") == 0) {
        EnumChildWindows(window, PrintChild, reinterpret_cast<LPARAM>(window));
        return 0;
    }
    if (std::strcmp(what, "client") == 0) {
        RECT r;
        GetClientRect(window, &r);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        std::printf("%ld,%ld,%ld,%ld\n", r.right, r.bottom, origin.x, origin.y);
        return 0;
    }
    if (std::strcmp(what, "close") == 0) return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (std::strcmp(what, "command") == 0 && argc == 4)
        return PostMessageA(window, WM_COMMAND, WPARAM(std::atoi(argv[3])), 0) ? 0 : 1;
    if (std::strcmp(what, "keys") == 0 && argc == 4) return Keys(window, argv[3]);
    if (std::strcmp(what, "resize") == 0 && argc == 5) return Resize(window, std::atoi(argv[3]), std::atoi(argv[4]));
    if (std::strcmp(what, "click") == 0 && argc == 5)
        return Drag(window, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (std::strcmp(what, "drag") == 0 && argc == 7)
        return Drag(window, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (std::strcmp(what, "drag") == 0 && argc == 9 && std::atoi(argv[7]) > 0)
        return Drag(window, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                    std::atoi(argv[7]), std::atoi(argv[8]));
    if (std::strcmp(what, "move") == 0 && argc == 5) return MovePointer(window, std::atoi(argv[3]), std::atoi(argv[4]));
    if (std::strcmp(what, "pixel") == 0 && argc == 5) return Pixel(window, std::atoi(argv[3]), std::atoi(argv[4]));
    if (std::strcmp(what, "bbox") == 0 && argc == 8)
        return Bounds(window, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), argv[7]);
    if (std::strcmp(what, "screenshot") == 0 && argc == 4) return Screenshot(window, argv[3], false);
    if (std::strcmp(what, "screenshot") == 0 && argc == 5 && std::strcmp(argv[4], "--window") == 0)
        return Screenshot(window, argv[3], true);
    if (std::strcmp(what, "count") == 0 && argc == 8)
        return CountColour(window, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                           argv[7]);
    if (std::strcmp(what, "title") == 0) return Title(window);
    if (std::strcmp(what, "sync") == 0) return Sync(window, argc > 3 ? std::atoi(argv[3]) : 120);
    if (std::strcmp(what, "memory") == 0) return PeakMemory(window);
    return Usage();
}

}  // namespace

BOOL CALLBACK TakeVisibleMenu(HWND window, LPARAM param) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::strcmp(className, "#32768") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// The menu's own loop takes the keys posted to its window, whichever window
// has the keyboard.
int PopupMenu(const char* choice, int timeoutSeconds) {
    DWORD deadline = GetTickCount() + DWORD(timeoutSeconds) * 1000;
    HWND menu = nullptr;
    while (EnumWindows(TakeVisibleMenu, reinterpret_cast<LPARAM>(&menu)), !menu) {
        if (GetTickCount() > deadline) {
            std::printf("no pop-up menu within %d seconds\n", timeoutSeconds);
            return 1;
        }
        Sleep(50);
    }
    Sleep(200);
    auto press = [menu](WPARAM key) {
        PostMessageA(menu, WM_KEYDOWN, key, 1);
        PostMessageA(menu, WM_KEYUP, key, 0xC0000001);
        Sleep(50);
    };
    if (std::strcmp(choice, "none") == 0) {
        press(VK_ESCAPE);
        return 0;
    }
    for (int i = 0, row = std::atoi(choice); i <= row; ++i) press(VK_DOWN);
    press(VK_RETURN);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "popupmenu") == 0) {
        if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--timeout") == 0)) return Usage();
        return PopupMenu(argv[2], argc == 5 ? std::atoi(argv[4]) : 30);
    }
    if (std::strcmp(argv[1], "find") == 0) {
        const char* title = nullptr;
        const char* className = nullptr;
        int timeout = 30;
        for (int i = 2; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--title") == 0) {
                title = argv[i + 1];
            } else if (std::strcmp(argv[i], "--class") == 0) {
                className = argv[i + 1];
            } else if (std::strcmp(argv[i], "--timeout") == 0) {
                timeout = std::atoi(argv[i + 1]);
            } else {
                return Usage();
            }
        }
        if (!title && !className) return Usage();
        return Find(title, className, timeout);
    }
    if (std::strcmp(argv[1], "timeopen") == 0) {
        if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--timeout") == 0)) return Usage();
        return TimeOpen(ParseHandle(argv[2]), argv[3], argc == 6 ? std::atoi(argv[5]) : 600);
    }
    if (std::strcmp(argv[1], "hold") == 0) return argc == 4 ? Hold(argv[2], std::atoi(argv[3])) : Usage();
    const bool fileDialog = std::strcmp(argv[1], "filedialog") == 0;
    if (!fileDialog && std::strcmp(argv[1], "dialog") != 0) return WindowCommand(argc, argv);
    int timeout = 30;
    int button = IDOK;
    const char* name = nullptr;
    const char* waitText = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (fileDialog && std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            name = argv[++i];
        } else if (fileDialog && std::strcmp(argv[i], "--wait-text") == 0 && i + 1 < argc) {
            waitText = argv[++i];
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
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
    if (fileDialog) return button == 0 ? Usage() : FileDialog(timeout, name, button, waitText);
    return Dialog(timeout, button);
}
