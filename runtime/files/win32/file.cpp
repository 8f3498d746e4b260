// FolderItem over the Win32 file functions.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/files/filetypes.h"

#include "runtime/core/objects/classkit.h"
#include "runtime/files/folderitem.h"
#include "runtime/files/legacyfile.h"
#include "runtime/files/mediaservices.h"
#include "runtime/files/pathrules.h"
#include "runtime/files/soundsniff.h"
#include "runtime/files/streams.h"
#include "runtime/services/date.h"

namespace vx {

namespace {

// Buffer for Win32 path queries. A result of this length or more is taken as a failure, since the
// API then reports the size it needed.
constexpr DWORD kPathBuffer = 1024;
// The drive list buffer. The array declared in fileExistsGetter is one byte larger and zeroed, so
// the list always ends in a NUL.
constexpr DWORD kDriveStringsBuffer = 255;
constexpr char kTempPrefix[] = "vxt";
constexpr char kListPattern[] = "*.*";
// getVolume starts at bit 2 and wraps round. With drives A, C and D present (bits 0, 2 and 3),
// index 0 is C:, 1 is D: and 2 is A:.
constexpr int kFirstDriveBit = 2;  // C: comes first, A: and B: last
constexpr int kDriveBits = 32;

FolderItemObject* Item(ObjectHandle o) { return reinterpret_cast<FolderItemObject*>(o); }

StringHandle Make(const std::string& s) { return NewString(s.data(), int32_t(s.size())); }
uint8_t Bool(bool b) { return b ? 1 : 0; }

// One lookup with FindFirstFileA: wildcards in the path act as a pattern.
bool FindFile(const std::string& path, WIN32_FIND_DATAA* data) {
    // Only the first match is kept, and its search handle is closed at once. A path with wildcards
    // counts as found when any name matches.
    HANDLE h = FindFirstFileA(path.c_str(), data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
}

bool IsDirectory(const std::string& path) {
    // A bare drive is accepted without any system call; anything else needs a find result with the
    // directory attribute.
    if (path::IsDriveRoot(path)) return true;
    WIN32_FIND_DATAA data;
    return FindFile(path, &data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The process-wide listing behind Count and Item.
struct FolderListing {
    // The folder the names were read from, as given to ReadListing.
    std::string folder;
    std::vector<std::string> names;
    // Starts true so that the first Item call reads the folder. Item then sets it after each call;
    // a nil result makes the next Item call read the folder again.
    bool lastItemWasNil = true;
};

// A single listing for the whole process: Count and Item calls on different folders replace each
// other's names.
FolderListing& Listing() {
    static FolderListing listing;
    return listing;
}

// The folder and names are replaced first. When the search cannot start, the listing stays empty
// for that folder. "." and ".." are left out, and the names keep the order in which FindNextFileA
// gives them.
void ReadListing(const std::string& folder) {
    FolderListing& l = Listing();
    l.folder = folder;
    l.names.clear();
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path::ChildPath(folder, kListPattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") l.names.push_back(name);
    } while (FindNextFileA(h, &data));
    FindClose(h);
}

// The path of an item whose file is about to be reached by name: this
// process's collected writes go to the system first, so that lengths, dates,
// copies, renames and other streams see every byte written before.
std::string WrittenPath(ObjectHandle item) {
    // Flushing comes before the path, so any query made with the returned path sees all bytes
    // written so far.
    FlushPendingWrites();
    return FolderItemPath(item);
}

// Reads the current attributes, sets or clears one bit and writes them back. A path that cannot be
// found is left alone, and the result of SetFileAttributesA is not checked.
void ChangeAttribute(ObjectHandle item, DWORD bit, bool set) {
    const std::string path = WrittenPath(item);
    WIN32_FIND_DATAA data;
    if (!FindFile(path, &data)) return;
    const DWORD attributes = set ? data.dwFileAttributes | bit : data.dwFileAttributes & ~bit;
    SetFileAttributesA(path.c_str(), attributes);
}

// Also false when the file cannot be found.
bool HasAttribute(ObjectHandle item, DWORD bit) {
    WIN32_FIND_DATAA data;
    return FindFile(WrittenPath(item), &data) && (data.dwFileAttributes & bit);
}

enum class FileTime { kCreation, kLastWrite };

// The FILETIME is turned into local time first, and its two 32-bit halves are joined as high << 32
// | low. NewDateFromMoment therefore receives local 100-nanosecond ticks.
ObjectHandle DateOf(ObjectHandle item, FileTime which) {
    WIN32_FIND_DATAA data;
    if (!item || !FindFile(WrittenPath(item), &data)) return nullptr;
    FILETIME local;
    FileTimeToLocalFileTime(which == FileTime::kCreation ? &data.ftCreationTime : &data.ftLastWriteTime, &local);
    return NewDateFromMoment(int64_t(uint64_t(local.dwHighDateTime) << 32 | local.dwLowDateTime));
}

// The reverse of DateOf: the moment is split into halves and converted from local time to UTC. The
// file is opened for writing without sharing and must already exist. The null arguments to
// SetFileTime leave the other times as they are.
void SetDateOf(ObjectHandle item, FileTime which, ObjectHandle date) {
    int64_t moment;
    if (!item || !DateMoment(date, &moment)) return;
    FILETIME local, utc;
    local.dwLowDateTime = DWORD(uint64_t(moment));
    local.dwHighDateTime = DWORD(uint64_t(moment) >> 32);
    if (!LocalFileTimeToFileTime(&local, &utc)) return;
    HANDLE h = CreateFileA(WrittenPath(item).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    SetFileTime(h, which == FileTime::kCreation ? &utc : nullptr, nullptr,
                which == FileTime::kLastWrite ? &utc : nullptr);
    CloseHandle(h);
}

// The shell's allocator frees the item list. The result is null when the folder location or its
// file-system path cannot be obtained.
ObjectHandle ShellFolder(int csidl) {
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return nullptr;
    ObjectHandle result = nullptr;
    LPITEMIDLIST list = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) && list) {
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDListA(list, path)) result = NewFolderItem(path);
        allocator->Free(list);
    }
    allocator->Release();
    return result;
}

using DirectoryQuery = UINT(WINAPI*)(LPSTR, UINT);

// The query fills the buffer and returns the length. Zero is a failure, and a length of
// kPathBuffer or more is the size the API would need, so both give null.
ObjectHandle SystemFolder(DirectoryQuery query) {
    char path[kPathBuffer] = {};
    const UINT n = query(path, kPathBuffer);
    if (n == 0 || n >= kPathBuffer) return nullptr;
    return NewFolderItem(path);
}

// Swaps the arguments of GetTempPathA into the (buffer, size) order of DirectoryQuery.
UINT WINAPI TempPath(LPSTR buffer, UINT size) { return GetTempPathA(size, buffer); }

// Only a path that was set is unlocked; an item whose path was never set holds none.
void ReleaseFolderItem(ObjectHandle o, ClassObject*) {
    if (Item(o)->pathSet) RuntimeUnlockString(Item(o)->path);
    Item(o)->path = nullptr;
}

// Zero-initialised, so every service is null, and its FolderItem method gives nil or does nothing,
// until SetMediaServices installs it.
MediaServices& Media() {
    static MediaServices services = {};
    return services;
}

}  // namespace

void SetMediaServices(const MediaServices& services) { Media() = services; }
const MediaServices& CurrentMediaServices() { return Media(); }

// The parent of the running module's path. For example, a module at C:\Apps\run.exe gives C:\Apps.
// An empty string comes back when the name cannot be read or does not fit.
std::string ApplicationFolder() {
    char module[kPathBuffer] = {};
    const DWORD n = GetModuleFileNameA(nullptr, module, kPathBuffer);
    if (n == 0 || n >= kPathBuffer) return std::string();
    return path::CurrentPath(path::ParentPath(module));
}

// pathSet is set so that FolderItemPath uses this path, even an empty one, instead of the
// application folder.
ObjectHandle NewFolderItem(const std::string& path) {
    ObjectHandle o = CreateInstance(FolderItemClass());
    Item(o)->path = Make(path);
    Item(o)->pathSet = 1;
    return o;
}

// An instance made without a path (pathSet 0) takes the application folder on its first use. The
// stored text is then given with one trailing backslash removed.
std::string FolderItemPath(ObjectHandle o) {
    if (!o) return std::string();
    FolderItemObject* item = Item(o);
    if (!item->pathSet) {
        item->path = Make(ApplicationFolder());
        item->pathSet = 1;
    }
    return path::CurrentPath(StringToText(item->path));
}

// Several members share an entry: Item and TrueItem, Child and TrueChild, Name and DisplayName,
// OpenResourceFork and CreateResourceFork. The Mac-only properties get fixed values through the
// stub getters and the ignored setter.
ClassObject* FolderItemClass() {
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("AbsolutePath", fileAbsolutePathGetter),
            ReadOnlyProperty("Count", fileCountGetter),
            Property("Name", fileNameGetter, fileNameSetter),
            ReadOnlyProperty("DisplayName", fileNameGetter),
            ReadOnlyProperty("Length", fileLengthGetter),
            ReadOnlyProperty("ResourceForkLength", fileZeroGetter),
            Property("ExtensionVisible", fileFalseGetter, fileIgnoredSetter),
            Property("Locked", fileLockedGetter, fileLockedSetter),
            ReadOnlyProperty("Exists", fileExistsGetter),
            ReadOnlyProperty("Alias", fileFalseGetter),
            Property("Visible", fileVisibleGetter, fileVisibleSetter),
            ReadOnlyProperty("Directory", fileDirectoryGetter),
            ReadOnlyProperty("Type", fileTypeGetter),
            ReadOnlyProperty("Parent", fileParentGetter, 0, "FolderItem"),
            Property("CreationDate", fileCreationDateGetter, fileCreationDateSetter, 0, "Date"),
            Property("ModificationDate", fileModificationDateGetter, fileModificationDateSetter, 0, "Date"),
            Property("MacType", fileEmptyStringGetter, fileIgnoredSetter),
            Property("MacCreator", fileEmptyStringGetter, fileIgnoredSetter),
            ReadOnlyProperty("DesktopFolder", fileNilFolderGetter, 0, "FolderItem"),
            ReadOnlyProperty("TrashFolder", fileNilFolderGetter, 0, "FolderItem"),
            ReadOnlyProperty("SharedTrashFolder", fileNilFolderGetter, 0, "FolderItem"),
            ReadOnlyProperty("TemporaryFolder", fileNilFolderGetter, 0, "FolderItem"),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("Item", FolderItemItem),
            Method("TrueItem", FolderItemItem),
            Method("Child", FolderItemChild),
            Method("TrueChild", FolderItemChild),
            Method("OpenAsTextFile", FolderItemOpenTextFile),
            Method("AppendToTextFile", FolderItemAppendTextFile),
            Method("CreateTextFile", FolderItemCreateTextFile),
            Method("OpenAsBinaryFile", FolderItemOpenBinaryFile),
            Method("CreateBinaryFile", FolderItemCreateBinaryFile),
            Method("OpenResourceFork", FolderItemOpenResourceFork),
            Method("CreateResourceFork", FolderItemOpenResourceFork),
            Method("OpenAsPicture", FolderItemOpenAsPicture),
            Method("OpenAsMovie", FolderItemOpenAsMovie),
            Method("SaveAsPicture", FolderItemSaveAsPicture),
            Method("OpenStyledEditField", FolderItemOpenStyledEditField),
            Method("SaveStyledEditField", FolderItemSaveStyledEditField),
            Method("OpenAsSound", FolderItemOpenAsSound),
            Method("Delete", FolderItemDelete),
            Method("CreateAsFolder", FolderItemCreateAsFolder),
            Method("Launch", FolderItemLaunch),
            Method("CopyFileTo", FolderItemCopyFileTo),
            Method("MoveFileTo", FolderItemMoveFileTo),
        };
        return ClassKit("FolderItem")
            .InstanceSize(sizeof(FolderItemObject))
            .Destructor(ReleaseFolderItem)
            .Properties(properties)
            .Methods(methods)
            .Define();
    }();
    return cls;
}

}  // namespace vx

