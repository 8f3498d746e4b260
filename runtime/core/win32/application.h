// The application's start-up (RuntimeInit) and the application object.
//
// RuntimeInit runs, in order: start tick; window classes; OleInitialize,
// built-in classes, plug-ins, the system object; stack limit; deferred links;
// class table; interface tables; application class; resources (settings
// here, other kinds through their readers); MDI frame; the application
// object; "Open"; documents from the command line ("OpenDocument" per path)
// or "NewDocument".
//
// Other subsystems take part through hooks that they install before the
// image runs (from their set-up routine, called by the process start-up):
// start-up hooks by stage, resource readers by kind, the maker of the
// FolderItem handed to "OpenDocument", and the MDI frame creator. A missing
// hook means the subsystem is not part of this runtime: its step does nothing.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/core/image/appsettings.h"
#include "runtime/core/objects/objects.h"
#include "runtime/core/image/resourcetable.h"

namespace vx {

enum class StartupStage {
    kWindowClasses,   // register the runtime's window classes
    kBuiltinClasses,  // define built-in classes (after OleInitialize)
    kPlugins,         // install the plug-ins the image embeds
    kSystemObject,    // name the system object "System"
    kSettingsRead,    // the settings resource has been read (Settings())
    kStageCount
};
using StartupHook = void (*)();
// Hooks of one stage run in the order they were added.
void AddStartupHook(StartupStage stage, StartupHook hook);

// Resource kinds 1 to 10 (kind 4, the settings, and kind 5, module
// instances, are read here). A reader gets the data block, the offset of the
// record (its kind word first; only the kind word is known to lie inside the
// block) and the resource's position, and returns the project item (a
// reference the table keeps) or null.
using ResourceReader = ObjectHandle (*)(const RelocatedData& data, uint32_t recordOffset, int32_t resourceIndex);
void SetResourceReader(uint32_t kind, ResourceReader reader);

// The FolderItem handed to "OpenDocument": made once for the first path and
// pointed at each further path. Without a factory the event gets nil.
struct DocumentItemFactory {
    ObjectHandle (*create)(const char* path);
    void (*setPath)(ObjectHandle item, const char* path);
};
void SetDocumentItemFactory(const DocumentItemFactory& factory);

// Creates the MDI frame window (class "VX_MDIFRAME", titled, 640 x 480).
using MdiFrameCreator = HWND (*)(const char* title);
void SetMdiFrameCreator(MdiFrameCreator creator);

// The built-in Application class (alternate name "VXApplication") and its
// events, in declaration order.
constexpr char kApplicationClass[] = "Application";
constexpr char kOpenEvent[] = "Open";
constexpr char kCloseEvent[] = "Close";
constexpr char kNewDocumentEvent[] = "NewDocument";
constexpr char kOpenDocumentEvent[] = "OpenDocument";
constexpr char kUnhandledExceptionEvent[] = "UnhandledException";
void DefineApplicationClass();

// The compiled handler of the application object's event, or null.
void* ApplicationEventHandler(const char* eventName);
// Raises a parameterless application event ("Open", "Close", "NewDocument").
void RaiseApplicationEvent(const char* eventName);

ObjectHandle ApplicationObject();
const ApplicationSettings& Settings();
bool InMdiMode();
HWND MdiFrameWindow();
// True once RuntimeInit has begun.
bool RuntimeStarted();
// True on the thread that ran RuntimeInit (the user-interface thread).
bool OnMainThread();
// That thread's identifier (0 before RuntimeInit).
DWORD MainThreadId();
// GetTickCount when RuntimeInit began.
DWORD StartTick();
// The lowest stack address compiled code may reach (0 before RuntimeInit).
uintptr_t StackLimit();

// Bytes of stack the application gets below RuntimeInit's frame.
constexpr uintptr_t kApplicationStackBytes = 0xDE000;

// Memory exhaustion: the object whose clean-up runs first (null: none).
using EmergencyRoutine = void (*)();
void SetEmergencyObject(EmergencyRoutine cleanup);

}  // namespace vx

extern "C" {
void RuntimeInit(const uint8_t* applicationRecord);
void ApplicationQuit(void);
// Raises StackOverflowException when compiled code has gone below the
// application's stack limit.
void RuntimeStackCheck(void);
}
