/*
 * Wires the database subsystem into the Windows runtime. InstallDatabase lends the system file
 * layer and picture codec, schedules DefineDatabaseClasses for the builtin-class startup stage,
 * and registers a reader for database resources. That reader turns an embedded path string into a
 * deferred database. The two extern "C" entry points create or open a database at a folder item's
 * path.
 */
#include "runtime/database/classes/win32/databaseinstall.h"

#include <cstring>
#include <string>

#include "runtime/core/image/datarecords.h"
#include "runtime/core/image/resourcetable.h"
#include "runtime/core/win32/application.h"
#include "runtime/database/classes/databaseclasses.h"
#include "runtime/database/classes/win32/picturecodec.h"
#include "runtime/files/folderitem.h"

namespace vx {
namespace {

// Database resource record: kind word, a reference to the path's string
// constant, then two words this runtime does not use.
constexpr uint32_t kDatabaseResourceKind = 10;
constexpr uint32_t kDatabasePathOffset = 4;
constexpr uint32_t kDatabaseRecordSize = 16;
// String constant: reference count, text reference (a length byte, then the
// bytes), buffer size, length.
constexpr uint32_t kStringTextWord = 4;
constexpr uint32_t kStringLengthWord = 12;

// Copies four bytes with memcpy, so the offset needs no alignment; the word is read in native byte
// order.
uint32_t Word(const RelocatedData& data, uint32_t offset) {
    uint32_t w;
    std::memcpy(&w, data.bytes + offset, 4);
    return w;
}

// A drive letter such as "C:" or a leading slash or backslash counts as absolute; anything else is
// relative.
bool Absolute(const std::string& path) {
    return (path.size() > 1 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

// Each step checks bounds before reading. Stored references are relocated addresses, so
// subtracting data.base gives offsets into bytes. A zero length gives nil. The text starts one
// byte past the reference, skipping its length byte. A relative name such as "data.db" is joined
// to the application folder with a backslash.
ObjectHandle ReadDatabaseResource(const RelocatedData& data, uint32_t record, int32_t) {
    if (!InsideData(data, record, kDatabaseRecordSize)) return nullptr;
    uint32_t path = Word(data, record + kDatabasePathOffset) - data.base;
    if (!InsideData(data, path, records::kStringConstantSize)) return nullptr;
    uint32_t text = Word(data, path + kStringTextWord) - data.base;
    uint32_t length = Word(data, path + kStringLengthWord);
    if (length == 0 || !InsideData(data, uint64_t(text) + 1, length)) return nullptr;
    std::string name(reinterpret_cast<const char*>(data.bytes + text + 1), length);
    if (!Absolute(name)) name = ApplicationFolder() + "\\" + name;
    return NewDeferredDatabase(name);
}

}  // namespace

void InstallDatabase() {
    // The static flag makes every call after the first do nothing, so the hook and reader are
    // registered once.
    static bool done = false;
    if (done) return;
    done = true;
    SetDatabaseFileLayer(&db::systemFileLayer());
    SetDatabasePictureCodec(SystemPictureCodec());
    AddStartupHook(StartupStage::kBuiltinClasses, DefineDatabaseClasses);
    SetResourceReader(kDatabaseResourceKind, ReadDatabaseResource);
}

}  // namespace vx

// true asks NewDatabaseAt to create the database file; openVEXADatabase passes false to open an
// existing one. A nil folder item gives nil.
extern "C" ObjectHandle newVEXADatabase(ObjectHandle folderItem) {
    if (!folderItem) return nullptr;
    return vx::NewDatabaseAt(vx::FolderItemPath(folderItem), true);
}

extern "C" ObjectHandle openVEXADatabase(ObjectHandle folderItem) {
    if (!folderItem) return nullptr;
    return vx::NewDatabaseAt(vx::FolderItemPath(folderItem), false);
}
