/* eventwatch: the class PekEventMonitor, whose properties mirror the fields
   of one process-wide event record, with a mask per instance and an Action
   event. No event source is installed: the record changes only through the
   writable properties and Action is never raised. */
#include "morvaneplugin.h"

/* The event record, shared by every instance. */
static struct {
    uint16_t what;
    uint32_t message;
    uint32_t when;
    int16_t whereV;
    int16_t whereH;
    uint16_t modifiers;
} g_event;

/* Each instance's data, at the offset the runtime writes into the class
   definition. */
typedef struct {
    void* link;
    void* actionHandler;
    void* instance;
    int32_t actionEventMask;
} MonitorData;

static PluginEventRecord g_events[] = {{"Action", 0}};
static PluginClassDefinition g_class;

static MonitorData* DataOf(ObjectHandle instance) { return (MonitorData*)((char*)instance + g_class.dataOffset); }

static int32_t WhatGetter(ObjectHandle o, int32_t p) { return g_event.what; }
static void WhatSetter(ObjectHandle o, int32_t p, int32_t v) { g_event.what = (uint16_t)v; }
static int32_t MessageGetter(ObjectHandle o, int32_t p) { return (int32_t)g_event.message; }
static void MessageSetter(ObjectHandle o, int32_t p, int32_t v) { g_event.message = (uint32_t)v; }
static int32_t ModifiersGetter(ObjectHandle o, int32_t p) { return g_event.modifiers; }
static void ModifiersSetter(ObjectHandle o, int32_t p, int32_t v) { g_event.modifiers = (uint16_t)v; }
static int32_t WhenGetter(ObjectHandle o, int32_t p) { return (int32_t)g_event.when; }
static int32_t WhereXGetter(ObjectHandle o, int32_t p) { return g_event.whereH; }
static int32_t WhereYGetter(ObjectHandle o, int32_t p) { return g_event.whereV; }
static int32_t MaskGetter(ObjectHandle o, int32_t p) { return o ? DataOf(o)->actionEventMask : 0; }
static void MaskSetter(ObjectHandle o, int32_t p, int32_t v) {
    if (o) DataOf(o)->actionEventMask = v;
}

static PluginPropertyRecord g_properties[] = {
    {0, "what", "Integer", 0, (void*)WhatGetter, (void*)WhatSetter, 0, {0}},
    {0, "message", "Integer", 0, (void*)MessageGetter, (void*)MessageSetter, 0, {0}},
    {0, "modifiers", "Integer", 0, (void*)ModifiersGetter, (void*)ModifiersSetter, 0, {0}},
    {0, "when", "Integer", 0, (void*)WhenGetter, 0, 0, {0}},
    {0, "whereX", "Integer", 0, (void*)WhereXGetter, 0, 0, {0}},
    {0, "whereY", "Integer", 0, (void*)WhereYGetter, 0, 0, {0}},
    {0, "actionEventMask", "Integer", 0, (void*)MaskGetter, (void*)MaskSetter, 0, {0}},
};

/* The Action handler is looked up and kept, never called. */
static void Construct(void* instance) {
    MonitorData* d = DataOf((ObjectHandle)instance);
    d->actionHandler = GetEventInstance((ObjectHandle)instance, (const struct EventDeclaration*)g_events[0].identity);
    d->actionEventMask = 0;
    d->instance = instance;
}

static void Destruct(void* instance) { DataOf((ObjectHandle)instance)->actionHandler = 0; }

void PluginEntry(void) {
    g_class.version = 5;
    g_class.name = "PekEventMonitor";
    g_class.dataSize = sizeof(MonitorData);
    g_class.constructor = Construct;
    g_class.destructor = Destruct;
    g_class.properties = g_properties;
    g_class.propertyCount = sizeof g_properties / sizeof g_properties[0];
    g_class.events = g_events;
    g_class.eventCount = 1;
    PluginRegisterClass(&g_class);
}
