/*
 * Defines the MemoryBlock built-in class and its C entry points. newMemoryBlock allocates owned,
 * zero-filled bytes of known size; PtrToMemoryBlock wraps a given address. Every typed accessor
 * goes through one of two gates, both built on RangeFits from memoryrange.h. Access serves writers
 * and raises OutOfBoundsException on a bad range, while ReadAccess serves readers and silently
 * answers null. Typed values then travel through LoadValue and StoreValue, and texts are built by
 * ReadText.
 */
#include "runtime/core/memory/memoryblock.h"

#include <cstring>
#include <iterator>

#include "runtime/core/base/heap.h"
#include "runtime/core/memory/memoryrange.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/core/objects/exceptions.h"

namespace vx {
namespace {

constexpr char kOutOfBoundsClass[] = "OutOfBoundsException";
// A PString's length byte counts at most this many bytes.
constexpr int32_t kMaxPStringLength = 255;

// The handle points at an instance laid out as MemoryBlockObject, including its ObjectHeader.
MemoryBlockObject* AsBlock(ObjectHandle object) { return reinterpret_cast<MemoryBlockObject*>(object); }

// Only owned bytes are released, with the same size newMemoryBlock allocated. The fields are
// cleared afterwards so that the object no longer points at released memory.
void MemoryBlockDestructor(ObjectHandle object, ClassObject*) {
    MemoryBlockObject* b = AsBlock(object);
    if (b->owned && b->data) RuntimeHeapRelease(b->data, size_t(b->size));
    b->data = nullptr;
    b->owned = 0;
}

// The property getter signature carries a second argument that Size does not use.
int32_t SizeProperty(ObjectHandle block, int32_t) { return memoryBlockGetSize(block); }

// The first byte of `width` bytes at `offset`, or null when the range
// fails the bounds rule: writes raise OutOfBoundsException then, reads do
// not (programs read without a bounds test; what lies outside a block of
// known size reads as zero, false or an empty text). Null for a nil block,
// without a raise.
uint8_t* Access(ObjectHandle block, int64_t offset, int64_t width) {
    if (!block) return nullptr;
    MemoryBlockObject* b = AsBlock(block);
    // Covers an instance made by class rather than by newMemoryBlock; such an instance takes no
    // write and raises nothing.
    if (!b->data) return nullptr;
    // For example, a Long at offset 6 in an 8-byte block needs bytes 6 to 9, which fails (6 + 4 >
    // 8). A wrapped block of size 0 passes any offset with a non-negative width.
    if (!RangeFits(b->size, offset, width)) {
        RaiseNewException(kOutOfBoundsClass);
        return nullptr;
    }
    return b->data + offset;
}

const uint8_t* ReadAccess(ObjectHandle block, int64_t offset, int64_t width) {
    if (!block) return nullptr;
    const MemoryBlockObject* b = AsBlock(block);
    if (!b->data || !RangeFits(b->size, offset, width)) return nullptr;
    return b->data + offset;
}

template <typename T>
T Read(ObjectHandle block, int32_t offset) {
    // The int32 offset is widened to 64 bits before the bounds check; a refused range reads as
    // zero of the type.
    const uint8_t* at = ReadAccess(block, offset, sizeof(T));
    return at ? LoadValue<T>(at) : T(0);
}

template <typename T>
void Write(ObjectHandle block, int32_t offset, T value) {
    if (uint8_t* at = Access(block, offset, sizeof(T))) StoreValue<T>(at, value);
}

// A refused range or a length of 0 gives a null string handle.
StringHandle ReadText(const uint8_t* at, int64_t n) {
    return at && n > 0 ? NewString(reinterpret_cast<const char*>(at), int32_t(n)) : nullptr;
}

}  // namespace

ClassObject* MemoryBlockClass() {
    // The lambda runs once, on first use. If a class of that name is already defined, that
    // definition is reused instead of building a new one.
    static ClassObject* const cls = [] {
        if (ClassObject* defined = FindBuiltinClass(kMemoryBlockClass)) return defined;
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("Size", SizeProperty),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("Long", memoryGetLong),          Method("Ptr", memoryGetPtr),
            Method("Short", memoryGetShort),        Method("UShort", memoryGetUShort),
            Method("Byte", memoryGetByte),          Method("BooleanValue", memoryGetBoolean),
            Method("SingleValue", memoryGetSingle), Method("DoubleValue", memoryGetDouble),
            Method("PString", memoryGetPString),    Method("CString", memoryGetCString),
            Method("StringValue", memoryGetString), Method("ColorValue", memoryGetColor),
        };
        return ClassKit(kMemoryBlockClass)
            .InstanceSize(sizeof(MemoryBlockObject))
            .Destructor(MemoryBlockDestructor)
            .Properties(properties)
            .Methods(methods)
            .Define();
    }();
    return cls;
}

}  // namespace vx

