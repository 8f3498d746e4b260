#include "entrytable.h"

#include <windows.h>

namespace vx {

void* FindEntryRoutine(const char* name) {
    for (const EntrySlot& slot : g_entryTable) {
        if (slot.name && lstrcmpiA(slot.name, name) == 0) return slot.routine;
    }
    return nullptr;
}

}  // namespace vx
