/* A damaged list: the runtime says the list is damaged and ends. */
#include "plugins_app.h"

/* A list whose element claims a negative name length. */
static const unsigned char kDamaged[20] = {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0x80, 'x', '.', 'd', 'l', 'l'};

const char* ResultPath(void) { return "result.txt"; }

const void* PluginList(void) { return kDamaged; }

void Checks(void) { Line("survived", 1); }
