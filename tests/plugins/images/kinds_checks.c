/* The checks of the test plug-ins, debugplug and eventwatch. */
#include "plugins_app.h"

extern const char kPlugins[];

/* The plug-in entries take class names as runtime strings. */
static ObjectHandle NewNamed(const char* name) {
    StringHandle s = Make(name);
    ObjectHandle o = PluginNewInstance(s);
    RuntimeUnlockString(s);
    return o;
}
/* A class counts as known when the plug-in lookup gives a nonzero type for its name. */
static int Known(const char* name) {
    StringHandle s = Make(name);
    const int known = pluginObjectType(s) != 0;
    RuntimeUnlockString(s);
    return known;
}

/* Plug-in members, reached through deferred links. */
StringHandle Shape_Describe(ObjectHandle self);
/* Each getter and setter here takes a p argument. The checks pass each property's offset in it,
   for example 0, 8, 12, 16, 20, 24 and 28 for the PlugShape properties. */
int32_t Shape_Fire(ObjectHandle self, int32_t value);
int32_t Shape_Triple(ObjectHandle self, int32_t x);
void Shape_SetRatio(ObjectHandle o, int32_t p, double v);
double Shape_GetRatio(ObjectHandle o, int32_t p);
void Shape_SetScale(ObjectHandle o, int32_t p, float v);
float Shape_GetScale(ObjectHandle o, int32_t p);
void Shape_SetCount(ObjectHandle o, int32_t p, int32_t v);
int32_t Shape_GetCount(ObjectHandle o, int32_t p);
void Shape_SetFlag(ObjectHandle o, int32_t p, uint8_t v);
uint8_t Shape_GetFlag(ObjectHandle o, int32_t p);
void Shape_SetLabel(ObjectHandle o, int32_t p, StringHandle v);
StringHandle Shape_GetLabel(ObjectHandle o, int32_t p);
void Shape_SetTint(ObjectHandle o, int32_t p, int32_t v);
int32_t Shape_GetTint(ObjectHandle o, int32_t p);
void Shape_SetOther(ObjectHandle o, int32_t p, ObjectHandle v);
ObjectHandle Shape_GetOther(ObjectHandle o, int32_t p);
int32_t Shape_GetDoubled(ObjectHandle o, int32_t p);
int32_t Circle_DataOffset(ObjectHandle self);
int32_t Circle_RaisePing(ObjectHandle self);
void Circle_SetRadius(ObjectHandle o, int32_t p, double v);
double Circle_GetRadius(ObjectHandle o, int32_t p);
int32_t Circle_GetInheritedWeight(ObjectHandle o, int32_t p);
void Circle_SetWeight(ObjectHandle o, int32_t p, int32_t v);
int32_t Circle_GetWeight(ObjectHandle o, int32_t p);
int32_t Base_RaisePing(ObjectHandle self);
int32_t PlugAdd(int32_t a, int32_t b);
void PlugAdd_Assign(int32_t a, int32_t b, int32_t value);
int32_t CallRun(ObjectHandle o);
int32_t MissingEntry(void);
uint8_t ResolvesInAnyCase(void);
uint8_t RegisterLate(void);
uint8_t TwinIsShape(void);
int32_t TwinOffset(void);
int32_t AnswerV1(void);
int32_t OldControlOffset(void);
int32_t AnswerV4(void);
int32_t AvailableMemory(void);
void Log(StringHandle message);
void LogEnable(uint8_t activate);
int32_t Monitor_GetWhat(ObjectHandle o, int32_t p);
void Monitor_SetWhat(ObjectHandle o, int32_t p, int32_t v);
int32_t Monitor_GetModifiers(ObjectHandle o, int32_t p);
void Monitor_SetModifiers(ObjectHandle o, int32_t p, int32_t v);
int32_t Monitor_GetMessage(ObjectHandle o, int32_t p);
void Monitor_SetMessage(ObjectHandle o, int32_t p, int32_t v);
int32_t Monitor_GetWhen(ObjectHandle o, int32_t p);
int32_t Monitor_GetWhereX(ObjectHandle o, int32_t p);
int32_t Monitor_GetMask(ObjectHandle o, int32_t p);
void Monitor_SetMask(ObjectHandle o, int32_t p, int32_t v);

