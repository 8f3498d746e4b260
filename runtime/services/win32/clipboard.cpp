/*
 * Backs the built-in Clipboard class on Win32. Each call opens the system clipboard only for its
 * own read or write through OpenClipboardScope, owned by a hidden popup window. A
 * ClipboardObject's emptied flag makes the first write of a session clear the clipboard, so later
 * writes add formats alongside it until Close resets the flags. Pictures pass through the codec
 * set by SetClipboardPictureCodec, which converts to and from DIB bytes.
 */
#include "runtime/services/win32/clipboard.h"

#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>

#include "runtime/core/objects/classkit.h"

namespace vx {
namespace {

ClipboardObject* AsClipboard(ObjectHandle o) { return reinterpret_cast<ClipboardObject*>(o); }

// Emptying the clipboard makes the opening window its owner; without one
// the data set afterwards has no owner and the system may refuse it.
HWND OwnerWindow() {
    // Created on first use and recreated whenever the window has been destroyed.
    static HWND owner = nullptr;
    if (!owner || !IsWindow(owner))
        owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
    return owner;
}

// The system clipboard, open for the span of one operation.
class OpenClipboardScope {
public:
    // A failed open leaves open_ false; every caller then returns without touching the clipboard.
    OpenClipboardScope() : open_(OpenClipboard(OwnerWindow()) != 0) {}
    ~OpenClipboardScope() {
        if (open_) CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    bool IsOpen() const { return open_; }

private:
    bool open_;
};

UINT NamedFormat(StringHandle typeName) {
    // An empty name yields format 0, which readers, writers and Available treat as nothing.
    if (StringLength(typeName) == 0) return 0;
    return RegisterClipboardFormatA(StringBytes(typeName));
}

// The format's data up to its first zero byte, never beyond the block.
StringHandle ReadFormat(UINT format) {
    if (!format) return nullptr;
    OpenClipboardScope scope;
    if (!scope.IsOpen()) return nullptr;
    HANDLE data = GetClipboardData(format);
    if (!data) return nullptr;
    const SIZE_T size = GlobalSize(data);
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (!bytes) return nullptr;
    // The search stops at the block's size; with no zero byte the whole block is taken, and a
    // block "abc\0…" gives length 3.
    const void* end = size ? std::memchr(bytes, 0, size) : nullptr;
    const SIZE_T length = end ? SIZE_T(static_cast<const char*>(end) - bytes) : size;
    // Text longer than a string may hold yields null, and the block is still unlocked.
    StringHandle text = length > SIZE_T(kMaxStringLength) ? nullptr : NewString(bytes, int32_t(length));
    GlobalUnlock(data);
    return text;
}

// Both functions stay null until a codec is set; then the picture getter returns null and the
// setter does nothing.
ClipboardPictureCodec g_pictureCodec = {nullptr, nullptr};

// The whole block of a format, copied out so that the clipboard is held
// only for the copy.
bool CopyFormat(UINT format, std::vector<uint8_t>* out) {
    OpenClipboardScope scope;
    if (!scope.IsOpen()) return false;
    HANDLE data = GetClipboardData(format);
    if (!data) return false;
    const SIZE_T size = GlobalSize(data);
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(data));
    if (!bytes) return false;
    out->assign(bytes, bytes + size);
    GlobalUnlock(data);
    return true;
}

// A movable, shareable block holding `size` bytes and then `zeros` zero
// bytes, or null.
HGLOBAL NewBlock(const void* bytes, size_t size, size_t zeros) {
    // Clipboard data must be a movable global block; GMEM_DDESHARE keeps it shareable.
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, SIZE_T(size + zeros));
    if (!block) return nullptr;
    char* target = static_cast<char*>(GlobalLock(block));
    if (!target) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(target, bytes, size);
    // The text writers pass one zero byte so that CF_TEXT data ends in a terminator: "abc" becomes
    // a 4-byte block.
    std::memset(target + size, 0, zeros);
    GlobalUnlock(block);
    return block;
}

// Hands the block to the clipboard, emptying it first on the session's
// first write; the block is freed when the clipboard does not take it.
void PutBlock(ObjectHandle clipboard, UINT format, HGLOBAL block) {
    ClipboardObject* c = AsClipboard(clipboard);
    OpenClipboardScope scope;
    if (!scope.IsOpen()) {
        GlobalFree(block);
        return;
    }
    // Emptying only on the first write of a session keeps several formats written in turn together
    // on the clipboard.
    if (!c->emptied) {
        EmptyClipboard();
        c->emptied = 1;
    }
    c->open = 1;
    // The clipboard owns the block once it takes it.
    if (!SetClipboardData(format, block)) GlobalFree(block);
}

void WriteFormat(ObjectHandle clipboard, UINT format, StringHandle data) {
    if (!clipboard || !format) return;
    if (HGLOBAL block = NewBlock(StringBytes(data), size_t(StringLength(data)), 1)) PutBlock(clipboard, format, block);
}

bool Available(UINT format) { return format && IsClipboardFormatAvailable(format); }

}  // namespace

