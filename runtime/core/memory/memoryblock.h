// MemoryBlock: raw bytes at byte offsets. A block either owns a zero-filled
// allocation of a known size (newMemoryBlock), freed with the object, or
// wraps an address found elsewhere with size 0 (PtrToMemoryBlock), which it
// never frees. Every reader and writer applies the bounds rule of
// memoryrange.h: a write that fails it raises OutOfBoundsException and
// writes nothing; a read that fails it raises nothing (programs read without
// a bounds test) and reads nothing: it answers 0, 0.0, false, nil or the
// empty string, so no read leaves a block of known size. Widths that come from the caller (string lengths) must
// not be negative. A nil block, and an instance made without bytes (by
// class rather than by newMemoryBlock), reads as 0 and takes no write,
// without a raise. PString texts longer than 255 bytes are stored cut to
// 255, so that the length byte always tells how many bytes follow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/objects.h"

namespace vx {

struct MemoryBlockObject {
    ObjectHeader header;
    int32_t size;   // bytes; 0: unknown (a wrapped address)
    uint8_t* data;  // the first byte
    uint8_t owned;  // 1: allocated here, freed with the object
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(offsetof(MemoryBlockObject, size) == 16, "memory block layout");
static_assert(offsetof(MemoryBlockObject, data) == 20, "memory block layout");
static_assert(offsetof(MemoryBlockObject, owned) == 24, "memory block layout");
#endif

constexpr char kMemoryBlockClass[] = "MemoryBlock";

// The built-in class "MemoryBlock" (defined on first use).
ClassObject* MemoryBlockClass();

}  // namespace vx

extern "C" {
ObjectHandle newMemoryBlock(int32_t size);
// Nil for address 0.
ObjectHandle PtrToMemoryBlock(void* address);
void* memoryBlockGetPtr(ObjectHandle block);
int32_t memoryBlockGetSize(ObjectHandle block);

int32_t memoryGetLong(ObjectHandle block, int32_t offset);
void memorySetLong(ObjectHandle block, int32_t offset, int32_t value);
// The word at offset as a wrapped block (nil for 0); the writer stores the
// data address of `value`, 0 for nil.
ObjectHandle memoryGetPtr(ObjectHandle block, int32_t offset);
void memorySetPtr(ObjectHandle block, int32_t offset, ObjectHandle value);
int32_t memoryGetShort(ObjectHandle block, int32_t offset);
int32_t memoryGetUShort(ObjectHandle block, int32_t offset);
void memorySetShort(ObjectHandle block, int32_t offset, int32_t value);
int32_t memoryGetByte(ObjectHandle block, int32_t offset);
void memorySetByte(ObjectHandle block, int32_t offset, int32_t value);
uint8_t memoryGetBoolean(ObjectHandle block, int32_t offset);
void memorySetBoolean(ObjectHandle block, int32_t offset, uint8_t value);
double memoryGetSingle(ObjectHandle block, int32_t offset);
void memorySetSingle(ObjectHandle block, int32_t offset, double value);
double memoryGetDouble(ObjectHandle block, int32_t offset);
void memorySetDouble(ObjectHandle block, int32_t offset, double value);
StringHandle memoryGetPString(ObjectHandle block, int32_t offset);
void memorySetPString(ObjectHandle block, int32_t offset, StringHandle value);
StringHandle memoryGetCString(ObjectHandle block, int32_t offset);
void memorySetCString(ObjectHandle block, int32_t offset, StringHandle value);
StringHandle memoryGetString(ObjectHandle block, int32_t offset, int32_t length);
void memorySetString(ObjectHandle block, int32_t offset, int32_t length, StringHandle value);
int32_t memoryGetColor(ObjectHandle block, int32_t offset, int32_t bits);
void memorySetColor(ObjectHandle block, int32_t offset, int32_t bits, int32_t color);
}
