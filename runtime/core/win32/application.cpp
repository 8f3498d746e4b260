// RuntimeInit and the application object: what the image's entry routine
// asks for before it creates its windows and enters the event loop.
#include "runtime/core/win32/application.h"

#include <ole2.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/win32/process.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/base/assertion.h"
#include "runtime/core/image/classrecords.h"
#include "runtime/core/image/datarecords.h"
#include "runtime/core/base/debugoutput.h"
#include "runtime/core/base/documentargs.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/core/objects/exceptionclasses.h"
#include "runtime/core/objects/exceptions.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/memory/memoryblock.h"
#include "runtime/core/win32/imagelink.h"

namespace vx {
namespace {

// Module name and line numbers passed to RuntimeAssert when the class records or a resource kind
// are rejected.
constexpr char kModule[] = "commonruntime";
constexpr int kLineBadClassRecords = 1402;
constexpr int kLineBadResourceKind = 1517;

// Module-instance resources are handled by ReadModuleInstance rather than by an installed reader.
constexpr uint32_t kResourceModuleInstance = 5;
// Module instance record: kind, class index, data reference to the variable.
constexpr uint32_t kModuleClassIndexOffset = 4;
constexpr uint32_t kModuleVariableOffset = 8;

// The alert text of memory exhaustion, length-prefixed as the alert routine takes it.
constexpr char kOutOfMemoryAlert[] = "\x39This application has run out of memory and must quit now.";
// The first byte holds the text's length; OnMemoryExhausted skips it and writes the text alone.
static_assert(sizeof kOutOfMemoryAlert == 57 + 2, "length byte matches the text");

constexpr const char* kApplicationEventNames[] = {"Open",        "Close",        "EnableMenuItems",
                                                  "NewDocument", "OpenDocument", "HandleAppleEvent",
                                                  "Activate",    "Deactivate",   "UnhandledException"};
// Parameter texts pair with the event names by position, and DefineApplicationClass checks that
// both lists are the same size.
constexpr const char* kApplicationEventParameters[] = {"",
                                                       "",
                                                       "",
                                                       "",
                                                       "item As FolderItem",
                                                       "event As AppleEvent, eventClass As String, eventID As String",
                                                       "",
                                                       "",
                                                       "error As RuntimeException"};

// Everything RuntimeInit sets up, plus the hooks other subsystems install. It lives in a
// function-local static, so hooks added before RuntimeInit find it already built.
struct ApplicationState {
    bool started = false;
    DWORD startTick = 0;
    DWORD mainThread = 0;
    uintptr_t stackLimit = 0;
    std::vector<StartupHook> hooks[size_t(StartupStage::kStageCount)];
    // Indexed by resource kind; a null entry means resources of that kind produce no project item.
    ResourceReader readers[records::kResourceKindLast + 1] = {};
    DocumentItemFactory documents = {};
    MdiFrameCreator mdiCreator = nullptr;
    EmergencyRoutine emergency = nullptr;
    ApplicationSettings settings;
    bool mdi = false;
    HWND mdiFrame = nullptr;
    ObjectHandle application = nullptr;
};

ApplicationState& State() {
    static ApplicationState state;
    return state;
}

void RunStartupHooks(StartupStage stage) {
    for (StartupHook hook : State().hooks[size_t(stage)]) hook();
}

// Installed through SetEmergencyCleanup; the routine given to SetEmergencyObject runs before the
// alert text is written.
void OnMemoryExhausted() {
    if (State().emergency) State().emergency();
    // The alert routine of this configuration shows nothing.
    WriteDebugOutput(kOutOfMemoryAlert + 1);
}

// Data-block access by (relocated) address, checked against the block.
const uint8_t* DataAt(uint32_t address, uint32_t size) {
    // Offsets are measured from the block's base, and the unsigned subtraction makes an address
    // below the base wrap to a large value and fail. For example, with base 0x1000 and size 0x100,
    // address 0x10FE leaves only 2 bytes, so a 4-byte read gets null.
    uint32_t base = uint32_t(reinterpret_cast<uintptr_t>(g_image.data));
    if (!g_image.data || address - base > g_image.dataSize || size > g_image.dataSize - (address - base))
        return nullptr;
    return g_image.data + (address - base);
}

bool ReadWord(uint32_t address, uint32_t* value) {
    const uint8_t* p = DataAt(address, 4);
    if (!p) return false;
    std::memcpy(value, p, 4);
    return true;
}

uint32_t AddressOf(const uint8_t* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// Returns the data block with its base address, or size 0 when no image data is loaded.
RelocatedData ImageData() {
    RelocatedData data;
    data.bytes = g_image.data;
    data.size = g_image.data ? g_image.dataSize : 0;
    data.base = uint32_t(reinterpret_cast<uintptr_t>(g_image.data));
    return data;
}

// A short stream is reported, but whatever the settings object then holds is still stored, and
// kSettingsRead hooks run in either case.
void ReadSettings(const RelocatedData& data, uint32_t recordOffset) {
    const uint8_t* stream = nullptr;
    uint32_t length = 0;
    ApplicationSettings settings;
    if (!ResourceStream(data, recordOffset, kSettingsLengthOffset, &stream, &length) ||
        !ParseSettingsStream(stream, length, &settings))
        WriteDebugOutput("RuntimeInit: the settings stream ends early\n");
    State().settings = std::move(settings);
    RunStartupHooks(StartupStage::kSettingsRead);
}

// The record gives a class index and the address of a 4-byte variable in the data block. A new
// object of that class replaces the variable's content, and the previous content is unlocked. The
// table gets what RuntimeLockObject returns for the new object. If the record or the variable lies
// outside the block, the result is null.
ObjectHandle ReadModuleInstance(uint32_t record) {
    uint32_t classIndex = 0, variable = 0;
    if (!ReadWord(record + kModuleClassIndexOffset, &classIndex) ||
        !ReadWord(record + kModuleVariableOffset, &variable) || !DataAt(variable, 4))
        return nullptr;
    ObjectHandle instance = RuntimeNewObject(int32_t(classIndex));
    ObjectHandle previous = nullptr;
    std::memcpy(&previous, DataAt(variable, 4), 4);
    std::memcpy(const_cast<uint8_t*>(DataAt(variable, 4)), &instance, 4);
    RuntimeUnlockObject(previous);
    return RuntimeLockObject(instance);
}

// The resource table follows the class references in the application record.
void ReadResources(const uint8_t* applicationRecord) {
    RelocatedData data = ImageData();
    std::vector<ResourceEntry> entries;
    if (!ReadResourceTable(data, AddressOf(applicationRecord), &entries)) return;
    uint32_t resourceCount = uint32_t(entries.size());
    // Index i + 1 holds the item of record i; the table lives as long as the process.
    auto* items = static_cast<ObjectHandle*>(RuntimeHeapAllocateOrDie((resourceCount + 1) * sizeof(ObjectHandle)));
    // For example, 3 resources make a table of 4 slots, and slot 0 stays null from this memset.
    std::memset(items, 0, (resourceCount + 1) * sizeof(ObjectHandle));
    for (uint32_t i = 0; i < resourceCount; ++i) {
        // Empty, outside and bad-kind entries leave their slot null; only an actual record goes on
        // to be read.
        const ResourceEntry& e = entries[i];
        switch (e.slot) {
            case ResourceSlot::kEmpty:
                continue;
            case ResourceSlot::kOutside:
                WriteDebugOutput("RuntimeInit: a resource reference lies outside the data block\n");
                continue;
            case ResourceSlot::kBadKind:
                RuntimeAssert(kAssertResourceKind, kModule, kLineBadResourceKind);
                continue;
            case ResourceSlot::kRecord:
                break;
        }
        // Settings and module instances are handled before any reader is looked up, so a reader
        // set for either kind is never called. Other kinds with no reader leave their slot null.
        if (e.kind == records::kResourceSettings)
            ReadSettings(data, e.offset);
        else if (e.kind == kResourceModuleInstance)
            items[i + 1] = ReadModuleInstance(data.base + e.offset);
        else if (ResourceReader reader = State().readers[e.kind])
            items[i + 1] = reader(data, e.offset, int32_t(i));
    }
    // The table is handed over even when every slot is null; it is set only when the resource
    // table could be read.
    SetProjectItemTable(items, int32_t(resourceCount + 1));
}

bool ChainContains(const ClassObject* cls, const ClassObject* target) {
    for (; cls; cls = cls->superclass)
        if (cls == target) return true;
    return false;
}

// Prefers the first class in the class table that is not built in and has Application in its
// superclass chain, so a project's own subclass gets instantiated. Otherwise it uses the built-in
// class itself, or returns null when Application was never defined.
ObjectHandle CreateApplicationObject() {
    ClassObject* application = FindBuiltinClass(kApplicationClass);
    for (int32_t i = 0; i < ClassCount(); ++i) {
        ClassObject* cls = ClassAt(i);
        if (cls && !cls->builtIn && ChainContains(cls, application)) return RuntimeNewObject(i);
    }
    return application ? CreateInstance(application) : nullptr;
}

// Splits the command-line tail into paths and hands each to "OpenDocument",
// reusing one FolderItem. False when there was nothing to open.
bool OpenDocuments() {
    ApplicationState& s = State();
    // The handler takes the application object and the FolderItem. Without a handler nothing is
    // opened, and RuntimeInit raises NewDocument instead.
    auto handler = reinterpret_cast<void (*)(ObjectHandle, ObjectHandle)>(ApplicationEventHandler(kOpenDocumentEvent));
    if (!handler) return false;
    std::vector<std::string> paths = SplitDocumentArguments(Process().commandTail);
    if (paths.empty()) return false;
    ObjectHandle item = nullptr;
    for (const std::string& path : paths) {
        // The first path creates the item, and later paths repoint that same item. Without a
        // factory, every call passes null.
        if (!item && s.documents.create)
            item = s.documents.create(path.c_str());
        else if (item && s.documents.setPath)
            s.documents.setPath(item, path.c_str());
        handler(s.application, item);
    }
    RuntimeUnlockObject(item);
    return true;
}

}  // namespace

void AddStartupHook(StartupStage stage, StartupHook hook) { State().hooks[size_t(stage)].push_back(hook); }

// Kinds outside kResourceKindFirst..kResourceKindLast are ignored, which keeps the index inside
// readers.
void SetResourceReader(uint32_t kind, ResourceReader reader) {
    if (kind >= records::kResourceKindFirst && kind <= records::kResourceKindLast) State().readers[kind] = reader;
}

void SetDocumentItemFactory(const DocumentItemFactory& factory) { State().documents = factory; }
void SetMdiFrameCreator(MdiFrameCreator creator) { State().mdiCreator = creator; }
void SetEmergencyObject(EmergencyRoutine cleanup) { State().emergency = cleanup; }

void DefineApplicationClass() {
    // Returns early when the class already exists, so a second call adds nothing.
    if (FindBuiltinClass(kApplicationClass)) return;
    static_assert(std::size(kApplicationEventNames) == std::size(kApplicationEventParameters), "one text per event");
    BuiltinEventDefinition events[std::size(kApplicationEventNames)];
    for (size_t i = 0; i < std::size(events); ++i)
        events[i] = {kApplicationEventNames[i], kApplicationEventParameters[i]};
    ClassKit(kApplicationClass).AlternateName("VXApplication").Events(events).Define();
}

// Null until RuntimeInit has created the application object; after that, whatever GetEventInstance
// finds for the named event.
void* ApplicationEventHandler(const char* eventName) {
    ObjectHandle application = State().application;
    if (!application) return nullptr;
    return GetEventInstance(application, FindEventDeclaration(application->cls, eventName));
}

void RaiseApplicationEvent(const char* eventName) {
    if (auto handler = reinterpret_cast<void (*)(ObjectHandle)>(ApplicationEventHandler(eventName)))
        handler(State().application);
}

ObjectHandle ApplicationObject() { return State().application; }
const ApplicationSettings& Settings() { return State().settings; }
bool InMdiMode() { return State().mdi; }
HWND MdiFrameWindow() { return State().mdiFrame; }
bool RuntimeStarted() { return State().started; }
DWORD StartTick() { return State().startTick; }
// Compares against the thread recorded by RuntimeInit; before then the stored id is 0.
bool OnMainThread() { return GetCurrentThreadId() == State().mainThread; }
DWORD MainThreadId() { return State().mainThread; }
uintptr_t StackLimit() { return State().stackLimit; }

namespace {

// The application's part in the event loop: an MDI frame keeps it running
// and owns and titles the message boxes when no window does.
void AddApplicationLoopParticipant() {
    LoopParticipant application;
    // keepsRunning is InMdiMode itself. Without an MDI frame, this participant gives a null owner
    // and title and does not keep the loop alive.
    application.keepsRunning = InMdiMode;
    application.messageOwner = [] { return InMdiMode() ? MdiFrameWindow() : HWND(nullptr); };
    application.messageTitle = [] { return InMdiMode() ? Settings().title.c_str() : nullptr; };
    AddLoopParticipant(application);
}

}  // namespace

}  // namespace vx

using namespace vx;

// Records the thread and start tick before any hook runs; the thread that calls this becomes the
// main thread.
extern "C" void RuntimeInit(const uint8_t* applicationRecord) {
    ApplicationState& s = State();
    s.startTick = GetTickCount();
    s.mainThread = GetCurrentThreadId();
    s.started = true;
    SetEmergencyCleanup(OnMemoryExhausted);
    AddApplicationLoopParticipant();

    RunStartupHooks(StartupStage::kWindowClasses);

    // OleInitialize comes before the built-in classes are defined, as the kBuiltinClasses stage
    // expects.
    OleInitialize(nullptr);
    DefineExceptionClasses();
    DefineApplicationClass();
    DefineThreadClasses();
    MemoryBlockClass();
    RunStartupHooks(StartupStage::kBuiltinClasses);
    RunStartupHooks(StartupStage::kPlugins);
    RunStartupHooks(StartupStage::kSystemObject);

    // The limit is measured from this frame. For example, a frame at 0x0012F000 gives 0x0012F000 -
    // 0xDE000 = 0x00051000. A frame at or below 0xDE000 leaves the limit at 0, which turns
    // RuntimeStackCheck off.
    uintptr_t stack = uintptr_t(__builtin_frame_address(0));
    s.stackLimit = stack > kApplicationStackBytes ? stack - kApplicationStackBytes : 0;

    ResolvePendingLinks();

    ImageBlocks blocks = {g_image.code, g_image.codeSize, g_image.data, g_image.dataSize};
    std::string error;
    // A null record, or a class table that fails to build, is reported and asserted; resources are
    // still read whenever the record exists.
    if (applicationRecord && BuildClassTable(applicationRecord, blocks, &error)) {
        BuildInterfaceTables();
    } else {
        WriteDebugOutput(("RuntimeInit: " + error + "\n").c_str());
        RuntimeAssert(kAssertInternal, kModule, kLineBadClassRecords);
    }
    if (applicationRecord) ReadResources(applicationRecord);

    // The MDI frame depends on the settings, so it comes after the resources. MDI mode holds only
    // when the creator returns a window.
    if (s.settings.mdi && s.mdiCreator) {
        s.mdiFrame = s.mdiCreator(s.settings.title.c_str());
        s.mdi = s.mdiFrame != nullptr;
    }

    // The application object must exist before Open, since event handlers are looked up on it.
    s.application = CreateApplicationObject();
    RaiseApplicationEvent(kOpenEvent);
    // Shows the frame if the Open handler left it hidden.
    if (s.mdi && !IsWindowVisible(s.mdiFrame)) ShowWindow(s.mdiFrame, SW_SHOW);
    if (!OpenDocuments()) RaiseApplicationEvent(kNewDocumentEvent);
}

// A limit of 0 skips the check; that happens before RuntimeInit, or when the starting frame was
// too low to leave room.
extern "C" void RuntimeStackCheck(void) {
    uintptr_t limit = StackLimit();
    if (limit && uintptr_t(__builtin_frame_address(0)) < limit) RaiseNewException(kStackOverflowExceptionClass);
}

extern "C" void ApplicationQuit(void) {
    // Ignores a quit begun while one is already in progress, for example from code run by
    // RequestCloseAll or by the Close event. A refused close clears the flag, so a later quit can
    // try again.
    static bool quitting = false;
    if (quitting) return;
    quitting = true;
    if (!RequestCloseAll()) {
        quitting = false;
        return;
    }
    // Close is raised only after every participant has agreed to close.
    RaiseApplicationEvent(kCloseEvent);
    CloseAll();
    quitting = false;
    // The flag first: the raise does not come back here.
    RequestQuit();
    RaiseNewException(kEndExceptionClass);
}