using namespace vx;

// The name is resolved against the application folder and accepted when its parent is a directory;
// the item itself need not exist. For example, "data.txt" becomes the application folder plus
// \data.txt. A path whose second character is a backslash, such as a network path, is also
// accepted when it is itself a directory.
extern "C" ObjectHandle RuntimeGetFolderItem(StringHandle name) {
    const std::string full = path::ResolveAgainst(ApplicationFolder(), StringToText(name));
    bool accepted = IsDirectory(path::ParentPath(full));
    if (!accepted && full.size() > 1 && full[1] == '\\') accepted = IsDirectory(path::CurrentPath(full));
    return accepted ? NewFolderItem(full) : nullptr;
}

// A null path gives an item with an empty path, which stays empty because pathSet is 1.
extern "C" ObjectHandle FolderItemFromPath(const char* path) { return NewFolderItem(path ? path : ""); }

extern "C" StringHandle VEXApathFromFolderItem(ObjectHandle item) { return Make(FolderItemPath(item)); }

// Counts every set bit of the 32-bit drive mask.
extern "C" int32_t getVolumeCount(void) {
    const DWORD drives = GetLogicalDrives();
    int32_t n = 0;
    for (int bit = 0; bit < kDriveBits; ++bit) n += (drives >> bit) & 1;
    return n;
}

