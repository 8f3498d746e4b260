// The user interface's install (InstallUserInterface) and its shared pieces:
// the built-in class table, object helpers and the three standard cursors.
#include <cstring>

#include "runtime/core/win32/process.h"
#include "runtime/core/win32/application.h"
#include "runtime/core/image/datarecords.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/core/text/string.h"
#include "runtime/services/win32/clipboard.h"
#include "runtime/ui/actioninterfaces.h"
#include "runtime/ui/win32/uiobjects.h"
#include "runtime/ui/win32/mousecursor.h"
#include "runtime/ui/win32/picture.h"
#include "runtime/ui/win32/uiinternal.h"
#include "runtime/ui/win32/uisystem.h"

namespace vx::ui {

namespace {
// Stays zeroed until DefineUiClasses fills it at the built-in classes startup stage.
UiClasses g_classes = {};
}  // namespace

const UiClasses& Classes() { return g_classes; }

// Walks the superclass chain, so a StaticText object is a RectControl and a Control too. A nil
// object or nil class gives false.
bool IsA(ObjectHandle object, const ClassObject* cls) {
    if (!object || !cls) return false;
    for (const ClassObject* c = object->cls; c; c = c->superclass)
        if (c == cls) return true;
    return false;
}

// Nil when the object is nil, its class declares no such event, or GetEventInstance finds no
// handler.
void* EventHandler(ObjectHandle object, const char* eventName) {
    if (!object) return nullptr;
    const EventDeclaration* declaration = FindEventDeclaration(object->cls, eventName);
    return declaration ? GetEventInstance(object, declaration) : nullptr;
}

void StoreString(StringHandle* field, StringHandle value) {
    // Locking the new value before unlocking the old keeps storing the same handle from freeing it
    // in between.
    RuntimeLockString(value);
    StringHandle old = *field;
    *field = value;
    RuntimeUnlockString(old);
}

void StoreObject(ObjectHandle* field, ObjectHandle value) {
    // Locking before unlocking keeps storing the same object from freeing it in between.
    RuntimeLockObject(value);
    ObjectHandle old = *field;
    *field = value;
    RuntimeUnlockObject(old);
}

// Defined with the other units' classes.
void DefineWindowClass(UiClasses* classes);
void DefineControlClasses(UiClasses* classes);
void DefineGraphicsClass(UiClasses* classes);
void DefineMenuClasses(UiClasses* classes);

void DefineUiClasses() {
    DefineMouseCursorClass(&g_classes);
    DefineGraphicsClass(&g_classes);
    DefinePictureClass(&g_classes);
    DefineWindowClass(&g_classes);
    DefineControlClasses(&g_classes);
    DefineMenuClasses(&g_classes);
    DefineActionInterfaces();
}

namespace {

// Menu-bar resource: kind word, stream length, the stream. A length that
// reaches past the data block marks a damaged image: no menu bar is built.
ObjectHandle ReadMenuBarResource(const RelocatedData& data, uint32_t recordOffset, int32_t) {
    const uint8_t* stream = nullptr;
    uint32_t length = 0;
    if (!ResourceStream(data, recordOffset, kMenuBarLengthOffset, &stream, &length)) {
        OutputDebugStringA("RuntimeInit: the menu bar's stream reaches past the data block");
        return nullptr;
    }
    // A stream of zero length builds no menu bar.
    if (length > 0) BuildMenuBar(stream, length);
    return nullptr;
}

// The front window owns message boxes; with no window open, they have no owner.
HWND MessageOwner() {
    WindowObject* front = FrontWindow();
    return front ? front->hwnd : nullptr;
}

}  // namespace

void InstallUserInterface() {
    static bool done = false;
    // Repeat calls return at once, so the hooks and readers are registered only once.
    if (done) return;
    done = true;
    // Hooks run later at their startup stages, not during this call.
    AddStartupHook(StartupStage::kWindowClasses, [] { RegisterWindowClasses(Process().instance); });
    AddStartupHook(StartupStage::kBuiltinClasses, DefineUiClasses);
    SetResourceReader(records::kResourceMenuBar, ReadMenuBarResource);
    SetResourceReader(records::kResourcePicture, ReadPictureResource);
    SetResourceReader(records::kResourceCursor, ReadCursorResource);
    SetClipboardPictureCodec({NewPictureFromDib, PictureToDib});
    LoopParticipant windows;
    windows.beforeMessage = ShowDueWindows;
    windows.takeMessage = HandleShortcutMessage;
    windows.keepsRunning = AnyWindowOpen;
    windows.requestCloseAll = RequestCloseAll;
    windows.closeAll = CloseAllWindows;
    windows.messageOwner = MessageOwner;
    AddLoopParticipant(windows);
}

}  // namespace vx::ui

extern "C" {
ObjectHandle getArrowCursor(void) { return vx::ui::NewStandardCursor(IDC_ARROW); }
ObjectHandle getIBeamCursor(void) { return vx::ui::NewStandardCursor(IDC_IBEAM); }
ObjectHandle getWatchCursor(void) { return vx::ui::NewStandardCursor(IDC_WAIT); }
}
