/* A test plug-in with every record kind: a class with properties of every
   type (supplied accessors and routines of its own), methods, an event
   raised into compiled code, a subclass of a class that a later plug-in
   registers (with a binding of that class's event), an interface and a
   class implementing it, global methods with an assignment routine, bad
   declarations, a wrapper of an entry the runtime lacks, and a
   registration tried outside VEXAPluginMain. */
#include "morvaneplugin.h"

#define SUPPLIED VX_PLUGIN_SUPPLIED_ACCESSOR
#define COUNT(a) ((int32_t)(sizeof(a) / sizeof((a)[0])))

/* An entry no runtime has: the wrapper answers 0 each time. */
VX_LAZY_ENTRY(int32_t, NoSuchRuntimeEntry, (int32_t x), (x))

typedef struct {
    double ratio;  /* 0 */
    float scale;   /* 8 */
    int32_t count; /* 12 */
    uint8_t flag;  /* 16 */
    uint8_t pad[3];
    StringHandle label; /* 20 */
    int32_t tint;       /* 24 */
    ObjectHandle other; /* 28 */
} ShapeData;

static PluginEventRecord g_shapeEvents[] = {{"Changed(value as Integer) as Integer", 0}};
static PluginClassDefinition g_shape, g_circle, g_runner, g_late;

static ShapeData* Shape(ObjectHandle o) { return (ShapeData*)((char*)o + g_shape.dataOffset); }

static int32_t DoubledGetter(ObjectHandle o, int32_t p) { return o ? Shape(o)->count * 2 : 0; }

/* Raises Changed(value) and answers the handler's result, or -1 without one. */
static int32_t Fire(ObjectHandle self, int32_t value) {
    typedef int32_t (*Changed)(ObjectHandle, int32_t);
    Changed handler = (Changed)GetEventInstance(self, (const struct EventDeclaration*)g_shapeEvents[0].identity);
    return handler ? handler(self, value) : -1;
}

static StringHandle Describe(ObjectHandle self) {
    char text[64];
    int n = 0;
    const char* label = VxStringText(Shape(self)->label);
    while (label[n] && n < 40) {
        text[n] = label[n];
        ++n;
    }
    text[n++] = ':';
    int32_t c = Shape(self)->count;
    if (c < 0) {
        text[n++] = '-';
        c = -c;
    }
    char digits[12];
    int d = 0;
    do {
        digits[d++] = (char)('0' + c % 10);
        c /= 10;
    } while (c);
    while (d) text[n++] = digits[--d];
    return VEXABuildString(text, n);
}

static PluginPropertyRecord g_shapeProperties[] = {
    {0, "Ratio", "Double", 0, SUPPLIED, SUPPLIED, 0, {0}},
    {0, "Scale", "Single", 0, SUPPLIED, SUPPLIED, 8, {0}},
    {0, "Count", "Integer", 0, SUPPLIED, SUPPLIED, 12, {0}},
    {0, "Flag", "Boolean", 0, SUPPLIED, SUPPLIED, 16, {0}},
    {0, "Label", "String", 0, SUPPLIED, SUPPLIED, 20, {0}},
    {0, "Tint", "Color", 0, SUPPLIED, SUPPLIED, 24, {0}},
    {0, "Other", "PlugShape", 0, SUPPLIED, SUPPLIED, 28, {0}},
    {0, "Doubled", "Integer", 0, (void*)DoubledGetter, 0, 0, {0}},
};

static PluginMethodRecord g_shapeMethods[] = {
    {(void*)Fire, 0, "Fire(value as Integer) as Integer"},
    {(void*)Describe, 0, "Describe() as String"},
    /* The three diagnostics and a declaration with one parameter too many. */
    {(void*)Fire, 0, "Broken(value Integer)"},
    {(void*)Fire, 0, "Strange() as Widget"},
    {(void*)Fire, 0, "Odd() as 12"},
    {(void*)Fire, 0,
     "Many(a0 as Integer, a1 as Integer, a2 as Integer, a3 as Integer, a4 as Integer, a5 as Integer, "
     "a6 as Integer, a7 as Integer, a8 as Integer, a9 as Integer, a10 as Integer, a11 as Integer, "
     "a12 as Integer, a13 as Integer, a14 as Integer, a15 as Integer, a16 as Integer, a17 as Integer, "
     "a18 as Integer, a19 as Integer, a20 as Integer, a21 as Integer, a22 as Integer, a23 as Integer, "
     "a24 as Integer, a25 as Integer, a26 as Integer, a27 as Integer, a28 as Integer, a29 as Integer, "
     "a30 as Integer, a31 as Integer, a32 as Integer)"},
};

