/*
 * Shows the Windows open, save and folder-browse dialogs, both for the FolderItemDialog class
 * family and for the plain RuntimeGetOpenFolderItem and RuntimeGetSaveFolderItem calls. A
 * DialogObject holds the script-set properties together with the OPENFILENAMEA, BROWSEINFOA and
 * file-name buffer handed to the system. FolderItemDialogShowModal dispatches on the kind set by
 * each subclass constructor to ShowFileDialog or ShowFolderDialog. Both leave the chosen path in
 * fileName, which then becomes a new FolderItem kept as Result. Top and Left placement reaches the
 * file dialog through its hook and process-wide globals, and reaches the folder browser through
 * its callback.
 */
#include "runtime/files/win32/folderitemdialog.h"

#include "runtime/core/objects/classkit.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "runtime/core/base/assertion.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/files/filetypes.h"
#include "runtime/files/folderitem.h"
#include "runtime/files/pathrules.h"

namespace vx {

namespace {

// The pre-Windows 2000 OPENFILENAMEA: the fields up to lpTemplateName.
constexpr DWORD kOpenFileNameSize = 76;
// Size of every returned-path buffer. The dialogs are told this limit through nMaxFile, so the
// path they write stays within it.
constexpr size_t kFileBufferSize = 256;
// Flags for the plain open dialog of AskForFile: the chosen file and its folder must already
// exist, and the read-only box is hidden.
constexpr DWORD kOpenFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
// Flags for the plain save dialog: it asks before replacing an existing file, and the folder must
// exist.
constexpr DWORD kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
// Base flags for the property-driven dialog. OFN_ENABLEHOOK makes the system call lpfnHook
// (FileDialogHook). ShowFileDialog adds OFN_FILEMUSTEXIST or OFN_OVERWRITEPROMPT by kind.
constexpr DWORD kDialogFlags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
// The browser returns only file-system folders and shows a status line, which BrowseCallback fills
// with the selected path.
constexpr UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
// Value of Top and Left when unset. A dialog is moved only if at least one of the two differs from
// it.
constexpr int kUnplaced = -1;
constexpr int kBadKindLine = 435;
constexpr char kModule[] = "FolderItemDialog";

// Checks at compile time that the lStructSize value matches the header's struct prefix.
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == kOpenFileNameSize, "OPENFILENAMEA layout");

// Set by the subclass constructors. A plain FolderItemDialog keeps kNoKind, which ShowModal
// refuses.
enum DialogKind : int8_t { kOpen = 0, kSave = 1, kSelectFolder = 2, kNoKind = -1 };

// Instance layout of every dialog class. The property table reads and writes fields by their
// offsets. The system structs live inside the object so the hook can reach the object through
// lCustData.
struct DialogObject {
    ObjectHeader header;
    int8_t kind;
    int32_t top;
    int32_t left;
    StringHandle title;
    StringHandle actionButtonCaption;
    StringHandle cancelButtonCaption;
    StringHandle suggestedFileName;
    StringHandle promptText;
    StringHandle filter;
    ObjectHandle initialDirectory;
    ObjectHandle result;
    StringHandle builtFilter;
    OPENFILENAMEA fileDialog;
    // Output of both dialog kinds: the chosen file path, or the browser's display name, which is
    // replaced by the full folder path when a folder is chosen.
    char fileName[kFileBufferSize];
    BROWSEINFOA folderDialog;
};

#if defined(__i386__)
// Pins field offsets on 32-bit x86 builds; moving or resizing fields ahead of these fails the
// build there.
static_assert(offsetof(DialogObject, kind) == 16, "FolderItemDialog layout");
static_assert(offsetof(DialogObject, top) == 20, "FolderItemDialog layout");
static_assert(offsetof(DialogObject, title) == 28, "FolderItemDialog layout");
static_assert(offsetof(DialogObject, initialDirectory) == 52, "FolderItemDialog layout");
static_assert(offsetof(DialogObject, result) == 56, "FolderItemDialog layout");
static_assert(offsetof(DialogObject, fileDialog) == 64, "FolderItemDialog layout");
#endif

// Casts without checking the class, so callers must pass a dialog instance.
DialogObject* Dialog(ObjectHandle o) { return reinterpret_cast<DialogObject*>(o); }

DialogOwnerProvider g_ownerProvider = nullptr;

// A provider set through SetDialogOwnerProvider wins. Otherwise the calling thread's active window
// is used, which may be null and leave the dialog unowned.
HWND Owner() { return g_ownerProvider ? static_cast<HWND>(g_ownerProvider()) : GetActiveWindow(); }

// The placement the hook applies, shared by all dialogs of the process.
int g_hookTop = kUnplaced;
int g_hookLeft = kUnplaced;
// Makes the hook move the dialog once, at the first position change after WM_INITDIALOG.
bool g_movePending = false;

// Changes only the position; size and Z order stay as they are.
void MoveTo(HWND window, int left, int top) {
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

// The hook runs for the Explorer-style child dialog. It reads Top and Left from the DialogObject
// through lCustData at WM_INITDIALOG, then moves the parent window, which is the visible dialog.
// Returning 0 leaves default processing in place.
UINT_PTR CALLBACK FileDialogHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* block = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        const DialogObject* d = reinterpret_cast<const DialogObject*>(block->lCustData);
        g_hookTop = d->top;
        g_hookLeft = d->left;
        g_movePending = true;
    } else if (message == WM_WINDOWPOSCHANGED && g_movePending) {
        g_movePending = false;
        if (g_hookLeft != kUnplaced || g_hookTop != kUnplaced) MoveTo(GetParent(child), g_hookLeft, g_hookTop);
    }
    return 0;
}

