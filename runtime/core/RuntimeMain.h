// Process start-up: the process entry takes the command line and show
// command and runs the main routine, which prepares the process-wide
// services (common controls, the heap and string locks, visual-style
// routines on the one system version that needs them loaded by hand) and
// then loads and runs the application image.
#pragma once

#include <windows.h>

namespace vx {

// Routines of the visual-style library; each may be null.
struct ThemeRoutines {
    FARPROC openThemeData, closeThemeData, getThemeSysColor, getThemeColor, isAppThemed, isThemeActive,
        isThemePartDefined, drawThemeBackground, getCurrentThemeName, getThemeMetric, getThemeSysSize,
        setThemeAppProperties, getThemeRect, drawThemeText, drawThemeParentBackground;
};
extern ThemeRoutines g_theme;

extern HINSTANCE g_instance;
extern const char* g_commandTail;

// True on exactly NT 5.1; tested once.
bool IsWindowsXP();

int ProcessEntry();
int RuntimeMainRoutine(HINSTANCE instance, const char* commandTail, int showCommand);

}  // namespace vx
