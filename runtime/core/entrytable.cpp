#include "entrytable.h"

#include <windows.h>

#include <cstring>

#include "stringmap.h"

namespace vx {
namespace {

// The entry-name index: every filled slot by name, built on first use and
// kept for the life of the process. A name that occurs twice keeps its last
// slot (insertion replaces); both slots carry the same routine.
StringMap* BuildEntryNameIndex() {
    StringMap* index = StringMapCreate();
    for (const EntrySlot& slot : g_entryTable) {
        if (!slot.name) continue;
        StringHandle key = NewStringFromCString(slot.name);
        StringMapInsert(index, key, reinterpret_cast<uintptr_t>(&slot));
        RuntimeUnlockString(key);
    }
    return index;
}

const StringMap* EntryNameIndex() {
    static StringMap* const index = BuildEntryNameIndex();
    return index;
}

}  // namespace

void* FindEntryRoutine(const char* name) {
    for (const EntrySlot& slot : g_entryTable) {
        if (slot.name && lstrcmpiA(slot.name, name) == 0) return slot.routine;
    }
    return nullptr;
}

}  // namespace vx

extern "C" void* RuntimeResolveEntryName(const char* name) {
    if (!name || !*name) return nullptr;
    const vx::StringMapEntry* entry =
        vx::StringMapFindBytes(vx::EntryNameIndex(), name, int32_t(std::strlen(name)));
    return entry ? reinterpret_cast<const vx::EntrySlot*>(entry->value)->routine : nullptr;
}