// One folder browser on the screen: its dialog object, the folder it opens
// at, and whether the browser has reported that folder as selected.
struct FolderBrowse {
    const DialogObject* dialog;
    std::string start;
    bool startSelected;
};

// Returns an empty string if either shell call fails, and FindTreeChild never matches an empty
// name.
std::string DisplayName(IShellFolder* folder, LPCITEMIDLIST child, SHGDNF form) {
    STRRET name = {};
    char text[MAX_PATH] = {};
    if (FAILED(folder->GetDisplayNameOf(child, form, &name)) || FAILED(StrRetToBufA(&name, child, text, MAX_PATH)))
        return std::string();
    return text;
}

// The child of `parent` in the tree whose text is one of the names.
HTREEITEM FindTreeChild(HWND tree, HTREEITEM parent, const std::string& normal, const std::string& inFolder) {
    for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item)) {
        char text[MAX_PATH] = {};
        TVITEMA query = {};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = text;
        query.cchTextMax = MAX_PATH;
        if (!TreeView_GetItem(tree, &query)) continue;
        if ((!normal.empty() && normal == text) || (!inFolder.empty() && inFolder == text)) return item;
    }
    return nullptr;
}

// Selects `path` in the browser's tree by walking the tree one folder name
// at a time. Under Wine, BFFM_SETSELECTION compares the tree's item
// identifiers byte for byte with those parsed from the path, and they carry
// each folder's last-access time, which listing a folder that changed since
// it was last read moves on: a new or busy folder on the way (a temporary
// folder) then matches nothing and nothing is selected. Names stay put.
bool SelectByNames(HWND browser, const std::string& path) {
    // Uses the browser's first tree-view child.
    HWND tree = FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
    IShellFolder* desktop = nullptr;
    if (!tree || FAILED(SHGetDesktopFolder(&desktop))) return false;
    // One wide character per byte plus the terminator is enough room. The count returned includes
    // the terminator, and a failure returns 0, leaving the string empty so parsing is skipped.
    // Example: "C:\a" is 4 bytes, so 5 characters are reserved.
    std::wstring wide(path.size() + 1, L'\0');
    wide.resize(size_t(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], int(wide.size()))));
    LPITEMIDLIST full = nullptr;
    HTREEITEM item = nullptr;
    if (!wide.empty() && SUCCEEDED(desktop->ParseDisplayName(browser, nullptr, &wide[0], nullptr, &full, nullptr))) {
        IShellFolder* folder = desktop;
        folder->AddRef();
        HTREEITEM parent = TreeView_GetRoot(tree);
        // Walks the identifier list one level at a time. folder becomes null unless the walk
        // descends, which ends the loop after the last level.
        for (LPCITEMIDLIST id = full; folder && id->mkid.cb; id = ILGetNext(id)) {
            LPITEMIDLIST single = ILCloneFirst(id);
            if (!single) break;
            item = FindTreeChild(tree, parent, DisplayName(folder, single, SHGDN_NORMAL),
                                 DisplayName(folder, single, SHGDN_INFOLDER));
            IShellFolder* next = nullptr;
            // Expands and binds only when another level follows; the last matched item stays in
            // item.
            if (item && ILGetNext(id)->mkid.cb) {
                TreeView_Expand(tree, item, TVE_EXPAND);
                parent = item;
                if (FAILED(folder->BindToObject(single, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&next))))
                    next = nullptr;
            }
            ILFree(single);
            // Drops the reference taken by AddRef or BindToObject for this level.
            folder->Release();
            folder = next;
            if (!item) break;
        }
        if (folder) folder->Release();
        ILFree(full);
    }
    desktop->Release();
    // After a full walk, item is the tree entry for the path's last folder.
    if (!item) return false;
    TreeView_SelectItem(tree, item);
    TreeView_EnsureVisible(tree, item);
    return true;
}

