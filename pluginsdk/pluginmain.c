/* The plug-in side of the handshake: VEXAPluginMain keeps the runtime's
   resolver, declares interface version 5 and runs the plug-in's
   registrations; the wrappers ask the resolver for their entries. */
#include "morvaneplugin.h"

enum { kInterfaceVersion = 5 };

static VxEntryResolver g_resolver;

void* VxResolveEntry(const char* name) { return g_resolver && name ? g_resolver(name) : 0; }

VX_PLUGIN_EXPORT void VEXAPluginMain(VxEntryResolver resolver) {
    g_resolver = resolver;
    RegisterPluginVersion(kInterfaceVersion);
    PluginEntry();
}

const char* VxStringText(StringHandle s) { return s && s->text ? (const char*)s->text + 1 : ""; }

int32_t VxStringLength(StringHandle s) { return s ? s->length : 0; }
