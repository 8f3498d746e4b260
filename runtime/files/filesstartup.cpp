/*
 * Registers the file subsystem's start-up work: taking the file-type list from the settings once
 * they are read, and the functions that create and re-point the item of document events.
 */
#include "filesstartup.h"

#include "runtime/core/application.h"
#include "runtime/files/filetypes.h"
#include "runtime/files/folderitem.h"

namespace vx {
namespace {

void TakeFileTypes() { filetypes::SetApplicationFileTypes(Settings().fileTypes); }

ObjectHandle NewDocumentItem(const char* path) { return NewFolderItem(path); }

// The one item of the "OpenDocument" events is pointed at each path in turn.
void PointDocumentItem(ObjectHandle item, const char* path) {
    if (!item) return;
    auto* folderItem = reinterpret_cast<FolderItemObject*>(item);
    StringHandle text = NewStringFromCString(path);
    // The old path is released before the new one is stored. pathSet stops the item from standing
    // for the application folder.
    RuntimeUnlockString(folderItem->path);
    folderItem->path = text;
    folderItem->pathSet = 1;
}

}  // namespace

void InstallFiles() {
    // Repeated calls register nothing a second time.
    static bool done = false;
    if (done) return;
    done = true;
    AddStartupHook(StartupStage::kSettingsRead, TakeFileTypes);
    SetDocumentItemFactory(DocumentItemFactory{NewDocumentItem, PointDocumentItem});
}

}  // namespace vx