/* PlugCircle: a subclass of PlugBase (registered by a later plug-in), with
   data of its own after PlugBase's and a handler of PlugBase's Ping. Field
   parameters count from offset 24, PlugBase's 12 bytes first. */
static PluginPropertyRecord g_circleProperties[] = {{0, "Radius", "Double", 0, SUPPLIED, SUPPLIED, 12, {0}},
                                                     {0, "BaseWeight", "Integer", 0, SUPPLIED, 0, 4, {0}}};
static int32_t CirclePing(ObjectHandle self) { return 7; }
static PluginEventHandlerBinding g_circleBindings[] = {{"Ping", (void*)CirclePing}};
static int32_t CircleDataOffset(ObjectHandle self) { return g_circle.dataOffset; }
static PluginMethodRecord g_circleMethods[] = {{(void*)CircleDataOffset, 0, "DataOffset() as Integer"}};

/* An interface and a class implementing it. */
static PluginMethodRecord g_runnableMethods[] = {{0, 0, "Run() as Integer"}};
static PluginInterfaceDefinition g_runnable = {5, "PlugRunnable", g_runnableMethods, 1};
static int32_t RunnerRun(ObjectHandle self) { return 42; }
static PluginMethodRecord g_runnerMethods[] = {{(void*)RunnerRun, 0, "Run() as Integer"}};

/* Calls the implementation through GetInterfaceRoutine, which takes its
   names as runtime strings. */
static int32_t CallRun(ObjectHandle object) {
    typedef int32_t (*Run)(ObjectHandle);
    StringHandle interfaceName = VEXABuildString("plugrunnable", 12), methodName = VEXABuildString("RUN", 3);
    Run run = (Run)GetInterfaceRoutine(object, interfaceName, methodName);
    VEXAUnlockString(interfaceName);
    VEXAUnlockString(methodName);
    return run ? run(object) : -1;
}

/* Global methods. */
static int32_t g_stored;
static int32_t PlugAdd(int32_t a, int32_t b) { return a + b + g_stored; }
static void PlugAddAssign(int32_t a, int32_t b, int32_t value) { g_stored = value - a - b; }
static int32_t MissingEntry(void) { return NoSuchRuntimeEntry(1) + NoSuchRuntimeEntry(2); }
static uint8_t ResolvesInAnyCase(void) {
    return VxResolveEntry("registerpluginversion") != 0 &&
           VxResolveEntry("registerpluginversion") == VxResolveEntry("RegisterPluginVersion") &&
           VxResolveEntry("") == 0;
}
/* A registration after VEXAPluginMain has returned: refused. */
static uint8_t RegisterLate(void) { return PluginRegisterClass(&g_late) != 0; }

static PluginMethodRecord g_globals[] = {
    {(void*)PlugAdd, (void*)PlugAddAssign, "PlugAdd(a as Integer, b as Integer) as Integer"},
    {(void*)CallRun, 0, "CallRun(o as PlugRunner) as Integer"},
    {(void*)MissingEntry, 0, "MissingEntry() as Integer"},
    {(void*)ResolvesInAnyCase, 0, "ResolvesInAnyCase() as Boolean"},
    {(void*)RegisterLate, 0, "RegisterLate() as Boolean"},
};

void PluginEntry(void) {
    g_shape.version = 5;
    g_shape.name = "PlugShape";
    g_shape.dataSize = sizeof(ShapeData);
    g_shape.properties = g_shapeProperties;
    g_shape.propertyCount = COUNT(g_shapeProperties);
    g_shape.methods = g_shapeMethods;
    g_shape.methodCount = COUNT(g_shapeMethods);
    g_shape.events = g_shapeEvents;
    g_shape.eventCount = COUNT(g_shapeEvents);
    PluginRegisterClass(&g_shape);

    g_circle.version = 5;
    g_circle.name = "PlugCircle";
    g_circle.superclassName = "PlugBase";
    g_circle.dataSize = 8;
    g_circle.properties = g_circleProperties;
    g_circle.propertyCount = 2;
    g_circle.methods = g_circleMethods;
    g_circle.methodCount = 1;
    g_circle.handlers = g_circleBindings;
    g_circle.handlerCount = 1;
    PluginRegisterClass(&g_circle);

    PluginRegisterInterface(&g_runnable);
    g_runner.version = 5;
    g_runner.name = "PlugRunner";
    g_runner.methods = g_runnerMethods;
    g_runner.methodCount = 1;
    g_runner.interfaces = "PlugRunnable";
    PluginRegisterClass(&g_runner);

    for (int32_t i = 0; i < COUNT(g_globals); ++i) PluginRegisterMethod(&g_globals[i]);

    g_late.version = 5;
    g_late.name = "PlugLate";
}