// data is the FolderBrowse that ShowFolderDialog passed as lParam; it lives on that function's
// stack while the browser is shown.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data) {
    FolderBrowse* browse = reinterpret_cast<FolderBrowse*>(data);
    const DialogObject* d = browse->dialog;
    if (message == BFFM_INITIALIZED) {
        if (d->left != kUnplaced || d->top != kUnplaced) MoveTo(window, d->left, d->top);
        if (StringLength(d->title) > 0)
            SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(StringBytes(d->title)));
        // The selection's change notice comes back before the message returns.
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(browse->start.c_str()));
        // The name walk runs only when the change notice did not report the start folder.
        if (!browse->startSelected) SelectByNames(window, browse->start);
    } else if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) {
            SendMessageA(window, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
            // Compares both paths after path::CurrentPath, so the flag is set only when the
            // reported folder matches the start folder.
            if (path::SameName(path::CurrentPath(path), path::CurrentPath(browse->start))) browse->startSelected = true;
        }
    }
    return 0;
}

// The simple open/save dialogs of RuntimeGetOpenFolderItem and
// RuntimeGetSaveFolderItem.
ObjectHandle AskForFile(bool save, StringHandle types, StringHandle defaultName) {
    // The filter comes from the application's file types narrowed by the types string, and it also
    // supplies the default extension used on save.
    const filetypes::Filter filter = filetypes::BuildFilter(filetypes::ApplicationFileTypes(), StringToText(types));
    char fileName[kFileBufferSize] = {};
    // Open starts with an empty name; save starts with defaultName.
    if (save) path::CopyToBuffer(StringToText(defaultName), fileName, sizeof fileName);
    OPENFILENAMEA block = {};
    block.lStructSize = kOpenFileNameSize;
    block.hwndOwner = Owner();
    block.lpstrFilter = filter.text.c_str();
    block.lpstrFile = fileName;
    block.nMaxFile = kFileBufferSize;
    block.Flags = save ? kSaveFlags : kOpenFlags;
    if (save && !filter.defaultExtension.empty()) block.lpstrDefExt = filter.defaultExtension.c_str();
    // No hook is installed, so no placement is applied. A cancel or error returns null.
    const BOOL chosen = save ? GetSaveFileNameA(&block) : GetOpenFileNameA(&block);
    return chosen ? NewFolderItem(fileName) : nullptr;
}