// A zero-based index over the drives in the order that kFirstDriveBit gives. The item's path is
// the two characters letter and colon, the form IsDriveRoot treats as a directory.
extern "C" ObjectHandle getVolume(int32_t index) {
    const DWORD drives = GetLogicalDrives();
    int32_t seen = 0;
    for (int i = 0; i < kDriveBits; ++i) {
        const int bit = (i + kFirstDriveBit) % kDriveBits;
        if (!((drives >> bit) & 1)) continue;
        if (seen++ == index) {
            const char volume[3] = {char('A' + bit), ':', '\0'};
            return NewFolderItem(volume);
        }
    }
    return nullptr;
}

// GetTempFileNameA with 0 as its unique number creates the file, so the item names a new, empty
// file in the temporary folder.
extern "C" ObjectHandle getTemporaryFolderItem(void) {
    char folder[kPathBuffer] = {};
    const DWORD n = GetTempPathA(kPathBuffer, folder);
    if (n == 0 || n >= kPathBuffer) return nullptr;
    char file[kPathBuffer] = {};
    if (!GetTempFileNameA(folder, kTempPrefix, 0, file)) return nullptr;
    return NewFolderItem(file);
}

// The legacy folder getters map to shell folders; each gives nil when the shell has no file-system
// path for its folder.
extern "C" ObjectHandle getAppleMenuFolder(void) { return ShellFolder(CSIDL_PROGRAMS); }
extern "C" ObjectHandle getControlPanelsFolder(void) { return ShellFolder(CSIDL_CONTROLS); }
extern "C" ObjectHandle getDesktopFolder(void) { return ShellFolder(CSIDL_DESKTOPDIRECTORY); }
extern "C" ObjectHandle getStartupItemsFolder(void) { return ShellFolder(CSIDL_STARTUP); }
extern "C" ObjectHandle getFontsFolder(void) { return ShellFolder(CSIDL_FONTS); }
extern "C" ObjectHandle getTrashFolder(void) { return ShellFolder(CSIDL_BITBUCKET); }
extern "C" ObjectHandle GetDocumentsFolder(void) { return ShellFolder(CSIDL_PERSONAL); }
extern "C" ObjectHandle getSystemFolder(void) { return SystemFolder(GetSystemDirectoryA); }
extern "C" ObjectHandle getPreferencesFolder(void) { return SystemFolder(GetWindowsDirectoryA); }
extern "C" ObjectHandle getTemporaryItemsFolder(void) { return SystemFolder(TempPath); }
// Always nil.
extern "C" ObjectHandle getShutdownItemsFolder(void) { return nullptr; }

