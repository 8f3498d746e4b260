/* What the plug-in test application's variants share: the output lines,
   and the two routines each variant defines. */
#ifndef PLUGINS_APP_H
#define PLUGINS_APP_H

#include "morvane.h"

void Text(const char* text, int n);
void Number(int32_t v);
void Line(const char* name, int32_t v);
void StringLine(const char* name, StringHandle s);
StringHandle Make(const char* text);

/* The list handed to Win32InstallPlugins, the file of the results and
   the variant's checks. */
const void* PluginList(void);
const char* ResultPath(void);
void Checks(void);

#endif
