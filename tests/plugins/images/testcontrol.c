/* A test plug-in control, PlugButton: painted red through the Graphics
   object of its paint entry; a press counts in its data (the supplied
   Clicks property) and raises Pressed(x, y) into compiled code; the pane's
   opening, the idle, focus, key, mouse-enter and mouse-move entries leave
   marks in its data too.
   Two blue patches without a press entry, whose request entry answers
   whether they take the pointer (never, here) and counts the questions:
   PlugPatch (default size 40 x 20) lets the pointer pass to the window
   beneath; PlugSolidPatch (flag 0x8) covers its whole rectangle without
   being asked.
   PlugCover (flag 0x2) declines every press and counts them: a press on a
   point it shares with another pane goes on to that pane. */
#include "morvaneplugin.h"

typedef struct {
    int32_t clicks;
    int32_t opened;
    int32_t idles;
    int32_t focused;  /* 1 after the got-focus entry */
    int32_t lastKey;  /* the character of the last key entry */
    int32_t entered;  /* 1 after the mouse-enter entry */
    int32_t moves;    /* calls of the mouse-move entry */
} ButtonData;

static PluginControlDefinition g_control;
static PluginEventRecord g_events[] = {{"Pressed(x as Integer, y as Integer)", 0}};
static PluginPropertyRecord g_properties[] = {
    {0, "Clicks", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, {0}},
    {0, "PaneOpened", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 4, {0}},
    {0, "Idles", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 8, {0}},
    {0, "Focused", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 12, {0}},
    {0, "LastKey", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 16, {0}},
    {0, "Entered", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 20, {0}},
    {0, "Moves", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 24, {0}},
};

static ButtonData* Data(ObjectHandle self) { return (ButtonData*)((char*)self + g_control.dataOffset); }

static void Paint(ObjectHandle self, ObjectHandle g) {
    graphicsForeColorSetter(g, 0, 0xFF0000);
    RuntimeGraphicsFillRect(g, 0, 0, 1000, 1000);
}

static uint8_t MouseDown(ObjectHandle self, int32_t x, int32_t y) {
    typedef void (*Pressed)(ObjectHandle, int32_t, int32_t);
    ++Data(self)->clicks;
    Pressed handler = (Pressed)GetEventInstance(self, (const struct EventDeclaration*)g_events[0].identity);
    if (handler) handler(self, x, y);
    return 1;
}

static void PaneOpen(ObjectHandle self) { Data(self)->opened = 1; }
static void Idle(ObjectHandle self) { ++Data(self)->idles; }
static void GotFocus(ObjectHandle self) { Data(self)->focused = 1; }
static uint8_t KeyDown(ObjectHandle self, int32_t character, int32_t keyCode, int32_t modifiers) {
    Data(self)->lastKey = character;
    return 1;
}
static void MouseEnter(ObjectHandle self) { Data(self)->entered = 1; }
static void MouseMove(ObjectHandle self, int32_t x, int32_t y) { ++Data(self)->moves; }

static void* g_behaviour[kBehaviourEntryCount];

typedef struct {
    int32_t entered;  /* 1 after the mouse-enter entry */
    int32_t moves;    /* calls of the mouse-move entry */
    int32_t requests; /* calls of the request entry */
} PatchData;

static PluginControlDefinition g_patch, g_solidPatch;
static PluginPropertyRecord g_patchProperties[] = {
    {0, "Entered", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 0, {0}},
    {0, "Moves", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 4, {0}},
    {0, "Requests", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 8, {0}},
};
static void* g_patchBehaviour[kBehaviourEntryCount];

