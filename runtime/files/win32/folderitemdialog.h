// File dialogs: RuntimeGetOpenFolderItem / RuntimeGetSaveFolderItem and the
// dialog classes OpenDialog, SaveAsDialog and SelectFolderDialog (kinds 0,
// 1, 2 of FolderItemDialog). The filter comes from the application's file
// types; names longer than the 256-byte file buffer are cut to fit. Cancel
// or any failure gives nil; nothing raises.
#pragma once

#include "runtime/core/objects/objects.h"

namespace vx {

ClassObject* FolderItemDialogClass();
ClassObject* OpenDialogClass();
ClassObject* SaveAsDialogClass();
ClassObject* SelectFolderDialogClass();

// The window that owns the dialogs; installed by the window layer. Without
// one the active window is taken.
using DialogOwnerProvider = void* (*)();
void SetDialogOwnerProvider(DialogOwnerProvider provider);

}  // namespace vx

extern "C" {
ObjectHandle RuntimeGetOpenFolderItem(StringHandle types);
ObjectHandle RuntimeGetSaveFolderItem(StringHandle types, StringHandle defaultName);
ObjectHandle FolderItemDialogShowModal(ObjectHandle dialog);
}