extern "C" StringHandle fileAbsolutePathGetter(ObjectHandle item, int32_t) { return Make(FolderItemPath(item)); }

// Every Count reads the folder again, and that reading becomes the listing Item uses.
extern "C" int32_t fileCountGetter(ObjectHandle item, int32_t) {
    if (!item) return 0;
    ReadListing(FolderItemPath(item));
    return int32_t(Listing().names.size());
}

extern "C" StringHandle fileNameGetter(ObjectHandle item, int32_t) {
    if (!item) return nullptr;
    return Make(path::Split(FolderItemPath(item)).leaf);
}

// WrittenPath also makes sure the item has a stored path (pathSet 1), so the old string can be
// unlocked. The new string is made before the old one is released. The item takes the target path
// whatever MoveFileA returns.
extern "C" void fileNameSetter(ObjectHandle item, int32_t, StringHandle name) {
    if (!item) return;
    const std::string from = WrittenPath(item);
    const std::string to = path::RenamedPath(from, StringToText(name));
    MoveFileA(from.c_str(), to.c_str());
    StringHandle path = Make(to);
    RuntimeUnlockString(Item(item)->path);
    Item(item)->path = path;
}

// Only the low 32 bits of the file size are read.
extern "C" int32_t fileLengthGetter(ObjectHandle item, int32_t) {
    WIN32_FIND_DATAA data;
    return item && FindFile(WrittenPath(item), &data) ? int32_t(data.nFileSizeLow) : 0;
}

