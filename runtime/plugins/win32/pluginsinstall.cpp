/*
 * At start-up, copies each plug-in library embedded in the program image into a per-user folder,
 * loads it and calls its entry routine. InstallPlugins registers the host hooks and queues
 * LoadEmbeddedPlugins for the plug-ins start-up stage. That stage reads the embedded list from the
 * image's data and code regions. For each entry, Install finds or writes the file and keeps a read
 * handle open, so no one can write or delete it before LoadLibraryA. A damaged list, or a library
 * that cannot be installed, ends the process after a message box.
 */
#include "runtime/plugins/win32/pluginsinstall.h"

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "runtime/core/base/assertion.h"
#include "runtime/core/win32/application.h"
#include "runtime/core/win32/entrytable.h"
#include "runtime/core/win32/imagelink.h"
#include "runtime/net/win32/socket.h"
#include "runtime/plugins/diagnostic.h"
#include "runtime/plugins/fieldaccessors.h"
#include "runtime/plugins/installname.h"
#include "runtime/plugins/pluginhost.h"
#include "runtime/plugins/pluginlist.h"
#include "runtime/plugins/win32/controlhost.h"

namespace vx {
namespace {

constexpr char kInstallFailure[] =
    "The application cannot continue because a needed file cannot be installed. You don't have appropriate "
    "permission to install the file. Running the application once with Standard User or Administrator privileges "
    "will solve the problem.";
constexpr char kDamagedList[] =
    "The application cannot continue because its list of plug-ins is damaged. Install the application again.";
// A damaged image is a failure of the program, not of the user's rights.
constexpr UINT kDamagedListExitCode = 3;
constexpr char kPrivateFolder[] = "\\Morvane\\Plugins\\";
constexpr char kEntryName[] = "VEXAPluginMain";
constexpr DWORD kCopyChunk = 1 << 16;

using PluginMain = void (*)(void* (*resolver)(const char*));

using plugins::Diagnostic;

// Declared noreturn, so Install can treat every line after a failed check as reached only on
// success.
[[noreturn]] void FailInstallation(const std::string& reason) {
    Diagnostic("Plug-in installation failed: " + reason);
    MessageBoxA(nullptr, kInstallFailure, nullptr, MB_ICONERROR);
    RuntimeExitProcess();
}

[[noreturn]] void FailDamagedList(const std::string& reason) {
    Diagnostic("Plug-in list damaged: " + reason);
    MessageBoxA(nullptr, kDamagedList, nullptr, MB_ICONERROR);
    ExitProcess(kDamagedListExitCode);
}

// The list head and the region starts are given in the same 32-bit form, so the reader compares
// like with like.
uint32_t AddressOf(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// Returns at once when the path is already a directory. Otherwise it creates each prefix that ends
// before a backslash, then the whole path, starting at index 3 to skip a drive root. For "C:\a\b"
// it creates "C:\a", then "C:\a\b"; folders that already exist are accepted.
bool MakeFolders(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\') continue;
        std::string part = path.substr(0, i);
        if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return true;
}

// The folder of this library's version, created when missing ("" on failure).
std::string InstallFolder(const plugins::EmbeddedPlugin& plugin) {
    // Cached only after a success; a failed lookup leaves it empty, so the next call asks the
    // shell again.
    static std::string base;  // asked of the shell once
    if (base.empty()) {
        char path[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path))) return "";
        base = path;
    }
    // The folder name is the ContentKey of the library's bytes.
    std::string folder = base + kPrivateFolder + plugins::ContentKey(plugin.bytes, plugin.size);
    return MakeFolders(folder) ? folder : "";
}

// Opens the file for reading while no one may write or delete it, and
// compares its bytes with the library's; the handle stays open (so the
// file stays as checked) when they are equal.
HANDLE OpenIfEqual(const std::string& path, const plugins::EmbeddedPlugin& plugin) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    // A size mismatch sets equal to false before the loop, so no bytes are read.
    bool equal = GetFileSize(file, nullptr) == plugin.size;
    std::vector<char> buffer(kCopyChunk);
    for (uint32_t at = 0; equal && at < plugin.size;) {
        // Reads in chunks; a 150000-byte library is compared as 65536, 65536, then 18928 bytes.
        DWORD want = plugin.size - at < kCopyChunk ? plugin.size - at : kCopyChunk, got = 0;
        // A failed read, a short read or any differing byte ends the loop with equal false.
        if (!ReadFile(file, buffer.data(), want, &got, nullptr) || got != want ||
            memcmp(buffer.data(), plugin.bytes + at, want) != 0)
            equal = false;
        at += want;
    }
    if (equal) return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

// Writes the library beside its final name and moves it there; a short
// write is a failure.
bool WriteLibrary(const std::string& folder, const std::string& path, const plugins::EmbeddedPlugin& plugin) {
    // The temporary file sits in the same folder and is named by process id, so the move is a
    // rename and two processes never write the same temporary file.
    std::string temporary = folder + "\\~" + std::to_string(GetCurrentProcessId()) + ".tmp";
    HANDLE file =
        CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (uint32_t at = 0; ok && at < plugin.size;) {
        DWORD want = plugin.size - at < kCopyChunk ? plugin.size - at : kCopyChunk, written = 0;
        ok = WriteFile(file, plugin.bytes + at, want, &written, nullptr) && written == want;
        at += want;
    }
    // The handle is closed before the move; a failed close also counts as failure.
    ok = CloseHandle(file) && ok;
    if (ok) ok = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    // A failed write or move leaves no temporary file behind.
    if (!ok) DeleteFileA(temporary.c_str());
    return ok;
}

// The installed library, checked and held open; ends the process when it
// cannot be installed.
HANDLE Install(const plugins::EmbeddedPlugin& plugin, std::string* path) {
    std::string folder = InstallFolder(plugin);
    if (folder.empty()) FailInstallation("no private folder for " + plugin.fileName);
    *path = folder + "\\" + plugin.fileName;
    // A file that already holds exactly the embedded bytes is reused without writing.
    HANDLE file = OpenIfEqual(*path, plugin);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetFileAttributesA(path->c_str()) != INVALID_FILE_ATTRIBUTES)
        Diagnostic("Plug-in file " + *path + " differs from the embedded library: replaced, not loaded");
    if (!WriteLibrary(folder, *path, plugin)) FailInstallation("cannot write " + *path);
    // The written file is opened and compared again, and held open against change until it is
    // loaded.
    file = OpenIfEqual(*path, plugin);
    if (file == INVALID_HANDLE_VALUE) FailInstallation(*path + " does not hold the library after writing");
    return file;
}