ClassObject* ClipboardClass() {
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            Property("Text", clipboardTextGetter, clipboardSetText),
            ReadOnlyProperty("TextAvailable", clipboardTextAvailable),
            ReadOnlyProperty("PictureAvailable", clipboardPictureAvailable),
            Property("Picture", clipboardPictureGetter, clipboardPictureSetter, 0, "Picture"),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("RawData", clipboardMacData),
            Method("AddRawData", clipboardAddMacData),
            Method("RawDataAvailable", clipboardMacDataAvailable),
            Method("Close", clipboardClose),
        };
        return ClassKit("Clipboard")
            .InstanceSize(sizeof(ClipboardObject))
            .Properties(properties)
            .Methods(methods)
            .Define();
    }();
    return cls;
}

// The whole codec is replaced, so both functions must be given together.
void SetClipboardPictureCodec(const ClipboardPictureCodec& codec) { g_pictureCodec = codec; }

}  // namespace vx

using namespace vx;

extern "C" StringHandle clipboardTextGetter(ObjectHandle clipboard, int32_t) {
    return clipboard ? ReadFormat(CF_TEXT) : nullptr;
}

extern "C" void clipboardSetText(ObjectHandle clipboard, int32_t, StringHandle text) {
    WriteFormat(clipboard, CF_TEXT, text);
}

extern "C" uint8_t clipboardTextAvailable(ObjectHandle clipboard, int32_t) { return clipboard && Available(CF_TEXT); }

extern "C" StringHandle clipboardMacData(ObjectHandle clipboard, StringHandle typeName) {
    return clipboard ? ReadFormat(NamedFormat(typeName)) : nullptr;
}

// An empty type name registers nothing and WriteFormat then writes nothing.
extern "C" void clipboardAddMacData(ObjectHandle clipboard, StringHandle data, StringHandle typeName) {
    WriteFormat(clipboard, NamedFormat(typeName), data);
}

extern "C" uint8_t clipboardMacDataAvailable(ObjectHandle clipboard, StringHandle typeName) {
    return clipboard && Available(NamedFormat(typeName));
}

extern "C" uint8_t clipboardPictureAvailable(ObjectHandle clipboard, int32_t) { return clipboard && Available(CF_DIB); }

extern "C" ObjectHandle clipboardPictureGetter(ObjectHandle clipboard, int32_t) {
    std::vector<uint8_t> dib;
    if (!clipboard || !g_pictureCodec.fromDib || !CopyFormat(CF_DIB, &dib)) return nullptr;
    return g_pictureCodec.fromDib(dib.data(), dib.size());
}

extern "C" void clipboardPictureSetter(ObjectHandle clipboard, int32_t, ObjectHandle picture) {
    std::vector<uint8_t> dib;
    if (!clipboard || !picture || !g_pictureCodec.toDib || !g_pictureCodec.toDib(picture, &dib)) return;
    // No terminator is added: DIB bytes go to the clipboard exactly as the codec produced them.
    if (HGLOBAL block = NewBlock(dib.data(), dib.size(), 0)) PutBlock(clipboard, CF_DIB, block);
}

// Only the session flags change; the system clipboard keeps its data, and the next write empties
// it again.
extern "C" void clipboardClose(ObjectHandle clipboard) {
    if (!clipboard) return;
    AsClipboard(clipboard)->open = 0;
    AsClipboard(clipboard)->emptied = 0;
}