// Stubs for properties with no Windows counterpart: zero, false, empty and ignored.
extern "C" int32_t fileZeroGetter(ObjectHandle, int32_t) { return 0; }
extern "C" uint8_t fileFalseGetter(ObjectHandle, int32_t) { return 0; }
extern "C" void fileIgnoredSetter(ObjectHandle, int32_t, int32_t) {}

extern "C" uint8_t fileLockedGetter(ObjectHandle item, int32_t) {
    return Bool(item && HasAttribute(item, FILE_ATTRIBUTE_READONLY));
}
extern "C" void fileLockedSetter(ObjectHandle item, int32_t, uint8_t locked) {
    if (item) ChangeAttribute(item, FILE_ATTRIBUTE_READONLY, locked != 0);
}

// A bare drive such as "d:" is not found by FindFile. It is compared, without regard to case, with
// each logical drive string with its backslash removed, so "d:" matches "D:\".
extern "C" uint8_t fileExistsGetter(ObjectHandle item, int32_t) {
    if (!item) return 0;
    const std::string path = FolderItemPath(item);
    WIN32_FIND_DATAA data;
    if (FindFile(path, &data)) return 1;
    if (path.empty() || path.back() != ':') return 0;
    char drives[kDriveStringsBuffer + 1] = {};
    const DWORD n = GetLogicalDriveStringsA(kDriveStringsBuffer, drives);
    // A return above the buffer size is the size that would be needed, so the list is not read.
    if (n == 0 || n > kDriveStringsBuffer) return 0;
    for (const char* p = drives; *p; p += std::strlen(p) + 1)
        if (path::SameName(path::CurrentPath(p), path)) return 1;
    return 0;
}

// A file that cannot be found counts as visible, since HasAttribute then gives false.
extern "C" uint8_t fileVisibleGetter(ObjectHandle item, int32_t) {
    return Bool(item && !HasAttribute(item, FILE_ATTRIBUTE_HIDDEN));
}
// Clearing Visible sets the hidden attribute, and setting it clears the attribute.
extern "C" void fileVisibleSetter(ObjectHandle item, int32_t, uint8_t visible) {
    if (item) ChangeAttribute(item, FILE_ATTRIBUTE_HIDDEN, visible == 0);
}

extern "C" uint8_t fileDirectoryGetter(ObjectHandle item, int32_t) {
    return Bool(item && IsDirectory(FolderItemPath(item)));
}

extern "C" StringHandle fileTypeGetter(ObjectHandle item, int32_t) {
    if (!item) return nullptr;
    return Make(filetypes::TypeNameForPath(filetypes::ApplicationFileTypes(), FolderItemPath(item)));
}