/* Indices of the image's own classes. They are made with RuntimeNewObject, not by plug-in class
   name. */
enum { kMyShapeClass = 3, kMyMonitorClass = 5 };

/* Counts calls to OnAction. It is reported as action_calls at the end of CheckEventwatch. */
static int actionCalls;

/* Compiled handlers of the image's subclasses. */
int32_t OnChanged(ObjectHandle self, int32_t value) { return value * 10; }
void OnAction(ObjectHandle self) { ++actionCalls; }

static void CheckKinds(void) {
    ObjectHandle shape = NewNamed("PlugShape");
    Shape_SetRatio(shape, 0, 2.5);
    /* Fractions are scaled and truncated so Line can print them: 2.5 gives 2500, and 0.75f times
       100 gives 75. */
    Line("ratio_x1000", (int32_t)(Shape_GetRatio(shape, 0) * 1000));
    Shape_SetScale(shape, 8, 0.75f);
    Line("scale_x100", (int32_t)(Shape_GetScale(shape, 8) * 100));
    Shape_SetCount(shape, 12, -7);
    Line("count", Shape_GetCount(shape, 12));
    Shape_SetFlag(shape, 16, 1);
    Line("flag", Shape_GetFlag(shape, 16));
    StringHandle label = Make("hello");
    Shape_SetLabel(shape, 20, label);
    RuntimeUnlockString(label);
    StringHandle back = Shape_GetLabel(shape, 20);
    StringLine("label", back);
    RuntimeUnlockString(back);
    Shape_SetTint(shape, 24, 0x123456);
    Line("tint", Shape_GetTint(shape, 24));
    /* A second instance, asked for by the class name in lower case. Comparing handles checks that
       Other returns the very object stored. */
    ObjectHandle other = NewNamed("plugshape");
    Shape_SetOther(shape, 28, other);
    ObjectHandle otherBack = Shape_GetOther(shape, 28);
    Line("other_same", otherBack == other);
    /* The getter's result is released as well as other, since the getter's result is treated as a
       held reference. */
    RuntimeUnlockObject(otherBack);
    RuntimeUnlockObject(other);
    Line("doubled", Shape_GetDoubled(shape, 0));
    StringHandle described = Shape_Describe(shape);
    StringLine("describe", described);
    RuntimeUnlockString(described);
    Line("fire_unhandled", Shape_Fire(shape, 4));
    Line("triple", Shape_Triple(shape, 5));
    /* After every property write and call, the object's header must still show one reference. A
       write landing in the header would change it. */
    Line("header_intact", shape->refCount == 1);

    /* The same Fire on an instance of the image's subclass, where the compiled handler can answer. */
    ObjectHandle mine = RuntimeNewObject(kMyShapeClass);
    Line("fire_handled", Shape_Fire(mine, 4));
    RuntimeUnlockObject(mine);
    RuntimeUnlockObject(shape);

    ObjectHandle circle = NewNamed("PlugCircle");
    /* Reports where PlugCircle's own data starts. The weight and radius accessors then use offsets
       4 and 12. */
    Line("circle_offset", Circle_DataOffset(circle));
    Circle_SetWeight(circle, 4, 9);
    Circle_SetRadius(circle, 12, 1.5);
    Line("circle_weight", Circle_GetWeight(circle, 4));
    Line("circle_radius_x10", (int32_t)(Circle_GetRadius(circle, 12) * 10));
    /* The subclass's accessors reach PlugBase's field at 24 + 4 as well. */
    Line("circle_inherited_weight", Circle_GetInheritedWeight(circle, 4));
    Line("circle_ping", Circle_RaisePing(circle));
    RuntimeUnlockObject(circle);
    ObjectHandle base = NewNamed("PlugBase");
    Line("base_ping", Base_RaisePing(base));
    RuntimeUnlockObject(base);

    ObjectHandle runner = NewNamed("PlugRunner");
    Line("interface_run", CallRun(runner));
    RuntimeUnlockObject(runner);
    /* Only whether an instance comes back for the name is recorded. */
    Line("interface_new", NewNamed("PlugRunnable") != 0);

    Line("add", PlugAdd(2, 3));
    /* The assigning form of PlugAdd runs with 2, 3 and 10. A later plain call shows whether it
       changed what PlugAdd returns. */
    PlugAdd_Assign(2, 3, 10);
    Line("add_after_assign", PlugAdd(1, 1));
    Line("missing_entry", MissingEntry());
    Line("resolves_in_any_case", ResolvesInAnyCase());
    Line("register_late", RegisterLate());
    Line("late_class", Known("PlugLate") != 0);
    Line("twin_is_shape", TwinIsShape());
    Line("twin_offset", TwinOffset());

    /* Each of these lines records one entry's answer, or whether one class or interface name is
       known. */
    Line("v1_answer", AnswerV1());
    Line("v1_control_offset", OldControlOffset());
    Line("v1_control", Known("PlugOldControl") != 0);
    Line("v2_control", Known("PlugV2Control") != 0);
    Line("v2_class", Known("PlugV2Class") != 0);
    Line("v4_answer", AnswerV4());
    Line("v4_interface", Known("PlugSized") != 0);
    Line("v4_class", Known("PlugV4Class") != 0);
    /* A name that no plug-in registers. */
    Line("no_such_class", NewNamed("NoSuchPluginClass") != 0);
}

