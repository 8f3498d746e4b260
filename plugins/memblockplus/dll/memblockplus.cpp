// memblockplus: the class extension of "MemoryBlock" (Size and the typed,
// search and copy members, six with assignment routines) and the global
// methods PekMemoryBlockVersion, PekMemoryBlockInit, MacPtrToMemoryBlock and
// MacHandleToMemoryBlock. The glue only adapts runtime blocks (through
// memoryBlockGetPtr and memoryBlockGetSize) and strings to the logic, which
// applies the bounds rule to every block involved; a copy or comparison whose
// arguments fail copies nothing (BytesEqual then answers true).
#include <cstdint>
#include <string>

#include "morvaneplugin.h"
#include "plugins/memblockplus/blockaccess.h"
#include "plugins/memblockplus/blocksearch.h"
#include "plugins/memblockplus/blocktransfer.h"

namespace {

using memblockplus::BlockView;

// A null handle, or a block whose memoryBlockGetPtr is null, gives a nil view with size 0; a
// runtime size of 0 on a non-null block stays 0, which the bounds rule treats as unknown size.
BlockView ViewOf(ObjectHandle block) {
    BlockView v;
    if (!block) return v;
    v.data = static_cast<uint8_t*>(memoryBlockGetPtr(block));
    v.size = v.data ? memoryBlockGetSize(block) : 0;
    return v;
}

// Addresses are 32-bit integers of the process.
uint8_t* AddressOf(int32_t value) { return reinterpret_cast<uint8_t*>(uintptr_t(uint32_t(value))); }

// An empty result, whether read or caused by a failed check, answers a null string handle instead
// of building a zero-length one.
StringHandle Text(const std::string& s) { return s.empty() ? nullptr : VEXABuildString(s.data(), int32_t(s.size())); }

// The Size property getter; the second argument is unused, and a nil block reads as 0.
int32_t SizeGetter(ObjectHandle block, int32_t) { return ViewOf(block).size; }

// The pointer is cut to 32 bits for the Integer result; a failed check yields a null pointer and
// so answers 0.
int32_t Address(ObjectHandle block, int32_t offset) {
    return int32_t(reinterpret_cast<uintptr_t>(memblockplus::Address(ViewOf(block), offset)));
}

double DoubleGet(ObjectHandle block, int32_t offset) { return memblockplus::GetDouble(ViewOf(block), offset); }
void DoubleSet(ObjectHandle block, int32_t offset, double value) {
    memblockplus::SetDouble(ViewOf(block), offset, value);
}

// The logic's bool becomes a 1 or 0 byte for the Boolean result.
uint8_t BoolGet(ObjectHandle block, int32_t offset) { return memblockplus::GetBool(ViewOf(block), offset) ? 1 : 0; }
// Any non-zero byte from the runtime counts as true, so the logic always stores exactly 1 or 0.
void BoolSet(ObjectHandle block, int32_t offset, uint8_t value) {
    memblockplus::SetBool(ViewOf(block), offset, value != 0);
}

// Four bytes read as text come back through Text, so a failed check gives a null string.
StringHandle OSTypeGet(ObjectHandle block, int32_t offset) {
    return Text(memblockplus::GetOSType(ViewOf(block), offset));
}
// The string's text pointer and length go to the logic, which writes at most 4 bytes and pads a
// shorter text with zero bytes.
void OSTypeSet(ObjectHandle block, int32_t offset, StringHandle value) {
    memblockplus::SetOSType(ViewOf(block), offset, VxStringText(value), VxStringLength(value));
}

StringHandle GetString(ObjectHandle block, int32_t offset, int32_t numBytes) {
    return Text(memblockplus::GetString(ViewOf(block), offset, numBytes));
}
// The script's argument order is (str, offset); the logic takes the text and its length before the
// offset.
void SetString(ObjectHandle block, StringHandle str, int32_t offset) {
    memblockplus::SetString(ViewOf(block), VxStringText(str), VxStringLength(str), offset);
}

// An unsigned 4-byte value can exceed the int32_t range, so it is answered as a double.
double ULongGet(ObjectHandle block, int32_t offset) { return memblockplus::GetULong(ViewOf(block), offset); }
void ULongSet(ObjectHandle block, int32_t offset, double value) {
    memblockplus::SetULong(ViewOf(block), offset, value);
}

// Eight signed bytes are exchanged as decimal text, since a double cannot hold every 64-bit
// integer exactly.
StringHandle Int64Get(ObjectHandle block, int32_t offset) {
    return Text(memblockplus::GetInt64Str(ViewOf(block), offset));
}
// Text that does not parse as a 64-bit decimal leaves the 8 bytes unchanged.
void Int64Set(ObjectHandle block, int32_t offset, StringHandle value) {
    memblockplus::SetInt64Str(ViewOf(block), offset, VxStringText(value), VxStringLength(value));
}

void SwapBytes(ObjectHandle block, int32_t offset, int32_t numBytes) {
    memblockplus::SwapBytes(ViewOf(block), offset, numBytes);
}

// Passes the logic's answer through as 1 or 0; failed arguments answer 1, the same as differing
// bytes.
uint8_t BytesEqual(ObjectHandle block, int32_t srcOfs, int32_t numBytes, ObjectHandle dest, int32_t destOfs) {
    return memblockplus::BytesEqual(ViewOf(block), srcOfs, numBytes, ViewOf(dest), destOfs) ? 1 : 0;
}

// The same view serves as source and destination, so an overlapping copy works: with size 8,
// srcOfs 0, numBytes 4 and destOfs 2, bytes 2..5 receive the old bytes 0..3.
void CopyWithin(ObjectHandle block, int32_t srcOfs, int32_t numBytes, int32_t destOfs) {
    const BlockView v = ViewOf(block);
    memblockplus::CopyBytes(v, srcOfs, numBytes, v, destOfs);
}
// The methods return nothing, so a refused copy is silent: neither block changes.
void CopyBetween(ObjectHandle block, int32_t srcOfs, int32_t numBytes, ObjectHandle dest, int32_t destOfs) {
    memblockplus::CopyBytes(ViewOf(block), srcOfs, numBytes, ViewOf(dest), destOfs);
}

// AddressOf zero-extends the 32-bit integer; a destPtr of 0 becomes null and is refused.
void CopyToPtr(ObjectHandle block, int32_t srcOfs, int32_t numBytes, int32_t destPtr) {
    memblockplus::CopyBytesToAddress(ViewOf(block), srcOfs, numBytes, AddressOf(destPtr));
}
void CopyFromPtr(ObjectHandle block, int32_t srcPtr, int32_t numBytes, int32_t destOfs) {
    memblockplus::CopyBytesFromAddress(AddressOf(srcPtr), numBytes, ViewOf(block), destOfs);
}
// HandleTarget dereferences the handle once; a handle of 0, or one that holds null, leaves nothing
// to copy into and the copy is refused.
void CopyToHandle(ObjectHandle block, int32_t srcOfs, int32_t numBytes, int32_t destHandle) {
    memblockplus::CopyBytesToAddress(ViewOf(block), srcOfs, numBytes, memblockplus::HandleTarget(uint32_t(destHandle)));
}
void CopyFromHandle(ObjectHandle block, int32_t srcHandle, int32_t numBytes, int32_t destOfs) {
    memblockplus::CopyBytesFromAddress(memblockplus::HandleTarget(uint32_t(srcHandle)), numBytes, ViewOf(block),
                                       destOfs);
}

// Answers the match offset, -1 when there is none, or -2 for failed arguments, unchanged from the
// logic.
int32_t FindString(ObjectHandle block, int32_t srcOfs, int32_t maxBytes, StringHandle target) {
    return memblockplus::FindString(ViewOf(block), srcOfs, maxBytes, VxStringText(target), VxStringLength(target));
}
// The pattern comes from the target block's range (targOfs, targLen), which is checked against
// that block's own size.
int32_t FindBytes(ObjectHandle block, int32_t srcOfs, int32_t maxBytes, ObjectHandle target, int32_t targOfs,
                  int32_t targLen) {
    return memblockplus::FindBytes(ViewOf(block), srcOfs, maxBytes, ViewOf(target), targOfs, targLen);
}

// FSSpec values name files in a form this platform has no item for: the
// getter gives nil and the setter keeps nothing.
ObjectHandle FSSpecGet(ObjectHandle, int32_t) { return nullptr; }
void FSSpecSet(ObjectHandle, int32_t, ObjectHandle) {}

// The constant comes from blockaccess.h.
int32_t Version() { return memblockplus::kPluginVersion; }
// Registered as PekMemoryBlockInit; the plug-in keeps no state for it to set up.
void Init() {}
// The 32-bit integer is zero-extended to an address and wrapped as a block of unknown size.
ObjectHandle MacPtrToMemoryBlock(int32_t thePtr) { return PtrToMemoryBlock(AddressOf(thePtr)); }
// A null handle, or a handle holding null, answers nil without calling PtrToMemoryBlock.
ObjectHandle MacHandleToMemoryBlock(int32_t theHdl) {
    uint8_t* target = memblockplus::HandleTarget(uint32_t(theHdl));
    return target ? PtrToMemoryBlock(target) : nullptr;
}

// A single property, Size, with a getter and no setter.
PluginPropertyRecord g_properties[] = {{nullptr, "Size", "Integer", 0, (void*)SizeGetter, nullptr, 0, {0}}};

// Each record holds the method, then its assignment routine or null, then the script declaration;
// the two CopyBytes entries share a name and differ by parameter list.
PluginMethodRecord g_methods[] = {
    {(void*)Address, nullptr, "Address(offset as Integer) as Integer"},
    {(void*)DoubleGet, (void*)DoubleSet, "DoubleValue(offset as Integer) as Double"},
    {(void*)BoolGet, (void*)BoolSet, "Bool(offset as Integer) as Boolean"},
    {(void*)OSTypeGet, (void*)OSTypeSet, "OSType(offset as Integer) as String"},
    {(void*)GetString, nullptr, "GetString(offset as Integer, numBytes as Integer) as String"},
    {(void*)SetString, nullptr, "SetString(str as String, offset as Integer)"},
    {(void*)ULongGet, (void*)ULongSet, "ULong(offset as Integer) as Double"},
    {(void*)Int64Get, (void*)Int64Set, "Int64Str(offset as Integer) as String"},
    {(void*)SwapBytes, nullptr, "SwapBytes(offset as Integer, numBytes as Integer)"},
    {(void*)BytesEqual, nullptr,
     "BytesEqual(srcOfs as Integer, numBytes as Integer, destBlk as MemoryBlock, destOfs as Integer) as Boolean"},
    {(void*)CopyWithin, nullptr, "CopyBytes(srcOfs as Integer, numBytes as Integer, destOfs as Integer)"},
    {(void*)CopyBetween, nullptr,
     "CopyBytes(srcOfs as Integer, numBytes as Integer, destBlk as MemoryBlock, destOfs as Integer)"},
    {(void*)CopyToPtr, nullptr, "CopyBytesToMacPtr(srcOfs as Integer, numBytes as Integer, destPtr as Integer)"},
    {(void*)CopyFromPtr, nullptr, "CopyBytesFromMacPtr(srcPtr as Integer, numBytes as Integer, destOfs as Integer)"},
    {(void*)CopyToHandle, nullptr,
     "CopyBytesToMacHandle(srcOfs as Integer, numBytes as Integer, destHandle as Integer)"},
    {(void*)CopyFromHandle, nullptr,
     "CopyBytesFromMacHandle(srcHandle as Integer, numBytes as Integer, destOfs as Integer)"},
    {(void*)FindString, nullptr, "FindString(srcOfs as Integer, maxBytes as Integer, target as String) as Integer"},
    {(void*)FindBytes, nullptr,
     "FindBytes(srcOfs as Integer, maxBytes as Integer, target as MemoryBlock, targOfs as Integer, targLen as "
     "Integer) as Integer"},
    {(void*)FSSpecGet, (void*)FSSpecSet, "FSSpec(offset as Integer) as FolderItem"},
};

// Global functions, registered one by one by PluginEntry instead of through the class extension.
PluginMethodRecord g_globals[] = {
    {(void*)Version, nullptr, "PekMemoryBlockVersion() as Integer"},
    {(void*)Init, nullptr, "PekMemoryBlockInit()"},
    {(void*)MacPtrToMemoryBlock, nullptr, "MacPtrToMemoryBlock(thePtr as Integer) as MemoryBlock"},
    {(void*)MacHandleToMemoryBlock, nullptr, "MacHandleToMemoryBlock(theHdl as Integer) as MemoryBlock"},
};

// Kept at namespace scope so that the address given to PluginRegisterClassExtension stays valid
// after PluginEntry returns.
PluginClassDefinition g_extension;

}  // namespace

extern "C" void PluginEntry(void) {
    g_extension.version = 5;
    g_extension.name = "MemoryBlock";
    g_extension.properties = g_properties;
    // Counts come from the array sizes, so adding a record updates them; g_methods now holds 19
    // records.
    g_extension.propertyCount = int32_t(sizeof g_properties / sizeof g_properties[0]);
    g_extension.methods = g_methods;
    g_extension.methodCount = int32_t(sizeof g_methods / sizeof g_methods[0]);
    PluginRegisterClassExtension(&g_extension);
    // Each global record is registered by address, so the array itself must outlive this call.
    for (PluginMethodRecord& m : g_globals) PluginRegisterMethod(&m);
}