// ParentPath returns the path unchanged at the top, as for a bare drive, and that gives nil.
extern "C" ObjectHandle fileParentGetter(ObjectHandle item, int32_t) {
    if (!item) return nullptr;
    const std::string path = FolderItemPath(item);
    const std::string parent = path::ParentPath(path);
    return parent == path ? nullptr : NewFolderItem(parent);
}

extern "C" ObjectHandle fileCreationDateGetter(ObjectHandle item, int32_t) { return DateOf(item, FileTime::kCreation); }
extern "C" void fileCreationDateSetter(ObjectHandle item, int32_t, ObjectHandle date) {
    SetDateOf(item, FileTime::kCreation, date);
}
extern "C" ObjectHandle fileModificationDateGetter(ObjectHandle item, int32_t) {
    return DateOf(item, FileTime::kLastWrite);
}
extern "C" void fileModificationDateSetter(ObjectHandle item, int32_t, ObjectHandle date) {
    SetDateOf(item, FileTime::kLastWrite, date);
}

extern "C" StringHandle fileEmptyStringGetter(ObjectHandle, int32_t) { return nullptr; }
extern "C" ObjectHandle fileNilFolderGetter(ObjectHandle, int32_t) { return nullptr; }

// The index is 1-based. The listing is kept while Item keeps asking about the same folder and the
// last call gave an item. For example, after Count reads 3 names, Item(1) to Item(3) use that
// listing, Item(4) gives nil, and the next Item call reads the folder again.
extern "C" ObjectHandle FolderItemItem(ObjectHandle item, int32_t index) {
    if (!item) return nullptr;
    const std::string folder = FolderItemPath(item);
    FolderListing& l = Listing();
    if (l.lastItemWasNil || !path::SameName(l.folder, folder)) ReadListing(folder);
    ObjectHandle result = nullptr;
    if (index >= 1 && size_t(index) <= l.names.size())
        result = NewFolderItem(path::ChildPath(l.folder, l.names[size_t(index) - 1]));
    l.lastItemWasNil = result == nullptr;
    return result;
}

extern "C" ObjectHandle FolderItemChild(ObjectHandle item, StringHandle name) {
    if (!item) return nullptr;
    // No check that the child exists.
    return NewFolderItem(path::ChildPath(FolderItemPath(item), StringToText(name)));
}

extern "C" ObjectHandle FolderItemOpenTextFile(ObjectHandle item) {
    if (!item) return nullptr;
    return NewTextInputStream(OpenFileHandle(WrittenPath(item).c_str(), OpenMode::kRead));
}

// Opens the existing file for reading and writing and seeks to its end. When that open fails, it
// creates the file instead.
extern "C" ObjectHandle FolderItemAppendTextFile(ObjectHandle item) {
    if (!item) return nullptr;
    const std::string path = WrittenPath(item);
    FileHandle* file = OpenFileHandle(path.c_str(), OpenMode::kReadWrite);
    if (file) {
        file->Seek(file->Length());
    } else {
        file = CreateFileHandle(path.c_str());
    }
    return NewTextOutputStream(file);
}

extern "C" ObjectHandle FolderItemCreateTextFile(ObjectHandle item) {
    if (!item) return nullptr;
    return NewTextOutputStream(CreateFileHandle(WrittenPath(item).c_str()));
}

// A nonzero readWrite opens the file for reading and writing, otherwise for reading only.
extern "C" ObjectHandle FolderItemOpenBinaryFile(ObjectHandle item, uint8_t readWrite) {
    if (!item) return nullptr;
    return NewBinaryStream(
        OpenFileHandle(WrittenPath(item).c_str(), readWrite ? OpenMode::kReadWrite : OpenMode::kRead));
}

// The string argument is not used.
extern "C" ObjectHandle FolderItemCreateBinaryFile(ObjectHandle item, StringHandle) {
    if (!item) return nullptr;
    return NewBinaryStream(CreateFileHandle(WrittenPath(item).c_str()));
}

// There are no resource forks here: always nil.
extern "C" ObjectHandle FolderItemOpenResourceFork(ObjectHandle) { return nullptr; }

