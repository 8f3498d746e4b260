/* Test plug-ins of older interface versions, one library per version
   (PLUGIN_VERSION): version 1 registers a global method and a control in
   the old layouts through its exports table; version 2's global method and
   version-2 control record are ignored, and so is its class (it needs
   version 3); version 4 registers an interface and a class. */
#include "morvaneplugin.h"

static int32_t Answer(void) { return PLUGIN_VERSION * 100 + 1; }

#if PLUGIN_VERSION == 1
static void Poke(ObjectHandle self) {}
static PluginMethodRecordV1 g_method = {0, "AnswerV1() as Integer"};
static PluginPropertyRecordV1 g_properties[] = {{0, "Level", "Integer", 0, 4}};
static PluginMethodRecordV1 g_controlMethods[] = {{1, "Poke()"}};
static void* g_behaviour[kBehaviourEntryCount];
static PluginControlDefinitionV1 g_control = {
    1, "PlugOldControl", 8, 0, {0, 0}, g_properties, 1, g_controlMethods, 1, 0, 0, g_behaviour, 0};
static int32_t ControlOffset(void) { return g_control.dataOffset; }
static PluginExportEntry g_exports[] = {{0, (void*)Answer, 0}, {0, (void*)Poke, 0}, {0, (void*)ControlOffset, 0}};
static PluginMethodRecordV1 g_offsetMethod = {2, "OldControlOffset() as Integer"};
#elif PLUGIN_VERSION == 2
static PluginMethodRecord g_method = {(void*)Answer, 0, "AnswerV2() as Integer"};
static PluginControlDefinition g_control = {.version = 2, .name = "PlugV2Control"};
static PluginClassDefinition g_class = {.version = 5, .name = "PlugV2Class"};
#else
static PluginMethodRecord g_method = {(void*)Answer, 0, "AnswerV4() as Integer"};
static PluginMethodRecord g_interfaceMethods[] = {{0, 0, "Size() as Integer"}};
static PluginInterfaceDefinition g_interface = {5, "PlugSized", g_interfaceMethods, 1};
static PluginClassDefinition g_class = {.version = 5, .name = "PlugV4Class"};
#endif

void PluginEntry(void) {
    RegisterPluginVersion(PLUGIN_VERSION);
#if PLUGIN_VERSION == 1
    RegisterPluginExports(g_exports);
    PluginRegisterMethod(&g_method);
    PluginRegisterMethod(&g_offsetMethod);
    PluginRegisterControl(&g_control);
#elif PLUGIN_VERSION == 2
    PluginRegisterMethod(&g_method);
    PluginRegisterControl(&g_control);
    PluginRegisterClass(&g_class);
#else
    PluginRegisterMethod(&g_method);
    PluginRegisterInterface(&g_interface);
    PluginRegisterClass(&g_class);
#endif
}
