// The entry-point table: every runtime routine that compiled code and
// plug-ins may call, by name. The table itself is generated from the
// subsystems' entry lists and handed over by the composition root before
// the image is linked; slots are filled from the first, the rest are empty
// (null name).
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

// Makes `slots` (kEntryTableSlots of them, living for the process) the table
// that names are looked up in.
void InstallEntryTable(const EntrySlot* slots);
const EntrySlot* EntryTable();

// The routine of the first slot whose name equals `name` ignoring case, or null.
void* FindEntryRoutine(const char* name);

// The plug-in resolver: the routine for a NUL-terminated entry name, or 0.
// Looks names up through the case-insensitive entry-name index.
extern "C" void* RuntimeResolveEntryName(const char* name);

}  // namespace vx
