/* The plain Win32 side of the repaint benchmark: a window of a hundred
   child windows, each painting what a classic bevel button paints (frame,
   one bevel ring, face, a 16 x 16 icon, a caption in a font made for the
   paint) straight with GDI; prints the microseconds per repaint. */
#include <windows.h>
#include <stdio.h>

#include "repaint_timing.h"

static HBITMAP g_icon;
static BYTE g_charset = DEFAULT_CHARSET;

static void Line3(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2, int x3, int y3) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, NULL);
    LineTo(dc, x2, y2);
    LineTo(dc, x3, y3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

static LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r = {0, 0, BENCH_BUTTON_W, BENCH_BUTTON_H}, i = {1, 1, BENCH_BUTTON_W - 1, BENCH_BUTTON_H - 1};
    FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    Line3(dc, GetSysColor(COLOR_BTNHIGHLIGHT), i.left, i.bottom - 1, i.left, i.top, i.right, i.top);
    Line3(dc, GetSysColor(COLOR_BTNSHADOW), i.left + 1, i.bottom - 1, i.right - 1, i.bottom - 1, i.right - 1, i.top);
    InflateRect(&i, -1, -1);
    FillRect(dc, &i, GetSysColorBrush(COLOR_BTNFACE));
    HRGN clip = CreateRectRgn(i.left, i.top, i.right, i.bottom);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, g_charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, "System");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SIZE extent;
    GetTextExtentPoint32A(dc, "Button", 6, &extent);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    HDC icon = CreateCompatibleDC(dc);
    HGDIOBJ oldIcon = SelectObject(icon, g_icon);
    BitBlt(dc, i.left + 2, i.top + 1, 16, 16, icon, 0, 0, SRCCOPY);
    SelectObject(icon, oldIcon);
    DeleteDC(icon);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT text = {i.left + 22, i.top + (i.bottom - i.top - metrics.tmHeight) / 2, r.right, r.bottom};
    DrawTextA(dc, "Button", 6, &text, DT_SINGLELINE | DT_NOCLIP);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectClipRgn(dc, NULL);
    EndPaint(hwnd, &ps);
    return 0;
}

int main(void) {
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSA button = {0, ButtonProc, 0, 0, instance, NULL, LoadCursorA(NULL, IDC_ARROW), NULL, NULL, "BenchButton"};
    WNDCLASSA frame = {0, DefWindowProcA, 0, 0, instance, NULL, NULL, (HBRUSH)(COLOR_BTNFACE + 1), NULL, "BenchFrame"};
    RegisterClassA(&button);
    RegisterClassA(&frame);
    // The same client area as the runtime's window, so that both paint all hundred buttons.
    RECT outer = {0, 0, BENCH_CLIENT_W, BENCH_CLIENT_H};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowA("BenchFrame", "Baseline", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                outer.right - outer.left, outer.bottom - outer.top, NULL, NULL, instance, NULL);
    // What the buttons get: the control font ("System") in the ANSI code
    // page's character set, and a 32-bit red picture as the icon.
    CHARSETINFO info;
    if (TranslateCharsetInfo((DWORD*)(UINT_PTR)GetACP(), &info, TCI_SRCCODEPAGE)) g_charset = (BYTE)info.ciCharset;
    BITMAPINFO bits;
    ZeroMemory(&bits, sizeof bits);
    bits.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bits.bmiHeader.biWidth = 16;
    bits.bmiHeader.biHeight = -16;
    bits.bmiHeader.biPlanes = 1;
    bits.bmiHeader.biBitCount = 32;
    bits.bmiHeader.biCompression = BI_RGB;
    DWORD* pixels = NULL;
    g_icon = CreateDIBSection(NULL, &bits, DIB_RGB_COLORS, (void**)&pixels, NULL, 0);
    for (int i = 0; pixels && i < 16 * 16; ++i) pixels[i] = 0xFF0000;
    for (int i = 0; i < BENCH_COLUMNS * BENCH_ROWS; ++i)
        CreateWindowA("BenchButton", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, BENCH_LEFT(i), BENCH_TOP(i),
                      BENCH_BUTTON_W, BENCH_BUTTON_H, window, NULL, instance, NULL);
    ShowWindow(window, SW_SHOW);
    printf("%d\n", BenchRepaintMicroseconds(window));
    DestroyWindow(window);
    return 0;
}
