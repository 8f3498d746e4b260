// The registry of frames values that newtonlink shows to programs: one
// record per pointer value, shared by every object that shows it. A record
// counts the object that refers to it and every list entry in other records
// that names it; it lists the records of the containers it was obtained
// from, newest first. Releasing the last count of a value that lies in no
// container deep-disposes it; a value obtained from containers releases them
// instead, so a container lives as long as anything obtained from it.
// Platform-free: owners are opaque, disposal and debug output are callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace newtonlink {

struct Record {
    uint32_t handle;
    void* owner;                      // the object showing the value; null once it let go
    std::vector<Record*> containers;  // newest first
    int32_t count;
};

class Registry {
public:
    using DeepDispose = void (*)(uint32_t handle, void* context);
    using DebugOutput = void (*)(const char* text, void* context);

    static constexpr std::size_t kInitialSize = 10007;

    Registry(DeepDispose dispose, DebugOutput debug, void* context);
    ~Registry();   // frees the records, disposes nothing
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The record of a handle, or null (never registered, or freed since).
    Record* Find(uint32_t handle) const;
    // The handle's record, made with count 1 and this owner when there is
    // none; an existing record gains a count, and this owner if it has none.
    Record* Register(uint32_t handle, void* owner);
    // The owner lets go of the record (it keeps its count until released).
    static void Disown(Record* record, void* owner);

    void Link(Record* child, Record* container);
    // Takes one entry naming the container out of the child's list and
    // releases the container; false (and nothing released) when the list
    // has no such entry.
    bool Unlink(Record* child, Record* container);
    // Unlinks the record of a handle that left the container, if it has one.
    void Detach(uint32_t oldHandle, Record* container);
    void Release(Record* record);

    int32_t Live() const { return live_; }
    bool trace = false;   // writes "++ Error in rmvRef!" for an unlink without a link

private:
    // Open addressing over handles (keys are never removed: a freed record
    // leaves its key with null), so a lookup touches one slot and the record.
    struct Slot {
        uint32_t key;
        Record* record;
    };
    std::vector<Slot> slots_;
    std::size_t keys_ = 0;
    Record* zero_ = nullptr;   // the handle 0, which marks a free slot
    Record** Locate(uint32_t handle);   // null when the handle has no key
    Record** Insert(uint32_t handle);
    void Grow();

    DeepDispose dispose_;
    DebugOutput debug_;
    void* context_;
    int32_t live_ = 0;
};

}  // namespace newtonlink
