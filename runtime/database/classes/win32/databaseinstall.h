// The database subsystem's part in start-up: files through the Win32 file
// layer, pictures through the system's codecs, the database classes at the
// built-in classes stage, and the reader of database resources (kind 10).
#pragma once

#include "runtime/core/objects/objects.h"

namespace vx {

void InstallDatabase();

}  // namespace vx

extern "C" {
// A new database file for the FolderItem (nil when it exists or can't be
// made), and an existing one opened (nil when it can't be).
ObjectHandle newVEXADatabase(ObjectHandle folderItem);
ObjectHandle openVEXADatabase(ObjectHandle folderItem);
}
