/*
 * Wraps system cursors in MouseCursor runtime objects. Every object is made through Wrap from the
 * class stored by DefineMouseCursorClass, so until that has run each constructor returns null. The
 * owned flag decides whether the destructor destroys the cursor: shared standard cursors are not
 * owned, while cursors built from cursor-file bytes are. ReadCursorResource reads a store index
 * from a resource record and builds the cursor from that store entry's bytes.
 */
#include "runtime/ui/win32/mousecursor.h"

#include <cstring>
#include <vector>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/win32/resourcestorefile.h"
#include "runtime/ui/cursorfile.h"
#include "runtime/ui/win32/uiobjects.h"

namespace vx::ui {
namespace {

ClassObject* g_cursorClass = nullptr;

// Cursor resource record: kind word, then the store index.
constexpr uint32_t kCursorIndexOffset = 4;
// The version of the icon resource format CreateIconFromResourceEx reads.
constexpr DWORD kIconResourceVersion = 0x00030000;

MouseCursorObject* AsCursor(ObjectHandle o) { return reinterpret_cast<MouseCursorObject*>(o); }

void DestroyCursorObject(ObjectHandle o, ClassObject*) {
    MouseCursorObject* c = AsCursor(o);
    if (c->owned && c->cursor) DestroyCursor(c->cursor);
    c->cursor = nullptr;
}

// If no instance can be made, an owned cursor is destroyed here, so it does not leak.
ObjectHandle Wrap(HCURSOR cursor, bool owned) {
    if (!g_cursorClass || !cursor) return nullptr;
    ObjectHandle o = CreateInstance(g_cursorClass);
    if (!o) {
        if (owned) DestroyCursor(cursor);
        return nullptr;
    }
    AsCursor(o)->cursor = cursor;
    AsCursor(o)->owned = owned ? 1 : 0;
    return o;
}

}  // namespace

void DefineMouseCursorClass(UiClasses* classes) {
    g_cursorClass = classes->mouseCursor =
        ClassKit("MouseCursor").InstanceSize(sizeof(MouseCursorObject)).Destructor(DestroyCursorObject).Define();
}

ObjectHandle NewStandardCursor(LPCSTR which) { return Wrap(LoadCursorA(nullptr, which), false); }

ObjectHandle NewCursorFromFile(const uint8_t* bytes, size_t size) {
    CursorImage image;
    if (!ReadCursorFile(bytes, size, &image)) return nullptr;
    // A cursor's resource form is its hot spot (two 16-bit words) followed
    // by the image the file holds.
    std::vector<uint8_t> resource(4 + image.size);
    const uint16_t hot[2] = {image.hotX, image.hotY};
    std::memcpy(resource.data(), hot, sizeof hot);
    std::memcpy(resource.data() + 4, image.bytes, image.size);
    HICON cursor = CreateIconFromResourceEx(resource.data(), DWORD(resource.size()), FALSE, kIconResourceVersion, 0, 0,
                                            LR_DEFAULTCOLOR);
    return Wrap(cursor, true);
}

ObjectHandle ReadCursorResource(const RelocatedData& data, uint32_t recordOffset, int32_t) {
    // The offset is added in 64 bits, so a record offset near the 32-bit limit cannot wrap round
    // into the block.
    if (!InsideData(data, uint64_t(recordOffset) + kCursorIndexOffset, 4)) return nullptr;
    int32_t index;
    std::memcpy(&index, data.bytes + recordOffset + kCursorIndexOffset, sizeof index);
    image::StoreEntry entry;
    if (!FindResourceStoreEntry(index, &entry)) return nullptr;
    return NewCursorFromFile(entry.bytes, entry.size);
}

}  // namespace vx::ui