namespace {

// Runs a media service on the item's path, when the service is installed.
template <typename Service, typename... Args>
auto WithPath(ObjectHandle item, Service service, Args... args) {
    // A runtime string of the path is made for the service and unlocked once the service returns.
    // if constexpr lets the same helper serve services that return a value and those that return
    // nothing.
    StringHandle path = Make(WrittenPath(item));
    auto release = [&] { RuntimeUnlockString(path); };
    if constexpr (std::is_void_v<decltype(service(path, args...))>) {
        service(path, args...);
        release();
    } else {
        auto result = service(path, args...);
        release();
        return result;
    }
}

}  // namespace

extern "C" ObjectHandle FolderItemOpenAsPicture(ObjectHandle item) {
    // A missing service gives nil, as does a null item.
    if (!item || !Media().openPicture) return nullptr;
    return WithPath(item, Media().openPicture);
}

extern "C" ObjectHandle FolderItemOpenAsMovie(ObjectHandle item) {
    if (!item || !Media().openMovie) return nullptr;
    return WithPath(item, Media().openMovie);
}

extern "C" void FolderItemSaveAsPicture(ObjectHandle item, ObjectHandle picture, int32_t format) {
    if (item && Media().savePicture) WithPath(item, Media().savePicture, picture, format);
}

extern "C" void FolderItemOpenStyledEditField(ObjectHandle item, ObjectHandle field) {
    if (item && Media().openStyledEditField) WithPath(item, Media().openStyledEditField, field);
}

extern "C" void FolderItemSaveStyledEditField(ObjectHandle item, ObjectHandle field) {
    if (item && Media().saveStyledEditField) WithPath(item, Media().saveStyledEditField, field);
}

// Only the first four bytes are read, sharing read access, and a file shorter than that is not a
// sound. The handle is closed before the sound service gets the item (not its path).
extern "C" ObjectHandle FolderItemOpenAsSound(ObjectHandle item) {
    if (!item) return nullptr;
    HANDLE h =
        CreateFileA(WrittenPath(item).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    uint8_t head[sound::kSniffBytes] = {};
    DWORD got = 0;
    const bool read = ReadFile(h, head, sizeof head, &got, nullptr);
    CloseHandle(h);
    if (!read || !sound::LooksLikeSound(head, got) || !Media().newSound) return nullptr;
    return Media().newSound(item);
}

// Directories go to RemoveDirectoryA and everything else to DeleteFileA; neither result is
// checked.
extern "C" void FolderItemDelete(ObjectHandle item) {
    if (!item) return;
    const std::string path = WrittenPath(item);
    if (IsDirectory(path)) {
        RemoveDirectoryA(path.c_str());
    } else {
        DeleteFileA(path.c_str());
    }
}

// Uses FolderItemPath, so pending writes are not flushed first.
extern "C" void FolderItemCreateAsFolder(ObjectHandle item) {
    if (item) CreateDirectoryA(FolderItemPath(item).c_str(), nullptr);
}

// Opens the item with the shell's "open" verb; the result is not checked.
extern "C" void FolderItemLaunch(ObjectHandle item) {
    if (item) ShellExecuteA(nullptr, "open", WrittenPath(item).c_str(), nullptr, nullptr, SW_SHOW);
}

// TransferTarget receives whether the destination is a directory, with a bare drive counting as
// one. FALSE lets CopyFileA replace an existing target.
extern "C" void FolderItemCopyFileTo(ObjectHandle item, ObjectHandle destination) {
    if (!item || !destination) return;
    const std::string source = WrittenPath(item);
    const std::string target = FolderItemPath(destination);
    CopyFileA(source.c_str(), path::TransferTarget(source, target, IsDirectory(target)).c_str(), FALSE);
}

// MoveFileA is called without flags and its result is not checked.
extern "C" void FolderItemMoveFileTo(ObjectHandle item, ObjectHandle destination) {
    if (!item || !destination) return;
    const std::string source = WrittenPath(item);
    const std::string target = FolderItemPath(destination);
    MoveFileA(source.c_str(), path::TransferTarget(source, target, IsDirectory(target)).c_str());
}
