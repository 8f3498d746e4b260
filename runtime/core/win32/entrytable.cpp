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

// The first slot of every name, for image linking, built on first use.
StringMap* BuildFirstSlotIndex() {
    StringMap* index = StringMapCreate();
    for (const EntrySlot& slot : Slots()) {
        if (!slot.name) continue;
        StringHandle key = NewStringFromCString(slot.name);
        if (!StringMapFind(index, key)) StringMapInsert(index, key, reinterpret_cast<uintptr_t>(&slot));
        RuntimeUnlockString(key);
    }
    return index;
}

// Letters, digits and underscores only: for such names (every name of the
// table is one) the system's case-blind comparison is plain case folding,
// so the index answers what the scan would; other names are scanned.
bool IsPlainName(const char* name) {
    for (; *name; ++name) {
        const char c = *name;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

}  // namespace

void InstallEntryTable(const EntrySlot* slots) { g_slots = slots; }

const EntrySlot* EntryTable() { return g_slots; }

void* FindEntryRoutine(const char* name) {
    if (g_slots && IsPlainName(name)) {
        // One index per installed table: tests install tables of their own.
        static const EntrySlot* indexed = nullptr;
        static StringMap* index = nullptr;
        if (indexed != g_slots) {
            if (index) StringMapDestroy(index);
            index = BuildFirstSlotIndex();
            indexed = g_slots;
        }
        const StringMapEntry* entry = StringMapFindBytes(index, name, int32_t(std::strlen(name)));
        return entry ? reinterpret_cast<const EntrySlot*>(entry->value)->routine : nullptr;
    }
    for (const EntrySlot& slot : Slots()) {
        if (slot.name && lstrcmpiA(slot.name, name) == 0) return slot.routine;
    }
    return nullptr;
}

}  // namespace vx

extern "C" void* RuntimeResolveEntryName(const char* name) {
    if (!name || !*name) return nullptr;
    const vx::StringMapEntry* entry = vx::StringMapFindBytes(vx::EntryNameIndex(), name, int32_t(std::strlen(name)));
    return entry ? reinterpret_cast<const vx::EntrySlot*>(entry->value)->routine : nullptr;
}
