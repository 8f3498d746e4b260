#include "runtime/files/win32/filesinstall.h"

#include "runtime/core/win32/application.h"
#include "runtime/core/base/assertion.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/files/filetypes.h"
#include "runtime/files/streams.h"
#include "runtime/files/win32/folderitemdialog.h"
#include "runtime/files/folderitem.h"
#include "runtime/files/legacyfile.h"

namespace vx {
namespace {

// Every class of the subsystem exists before the image's classes are built,
// so that the image can name any of them.
void DefineFileClasses() {
    FolderItemClass();
    TextInputStreamClass();
    TextOutputStreamClass();
    BinaryStreamClass();
    FolderItemDialogClass();
    OpenDialogClass();
    SaveAsDialogClass();
    SelectFolderDialogClass();
}

void TakeFileTypes() { filetypes::SetApplicationFileTypes(Settings().fileTypes); }

ObjectHandle NewDocumentItem(const char* path) { return NewFolderItem(path); }

// The one item of the "OpenDocument" events is pointed at each path in turn.
void PointDocumentItem(ObjectHandle item, const char* path) {
    if (!item) return;
    auto* folderItem = reinterpret_cast<FolderItemObject*>(item);
    StringHandle text = NewStringFromCString(path);
    RuntimeUnlockString(folderItem->path);
    folderItem->path = text;
    folderItem->pathSet = 1;
}

}  // namespace

void InstallFiles() {
    static bool done = false;
    if (done) return;
    done = true;
    AddStartupHook(StartupStage::kBuiltinClasses, DefineFileClasses);
    AddStartupHook(StartupStage::kSettingsRead, TakeFileTypes);
    SetDocumentItemFactory(DocumentItemFactory{NewDocumentItem, PointDocumentItem});
    // Written bytes reach the file after every message, and before the
    // process ends on any path.
    SetFlushingThread(GetCurrentThreadId());
    LoopParticipant files;
    files.afterMessage = FlushPendingWrites;
    AddLoopParticipant(files);
    AddShutdownRoutine(FlushPendingWrites);
    SetFinalFlush(FlushPendingWrites);
}

}  // namespace vx
