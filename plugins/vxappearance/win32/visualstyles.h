// Visual styles for the appearance controls. They are used only when the
// system reports the NT platform at version 5.1 (asked once per process);
// then "uxtheme.dll" is loaded by name and its routines looked up by name.
// A routine that was not found does nothing (OpenThemeData answers no
// handle), so the controls draw the classic way.
//
// The library and each theme class's handle are shared by every control of
// the plug-in and counted: a control takes them in its constructor and
// gives them back in its destructor; the last user closes the handle and
// frees the library, so no control draws with a handle another one closed.
#pragma once

#include <windows.h>

namespace vxappearance {

bool VisualStylesWanted();

// A theme class opened for all controls of one kind ("Toolbar", "Spin").
class ThemeSlot {
public:
    explicit ThemeSlot(const wchar_t* className) : className_(className) {}
    // A new user; opens the class when it is the first.
    void Take();
    void Give();
    HANDLE handle() const { return handle_; }

private:
    const wchar_t* className_;
    HANDLE handle_ = nullptr;
    int users_ = 0;
};

// A user of the library alone (a control that draws the parent's background
// but opens no class).
void TakeLibrary();
void GiveLibrary();

// The routines; each does nothing (answers a failure) when not found.
HRESULT DrawThemeBackground(HANDLE theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
HRESULT DrawThemeParentBackground(HWND hwnd, HDC dc, const RECT* rect);

}  // namespace vxappearance