using namespace vx;

extern "C" ObjectHandle newMemoryBlock(int32_t size) {
    // A size of zero or less yields nil without allocating anything.
    if (size <= 0) return nullptr;
    auto* data = static_cast<uint8_t*>(RuntimeHeapAllocate(size_t(size)));
    if (!data) return nullptr;
    std::memset(data, 0, size_t(size));
    ObjectHandle block = CreateInstance(MemoryBlockClass());
    MemoryBlockObject* b = AsBlock(block);
    b->size = size;
    b->data = data;
    // Marking the block owned makes MemoryBlockDestructor release these bytes with the object.
    b->owned = 1;
    return block;
}

extern "C" ObjectHandle PtrToMemoryBlock(void* address) {
    if (!address) return nullptr;
    ObjectHandle block = CreateInstance(MemoryBlockClass());
    // Only the data pointer is set here; unlike newMemoryBlock, owned is not set to 1.
    AsBlock(block)->data = static_cast<uint8_t*>(address);
    return block;
}

extern "C" void* memoryBlockGetPtr(ObjectHandle block) { return block ? AsBlock(block)->data : nullptr; }

extern "C" int32_t memoryBlockGetSize(ObjectHandle block) { return block ? AsBlock(block)->size : 0; }

extern "C" int32_t memoryGetLong(ObjectHandle block, int32_t offset) { return Read<int32_t>(block, offset); }
extern "C" void memorySetLong(ObjectHandle block, int32_t offset, int32_t value) {
    Write<int32_t>(block, offset, value);
}

extern "C" ObjectHandle memoryGetPtr(ObjectHandle block, int32_t offset) {
    // Reads a pointer-sized word, which is 4 bytes on a 32-bit build. PtrToMemoryBlock turns a
    // zero word into nil.
    return PtrToMemoryBlock(Read<void*>(block, offset));
}
extern "C" void memorySetPtr(ObjectHandle block, int32_t offset, ObjectHandle value) {
    // A nil value stores a null address, because memoryBlockGetPtr answers null for nil.
    Write<void*>(block, offset, memoryBlockGetPtr(value));
}

// The same bytes FF FF read as -1 through Short and as 65535 through UShort.
extern "C" int32_t memoryGetShort(ObjectHandle block, int32_t offset) { return Read<int16_t>(block, offset); }
extern "C" int32_t memoryGetUShort(ObjectHandle block, int32_t offset) { return Read<uint16_t>(block, offset); }
extern "C" void memorySetShort(ObjectHandle block, int32_t offset, int32_t value) {
    // Only the low 16 bits are kept; 70000 stores as 4464.
    Write<uint16_t>(block, offset, uint16_t(value));
}

// The byte is read unsigned, so the result lies between 0 and 255.
extern "C" int32_t memoryGetByte(ObjectHandle block, int32_t offset) { return Read<uint8_t>(block, offset); }
extern "C" void memorySetByte(ObjectHandle block, int32_t offset, int32_t value) {
    Write<uint8_t>(block, offset, uint8_t(value));
}

// Any non-zero byte reads as true, while the writer always stores exactly 0 or 1.
extern "C" uint8_t memoryGetBoolean(ObjectHandle block, int32_t offset) { return Read<uint8_t>(block, offset) != 0; }
extern "C" void memorySetBoolean(ObjectHandle block, int32_t offset, uint8_t value) {
    Write<uint8_t>(block, offset, value ? 1 : 0);
}