/* The order matters. A message is sent while logging is on, then one while it is off, then a nil
   message and a last message after logging is back on. Only available_memory is written here; the
   log output comes from the plug-in. */
static void CheckDebugplug(void) {
    StringHandle s = Make("first message");
    Log(s);
    RuntimeUnlockString(s);
    LogEnable(0);
    s = Make("hidden message");
    Log(s);
    RuntimeUnlockString(s);
    LogEnable(1);
    Log(0);
    s = Make("last message");
    Log(s);
    RuntimeUnlockString(s);
    Line("available_memory", AvailableMemory());
}

/* a is the image's subclass and b the plug-in's own class. Each value is written through one and
   read through the other, so the lines show whether the two share storage. */
static void CheckEventwatch(void) {
    ObjectHandle a = RuntimeNewObject(kMyMonitorClass);
    ObjectHandle b = NewNamed("PekEventMonitor");
    Monitor_SetWhat(a, 0, 5);
    Line("what_shared", Monitor_GetWhat(b, 0));
    /* 70000 is 0x11170. A 16-bit field would read it back as 0x1170, which is 4464. */
    Monitor_SetWhat(a, 0, 70000);
    Line("what_low16", Monitor_GetWhat(b, 0));
    Monitor_SetModifiers(b, 0, -1);
    Line("modifiers", Monitor_GetModifiers(a, 0));
    Monitor_SetMessage(a, 0, -123456);
    Line("message", Monitor_GetMessage(b, 0));
    Line("when", Monitor_GetWhen(a, 0));
    Line("wherex", Monitor_GetWhereX(a, 0));
    /* The mask is set on a only and read from both. */
    Monitor_SetMask(a, 0, 3);
    Line("mask_a", Monitor_GetMask(a, 0));
    Line("mask_b", Monitor_GetMask(b, 0));
    Line("action_calls", actionCalls);
    RuntimeUnlockObject(a);
    RuntimeUnlockObject(b);
}

const char* ResultPath(void) { return "result.txt"; }

const void* PluginList(void) { return kPlugins; }

/* The checks run in a fixed order. actionCalls is read in the last one, after the others have run. */
void Checks(void) {
    CheckKinds();
    CheckDebugplug();
    CheckEventwatch();
}