bool ShowFileDialog(DialogObject* d) {
    const filetypes::Filter filter = filetypes::BuildFilter(filetypes::ApplicationFileTypes(), StringToText(d->filter));
    // Replaces the previous built filter and keeps this one on the object until DestroyDialog.
    RuntimeUnlockString(d->builtFilter);
    d->builtFilter = NewString(filter.text.data(), int32_t(filter.text.size()));
    // These locals must outlive the modal call, because the block points into them.
    const std::string initialDirectory = d->initialDirectory ? FolderItemPath(d->initialDirectory) : std::string();
    const std::string title = StringToText(d->title);
    std::memset(&d->fileDialog, 0, sizeof d->fileDialog);
    path::CopyToBuffer(StringToText(d->suggestedFileName), d->fileName, sizeof d->fileName);
    OPENFILENAMEA& block = d->fileDialog;
    block.lStructSize = kOpenFileNameSize;
    block.hwndOwner = Owner();
    block.lpstrFilter = filter.text.c_str();
    block.lpstrFile = d->fileName;
    block.nMaxFile = kFileBufferSize;
    block.lpfnHook = FileDialogHook;
    // Every kind other than kOpen gets the overwrite prompt; ShowModal calls this only for kOpen
    // and kSave.
    block.Flags = kDialogFlags | (d->kind == kOpen ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    block.lCustData = reinterpret_cast<LPARAM>(d);
    if (!filter.defaultExtension.empty()) block.lpstrDefExt = filter.defaultExtension.c_str();
    if (d->initialDirectory) block.lpstrInitialDir = initialDirectory.c_str();
    block.lpstrTitle = title.empty() ? nullptr : title.c_str();
    const BOOL chosen = d->kind == kOpen ? GetOpenFileNameA(&block) : GetSaveFileNameA(&block);
    return chosen != 0;
}

bool ShowFolderDialog(DialogObject* d) {
    IMalloc* allocator = nullptr;
    // The allocator frees the identifier list that SHBrowseForFolderA returns.
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return false;
    const std::string prompt = StringToText(d->promptText);
    std::memset(&d->folderDialog, 0, sizeof d->folderDialog);
    BROWSEINFOA& info = d->folderDialog;
    info.hwndOwner = Owner();
    info.pszDisplayName = d->fileName;
    info.lpszTitle = prompt.c_str();
    info.ulFlags = kBrowseFlags;
    FolderBrowse browse{d, std::string(), false};
    // Starts at InitialDirectory's path, or else at the process's current directory.
    if (d->initialDirectory) {
        browse.start = FolderItemPath(d->initialDirectory);
    } else {
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, current);
        browse.start = current;
    }
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&browse);
    bool chosen = false;
    if (LPITEMIDLIST list = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH] = {};
        // A folder with no file-system path, or with an empty one, counts as not chosen.
        chosen = SHGetPathFromIDListA(list, path) && path[0];
        if (chosen) path::CopyToBuffer(path, d->fileName, sizeof d->fileName);
        allocator->Free(list);
    }
    allocator->Release();
    return chosen;
}

// Dialogs start unplaced; kind stays kNoKind unless a subclass constructor sets it.
void ConstructDialog(ObjectHandle o, ClassObject*) {
    Dialog(o)->kind = kNoKind;
    Dialog(o)->top = kUnplaced;
    Dialog(o)->left = kUnplaced;
}
void ConstructOpen(ObjectHandle o, ClassObject*) { Dialog(o)->kind = kOpen; }
void ConstructSave(ObjectHandle o, ClassObject*) { Dialog(o)->kind = kSave; }
void ConstructFolder(ObjectHandle o, ClassObject*) { Dialog(o)->kind = kSelectFolder; }

// Releases every held object and string and nulls each field.
void DestroyDialog(ObjectHandle o, ClassObject*) {
    DialogObject* d = Dialog(o);
    RuntimeUnlockObject(d->result);
    RuntimeUnlockObject(d->initialDirectory);
    for (StringHandle* s : {&d->title, &d->actionButtonCaption, &d->cancelButtonCaption, &d->suggestedFileName,
                            &d->promptText, &d->filter, &d->builtFilter}) {
        RuntimeUnlockString(*s);
        *s = nullptr;
    }
    d->result = d->initialDirectory = nullptr;
}

