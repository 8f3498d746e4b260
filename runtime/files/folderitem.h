// The FolderItem class: an absolute Windows path held as a string. Every
// property and method works on the path at the moment it is used; nothing is
// cached about the file, except the one process-wide folder listing behind
// Count and Item. An item whose path was never set stands for the folder of
// the running executable. No operation raises or reports an error: failures
// give nil, 0, false or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/objects/objects.h"

namespace vx {

struct FolderItemObject {
    ObjectHeader header;
    uint8_t pathSet;
    StringHandle path;
};

#if defined(__i386__)
static_assert(offsetof(FolderItemObject, pathSet) == 16, "FolderItem layout");
static_assert(offsetof(FolderItemObject, path) == 20, "FolderItem layout");
static_assert(sizeof(FolderItemObject) == 24, "FolderItem layout");
#endif

ClassObject* FolderItemClass();
// A new item holding exactly `path`.
ObjectHandle NewFolderItem(const std::string& path);
// The path as it is used (application folder when unset, one trailing
// backslash removed); empty for nil.
std::string FolderItemPath(ObjectHandle item);
// The folder of the running executable, without a trailing backslash.
std::string ApplicationFolder();

}  // namespace vx

extern "C" {
ObjectHandle RuntimeGetFolderItem(StringHandle name);
ObjectHandle FolderItemFromPath(const char* path);
StringHandle VEXApathFromFolderItem(ObjectHandle item);
int32_t getVolumeCount(void);
ObjectHandle getVolume(int32_t index);
ObjectHandle getTemporaryFolderItem(void);
ObjectHandle getAppleMenuFolder(void);
ObjectHandle getControlPanelsFolder(void);
ObjectHandle getDesktopFolder(void);
ObjectHandle getStartupItemsFolder(void);
ObjectHandle getFontsFolder(void);
ObjectHandle getTrashFolder(void);
ObjectHandle GetDocumentsFolder(void);
ObjectHandle getSystemFolder(void);
ObjectHandle getPreferencesFolder(void);
ObjectHandle getTemporaryItemsFolder(void);
ObjectHandle getShutdownItemsFolder(void);

StringHandle fileAbsolutePathGetter(ObjectHandle item, int32_t parameter);
int32_t fileCountGetter(ObjectHandle item, int32_t parameter);
StringHandle fileNameGetter(ObjectHandle item, int32_t parameter);
void fileNameSetter(ObjectHandle item, int32_t parameter, StringHandle name);
int32_t fileLengthGetter(ObjectHandle item, int32_t parameter);
int32_t fileZeroGetter(ObjectHandle item, int32_t parameter);
uint8_t fileFalseGetter(ObjectHandle item, int32_t parameter);
void fileIgnoredSetter(ObjectHandle item, int32_t parameter, int32_t value);
uint8_t fileLockedGetter(ObjectHandle item, int32_t parameter);
void fileLockedSetter(ObjectHandle item, int32_t parameter, uint8_t locked);
uint8_t fileExistsGetter(ObjectHandle item, int32_t parameter);
uint8_t fileVisibleGetter(ObjectHandle item, int32_t parameter);
void fileVisibleSetter(ObjectHandle item, int32_t parameter, uint8_t visible);
uint8_t fileDirectoryGetter(ObjectHandle item, int32_t parameter);
StringHandle fileTypeGetter(ObjectHandle item, int32_t parameter);
ObjectHandle fileParentGetter(ObjectHandle item, int32_t parameter);
ObjectHandle fileCreationDateGetter(ObjectHandle item, int32_t parameter);
void fileCreationDateSetter(ObjectHandle item, int32_t parameter, ObjectHandle date);
ObjectHandle fileModificationDateGetter(ObjectHandle item, int32_t parameter);
void fileModificationDateSetter(ObjectHandle item, int32_t parameter, ObjectHandle date);
StringHandle fileEmptyStringGetter(ObjectHandle item, int32_t parameter);
ObjectHandle fileNilFolderGetter(ObjectHandle item, int32_t parameter);

ObjectHandle FolderItemItem(ObjectHandle item, int32_t index);
ObjectHandle FolderItemChild(ObjectHandle item, StringHandle name);
ObjectHandle FolderItemOpenTextFile(ObjectHandle item);
ObjectHandle FolderItemAppendTextFile(ObjectHandle item);
ObjectHandle FolderItemCreateTextFile(ObjectHandle item);
ObjectHandle FolderItemOpenBinaryFile(ObjectHandle item, uint8_t readWrite);
ObjectHandle FolderItemCreateBinaryFile(ObjectHandle item, StringHandle type);
ObjectHandle FolderItemOpenResourceFork(ObjectHandle item);
ObjectHandle FolderItemOpenAsPicture(ObjectHandle item);
ObjectHandle FolderItemOpenAsMovie(ObjectHandle item);
void FolderItemSaveAsPicture(ObjectHandle item, ObjectHandle picture, int32_t format);
void FolderItemOpenStyledEditField(ObjectHandle item, ObjectHandle field);
void FolderItemSaveStyledEditField(ObjectHandle item, ObjectHandle field);
ObjectHandle FolderItemOpenAsSound(ObjectHandle item);
void FolderItemDelete(ObjectHandle item);
void FolderItemCreateAsFolder(ObjectHandle item);
void FolderItemLaunch(ObjectHandle item);
void FolderItemCopyFileTo(ObjectHandle item, ObjectHandle destination);
void FolderItemMoveFileTo(ObjectHandle item, ObjectHandle destination);
}