void* Resolver(const char* name) { return RuntimeResolveEntryName(name); }

void LoadPlugin(const plugins::EmbeddedPlugin& plugin) {
    // A refused name skips only this plug-in; the process goes on with the others.
    if (!plugins::IsPlainLibraryName(plugin.fileName)) {
        Diagnostic("Plug-in library name refused: \"" + plugin.fileName + "\"");
        return;
    }
    std::string path;
    HANDLE held = Install(plugin, &path);
    HMODULE library = LoadLibraryA(path.c_str());
    // The held handle is closed only after LoadLibraryA, so the checked file cannot change before
    // it is mapped.
    CloseHandle(held);
    if (!library) return;
    // A library without the entry routine is unloaded again and contributes nothing.
    auto main = reinterpret_cast<PluginMain>(reinterpret_cast<void*>(GetProcAddress(library, kEntryName)));
    if (!main) {
        FreeLibrary(library);
        return;
    }
    plugins::BeginPlugin(plugin.fileName);
    // The entry receives Resolver, which looks up runtime entries by name; BeginPlugin and
    // EndPlugin bracket the call with the library's file name.
    main(Resolver);
    plugins::EndPlugin();
}

void LoadEmbeddedPlugins() {
    const void* head = plugins::EmbeddedPluginListHead();
    if (!head) return;
    std::vector<plugins::MemoryRegion> regions = {{AddressOf(g_image.data), g_image.data, g_image.dataSize},
                                                  {AddressOf(g_image.code), g_image.code, g_image.codeSize}};
    std::vector<plugins::EmbeddedPlugin> list;
    std::string error;
    // A damaged list ends the process before any library is loaded.
    if (!plugins::ReadPluginList(AddressOf(head), regions, &list, &error)) FailDamagedList(error);
    for (const plugins::EmbeddedPlugin& plugin : list) LoadPlugin(plugin);
    // Runs once, after every listed library has been handled.
    plugins::BuildPluginClasses();
}

}  // namespace

void InstallPlugins() {
    // The static flag makes every call after the first do nothing.
    static bool done = false;
    if (done) return;
    done = true;
    plugins::HostHooks hooks;
    hooks.controlBaseClass = plugins::ControlBaseClass;
    hooks.prepareControlClass = plugins::PrepareControlClass;
    hooks.initControl = plugins::InitControl;
    hooks.markSocketUsage = MarkSocketUsage;
    plugins::SetHostHooks(hooks);
    plugins::SetControlInvalidator(plugins::InvalidateControl);
    // The libraries are loaded later, when start-up reaches the plug-ins stage, after the hooks
    // above are in place.
    AddStartupHook(StartupStage::kPlugins, LoadEmbeddedPlugins);
}

}  // namespace vx
