/* A list whose one library has a name with a path in it: the runtime
   refuses to install it and goes on without it. */
#include "plugins_app.h"

/* next 0, payload size 5 + 9 + 2, an unread word, the name, "MZ". */
static const unsigned char kBadName[] = {0, 0,   0,   0,    16,  0,   0,   0,   0,   0, 0,   0,
                                         9, '.', '.', '\\', 'x', '.', 'd', 'l', 'l', 0, 'M', 'Z'};

const char* ResultPath(void) { return "result.txt"; }

const void* PluginList(void) { return kBadName; }

void Checks(void) { Line("survived", 1); }
