// The composition root. The process entry takes the command line and show
// command and runs the main routine, which prepares the process-wide
// services (common controls, the heap and string locks, visual-style
// routines on the one system version that needs them loaded by hand),
// installs every subsystem and the entry-point table, and then loads and
// runs the application image. This is the only unit that names every
// subsystem.
#pragma once

#include <windows.h>

#include "runtime/core/win32/entrytable.h"

namespace vx {

// Routines of the visual-style library; each may be null.
struct ThemeRoutines {
    FARPROC openThemeData, closeThemeData, getThemeSysColor, getThemeColor, isAppThemed, isThemeActive,
        isThemePartDefined, drawThemeBackground, getCurrentThemeName, getThemeMetric, getThemeSysSize,
        setThemeAppProperties, getThemeRect, drawThemeText, drawThemeParentBackground;
};
extern ThemeRoutines g_theme;

// True on exactly NT 5.1; tested once.
bool IsWindowsXP();

int ProcessEntry();
// The generated table of every subsystem's entries.
const EntrySlot* GeneratedEntryTable();
int RuntimeMainRoutine(HINSTANCE instance, const char* commandTail, int showCommand);

}  // namespace vx
