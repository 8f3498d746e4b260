/* A test plug-in loaded after testkinds: PlugBase (the superclass of
   testkinds's PlugCircle) with its event Ping, a second registration of
   the name PlugShape, and a class extension of PlugShape. */
#include "morvaneplugin.h"

#define SUPPLIED VX_PLUGIN_SUPPLIED_ACCESSOR

static PluginEventRecord g_baseEvents[] = {{"Ping() as Integer", 0}};
static PluginPropertyRecord g_baseProperties[] = {{0, "Weight", "Integer", 0, SUPPLIED, SUPPLIED, 4, {0}}};
static PluginClassDefinition g_base, g_twin, g_extension;
static ClassObject* g_twinClass;

/* Raises Ping: the handler a subclass binds, or -1. */
static int32_t Ping(ObjectHandle self) {
    typedef int32_t (*Handler)(ObjectHandle);
    Handler h = (Handler)GetEventInstance(self, (const struct EventDeclaration*)g_baseEvents[0].identity);
    return h ? h(self) : -1;
}
static PluginMethodRecord g_baseMethods[] = {{(void*)Ping, 0, "RaisePing() as Integer"}};

/* The second PlugShape: the same class as the first, with a data offset
   the runtime wrote for it too. */
static uint8_t TwinIsShape(void) {
    StringHandle name = VEXABuildString("plugshape", 9);
    const uint8_t same = g_twinClass && g_twinClass == pluginObjectType(name);
    VEXAUnlockString(name);
    return same;
}
static int32_t TwinOffset(void) { return g_twin.dataOffset; }
static int32_t Triple(ObjectHandle self, int32_t x) { return 3 * x; }
static PluginMethodRecord g_extensionMethods[] = {{(void*)Triple, 0, "Triple(x as Integer) as Integer"}};
static PluginMethodRecord g_globals[] = {
    {(void*)TwinIsShape, 0, "TwinIsShape() as Boolean"},
    {(void*)TwinOffset, 0, "TwinOffset() as Integer"},
};

void PluginEntry(void) {
    g_base.version = 5;
    g_base.name = "PlugBase";
    g_base.dataSize = 12;
    g_base.properties = g_baseProperties;
    g_base.propertyCount = 1;
    g_base.methods = g_baseMethods;
    g_base.methodCount = 1;
    g_base.events = g_baseEvents;
    g_base.eventCount = 1;
    PluginRegisterClass(&g_base);

    g_twin.version = 5;
    g_twin.name = "PlugShape";
    g_twin.dataSize = 8;
    g_twinClass = PluginRegisterClass(&g_twin);

    g_extension.version = 5;
    g_extension.name = "PlugShape";
    g_extension.methods = g_extensionMethods;
    g_extension.methodCount = 1;
    PluginRegisterClassExtension(&g_extension);

    PluginRegisterMethod(&g_globals[0]);
    PluginRegisterMethod(&g_globals[1]);
}
