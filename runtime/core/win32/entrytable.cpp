#include "runtime/core/win32/entrytable.h"

#include <windows.h>

#include <cstring>

#include "runtime/core/text/stringmap.h"

namespace vx {
namespace {

const EntrySlot* g_slots = nullptr;

// The installed slots as a range, empty before installation.
struct Slots {
    const EntrySlot* begin() const { return g_slots; }
    const EntrySlot* end() const { return g_slots ? g_slots + kEntryTableSlots : g_slots; }
};

// The entry-name index: every filled slot by name, built on first use and
// kept for the life of the process. A name that occurs twice keeps its last
// slot (insertion replaces); both slots carry the same routine.
StringMap* BuildEntryNameIndex() {
    StringMap* index = StringMapCreate();
    for (const EntrySlot& slot : Slots()) {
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

void InstallEntryTable(const EntrySlot* slots) { g_slots = slots; }

const EntrySlot* EntryTable() { return g_slots; }

void* FindEntryRoutine(const char* name) {
    for (const EntrySlot& slot : Slots()) {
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