// The four-byte float is widened on read and narrowed on write, so precision beyond a single is
// lost.
extern "C" double memoryGetSingle(ObjectHandle block, int32_t offset) { return Read<float>(block, offset); }
extern "C" void memorySetSingle(ObjectHandle block, int32_t offset, double value) {
    Write<float>(block, offset, float(value));
}

extern "C" double memoryGetDouble(ObjectHandle block, int32_t offset) { return Read<double>(block, offset); }
extern "C" void memorySetDouble(ObjectHandle block, int32_t offset, double value) {
    Write<double>(block, offset, value);
}

extern "C" StringHandle memoryGetPString(ObjectHandle block, int32_t offset) {
    const uint8_t* lengthByte = ReadAccess(block, offset, 1);
    if (!lengthByte) return nullptr;
    // n may be 0, and ReadText then answers nil.
    const int32_t n = *lengthByte;
    // The offset + 1 is taken in 64 bits, so an offset of 2147483647 cannot overflow. Both the
    // length byte and the n bytes after it must pass the range check.
    return ReadText(ReadAccess(block, int64_t(offset) + 1, n), n);
}
extern "C" void memorySetPString(ObjectHandle block, int32_t offset, StringHandle value) {
    // For example, a 300-byte text is stored as length byte 255 followed by 255 bytes, using 256
    // bytes in all.
    const int32_t n = StringLength(value) < kMaxPStringLength ? StringLength(value) : kMaxPStringLength;
    uint8_t* at = Access(block, offset, int64_t(n) + 1);
    if (!at) return;
    at[0] = uint8_t(n);
    std::memcpy(at + 1, StringBytes(value), size_t(n));
}

extern "C" StringHandle memoryGetCString(ObjectHandle block, int32_t offset) {
    const uint8_t* at = ReadAccess(block, offset, 1);
    if (!at) return nullptr;
    const int32_t size = AsBlock(block)->size;
    // A wrapped block (size 0) scans to the first zero byte with no limit. A sized block stops at
    // its end; for example, a 10-byte block read at offset 4 scans at most 6 bytes.
    return ReadText(at, TerminatedLength(at, size == 0 ? -1 : int64_t(size) - offset));
}
extern "C" void memorySetCString(ObjectHandle block, int32_t offset, StringHandle value) {
    const int32_t n = StringLength(value);
    // One byte beyond the text is needed for the terminating zero written below.
    uint8_t* at = Access(block, offset, int64_t(n) + 1);
    if (!at) return;
    std::memcpy(at, StringBytes(value), size_t(n));
    at[n] = 0;
}

extern "C" StringHandle memoryGetString(ObjectHandle block, int32_t offset, int32_t length) {
    // A negative length fails the range check and a length of 0 gives nil, so both read as nil.
    return ReadText(ReadAccess(block, offset, length), length);
}
extern "C" void memorySetString(ObjectHandle block, int32_t offset, int32_t length, StringHandle value) {
    // A negative length fails the range check here, which raises.
    uint8_t* at = Access(block, offset, length);
    if (!at) return;
    const int32_t n = StringLength(value) < length ? StringLength(value) : length;
    std::memcpy(at, StringBytes(value), size_t(n));
    // A shorter text is padded with zeros, so "abc" in a field of length 8 writes abc followed by
    // five zero bytes. A longer text is cut to the field length.
    std::memset(at + n, 0, size_t(length - n));
}

extern "C" int32_t memoryGetColor(ObjectHandle block, int32_t offset, int32_t bits) {
    const int32_t width = ColorWidth(bits);
    // A bit depth other than 16, 24 or 32 reads as 0 without touching the block.
    if (width == 0) return 0;
    const uint8_t* at = ReadAccess(block, offset, width);
    return at ? LoadColor(at, bits) : 0;
}
extern "C" void memorySetColor(ObjectHandle block, int32_t offset, int32_t bits, int32_t color) {
    const int32_t width = ColorWidth(bits);
    // An unsupported bit depth writes nothing and raises nothing.
    if (width == 0) return;
    if (uint8_t* at = Access(block, offset, width)) StoreColor(at, bits, color);
}
