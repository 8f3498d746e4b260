// The entry-point table: every runtime routine that compiled code and
// plug-ins may call, by name. Generated from entrypoints.tbl; slots are
// filled from the first, the rest are empty (null name).
//
// Slot (16 bytes on i686):
//   offset 0   name       NUL-terminated entry name, null = empty slot
//   offset 4   routine    cdecl routine
//   offset 8   reserved   0
//   offset 12  reserved   0
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx {

struct EntrySlot {
    const char* name;
    void* routine;
    uint32_t reserved1;
    uint32_t reserved2;
};

#if defined(__i386__)
static_assert(sizeof(EntrySlot) == 16, "entry slot layout");
static_assert(offsetof(EntrySlot, routine) == 4, "entry slot layout");
#endif

constexpr int kEntryTableSlots = 1285;
extern const EntrySlot g_entryTable[kEntryTableSlots];
extern const int g_entryTableFilled;

// The routine of the first slot whose name equals `name` ignoring case, or null.
void* FindEntryRoutine(const char* name);

// The plug-in resolver: the routine for a NUL-terminated entry name, or 0.
// Looks names up through the case-insensitive entry-name index.
extern "C" void* RuntimeResolveEntryName(const char* name);

}  // namespace vx