/* Both patch classes keep their data at the same offset (96). */
static PatchData* Patch(ObjectHandle self) { return (PatchData*)((char*)self + g_patch.dataOffset); }
static void PaintPatch(ObjectHandle self, ObjectHandle g) {
    graphicsForeColorSetter(g, 0, 0x0000FF);
    RuntimeGraphicsFillRect(g, 0, 0, 1000, 1000);
}
static void PatchEnter(ObjectHandle self) { Patch(self)->entered = 1; }
static void PatchMove(ObjectHandle self, int32_t x, int32_t y) { ++Patch(self)->moves; }
static uint8_t PatchRequest(ObjectHandle self) {
    ++Patch(self)->requests;
    return 0;
}

static PluginControlDefinition g_cover;
static int32_t* CoverPresses(ObjectHandle self) { return (int32_t*)((char*)self + g_cover.dataOffset); }
static PluginPropertyRecord g_coverProperties[] = {
    {0, "Presses", "Integer", 0, VX_PLUGIN_SUPPLIED_ACCESSOR, 0, 0, {0}},
};
static void* g_coverBehaviour[kBehaviourEntryCount];
static void PaintCover(ObjectHandle self, ObjectHandle g) {
    graphicsForeColorSetter(g, 0, 0x00FF00);
    RuntimeGraphicsFillRect(g, 0, 0, 1000, 1000);
}
static uint8_t CoverDown(ObjectHandle self, int32_t x, int32_t y) {
    ++*CoverPresses(self);
    return 0;
}

static void RegisterPatch(PluginControlDefinition* d, const char* name, uint32_t flags) {
    d->version = 4;
    d->name = name;
    d->dataSize = sizeof(PatchData);
    d->flags = flags;
    d->defaultWidth = 40;
    d->defaultHeight = 20;
    d->properties = g_patchProperties;
    d->propertyCount = sizeof g_patchProperties / sizeof g_patchProperties[0];
    d->behaviour = g_patchBehaviour;
    PluginRegisterControl(d);
}

void PluginEntry(void) {
    g_behaviour[kBehaviourPaint] = (void*)Paint;
    g_behaviour[kBehaviourMouseDown] = (void*)MouseDown;
    g_behaviour[kBehaviourPaneOpen] = (void*)PaneOpen;
    g_behaviour[kBehaviourIdle] = (void*)Idle;
    g_behaviour[kBehaviourGotFocus] = (void*)GotFocus;
    g_behaviour[kBehaviourKeyDown] = (void*)KeyDown;
    g_behaviour[kBehaviourMouseEnter] = (void*)MouseEnter;
    g_behaviour[kBehaviourMouseMove] = (void*)MouseMove;
    g_control.version = 4;
    g_control.name = "PlugButton";
    g_control.dataSize = sizeof(ButtonData);
    g_control.flags = kControlTakesFocus;
    g_control.defaultWidth = 80;
    g_control.defaultHeight = 30;
    g_control.properties = g_properties;
    g_control.propertyCount = sizeof g_properties / sizeof g_properties[0];
    g_control.events = g_events;
    g_control.eventCount = 1;
    g_control.behaviour = g_behaviour;
    PluginRegisterControl(&g_control);

    g_patchBehaviour[kBehaviourPaint] = (void*)PaintPatch;
    g_patchBehaviour[kBehaviourMouseEnter] = (void*)PatchEnter;
    g_patchBehaviour[kBehaviourMouseMove] = (void*)PatchMove;
    g_patchBehaviour[kBehaviourRequest] = (void*)PatchRequest;
    RegisterPatch(&g_patch, "PlugPatch", 0);
    RegisterPatch(&g_solidPatch, "PlugSolidPatch", kControlWholeRect);

    g_coverBehaviour[kBehaviourPaint] = (void*)PaintCover;
    g_coverBehaviour[kBehaviourMouseDown] = (void*)CoverDown;
    g_cover.version = 4;
    g_cover.name = "PlugCover";
    g_cover.dataSize = sizeof(int32_t);
    g_cover.flags = kControlMarkOverlap;
    g_cover.properties = g_coverProperties;
    g_cover.propertyCount = 1;
    g_cover.behaviour = g_coverBehaviour;
    PluginRegisterControl(&g_cover);
}