// Defines the base class first so the Superclass name can be found.
ClassObject* Subclass(const char* name, ObjectLifecycleRoutine constructor) {
    FolderItemDialogClass();
    return ClassKit(name).Superclass("FolderItemDialog").Constructor(constructor).Define();
}

}  // namespace

void SetDialogOwnerProvider(DialogOwnerProvider provider) { g_ownerProvider = provider; }

// Built once on the first call. FolderItemClass is defined first because InitialDirectory and
// Result name it. Result is read-only and is set only by ShowModal.
ClassObject* FolderItemDialogClass() {
    static ClassObject* const cls = [] {
        FolderItemClass();
        const BuiltinPropertyDefinition properties[] = {
            Property("Top", Int32FieldGetter, Int32FieldSetter, offsetof(DialogObject, top)),
            Property("Left", Int32FieldGetter, Int32FieldSetter, offsetof(DialogObject, left)),
            Property("Title", StringFieldGetter, StringFieldSetter, offsetof(DialogObject, title)),
            Property("ActionButtonCaption", StringFieldGetter, StringFieldSetter,
                     offsetof(DialogObject, actionButtonCaption)),
            Property("CancelButtonCaption", StringFieldGetter, StringFieldSetter,
                     offsetof(DialogObject, cancelButtonCaption)),
            Property("SuggestedFileName", StringFieldGetter, StringFieldSetter,
                     offsetof(DialogObject, suggestedFileName)),
            Property("PromptText", StringFieldGetter, StringFieldSetter, offsetof(DialogObject, promptText)),
            Property("Filter", StringFieldGetter, StringFieldSetter, offsetof(DialogObject, filter)),
            Property("InitialDirectory", ObjectFieldGetter, ObjectFieldSetter, offsetof(DialogObject, initialDirectory),
                     "FolderItem"),
            ReadOnlyProperty("Result", ObjectFieldGetter, offsetof(DialogObject, result), "FolderItem"),
        };
        const BuiltinMethodDefinition methods[] = {Method("ShowModal", FolderItemDialogShowModal)};
        return ClassKit("FolderItemDialog")
            .InstanceSize(sizeof(DialogObject))
            .Constructor(ConstructDialog)
            .Destructor(DestroyDialog)
            .Properties(properties)
            .Methods(methods)
            .Define();
    }();
    return cls;
}

ClassObject* OpenDialogClass() {
    static ClassObject* const cls = Subclass("OpenDialog", ConstructOpen);
    return cls;
}
ClassObject* SaveAsDialogClass() {
    static ClassObject* const cls = Subclass("SaveAsDialog", ConstructSave);
    return cls;
}
ClassObject* SelectFolderDialogClass() {
    static ClassObject* const cls = Subclass("SelectFolderDialog", ConstructFolder);
    return cls;
}

}  // namespace vx

using namespace vx;

extern "C" ObjectHandle RuntimeGetOpenFolderItem(StringHandle types) { return AskForFile(false, types, nullptr); }

extern "C" ObjectHandle RuntimeGetSaveFolderItem(StringHandle types, StringHandle defaultName) {
    return AskForFile(true, types, defaultName);
}

// Returns null for a null dialog or on cancel, and a cancel leaves the previous Result. On success
// the new item replaces Result, whose old value is unlocked, and the caller gets the item with an
// extra lock.
extern "C" ObjectHandle FolderItemDialogShowModal(ObjectHandle dialog) {
    if (!dialog) return nullptr;
    DialogObject* d = Dialog(dialog);
    bool chosen = false;
    switch (d->kind) {
        case kOpen:
        case kSave:
            chosen = ShowFileDialog(d);
            break;
        case kSelectFolder:
            chosen = ShowFolderDialog(d);
            break;
        default:
            // Only a plain FolderItemDialog, with kind kNoKind, reaches this branch.
            RuntimeAssert(kAssertInternal, kModule, kBadKindLine);
            return nullptr;
    }
    if (!chosen) return nullptr;
    ObjectHandle item = NewFolderItem(d->fileName);
    RuntimeUnlockObject(d->result);
    d->result = item;
    return RuntimeLockObject(item);
}
