// The registry of frames values that newtonlink shows to programs: one
// record per pointer value, shared by every object that shows it. A record
// counts the object that refers to it and every list entry in other records
// that names it; it lists the records of the containers it was obtained
// from, newest first. Releasing the last count of a value that lies in no
// container deep-disposes it; a value obtained from containers releases them
// instead, so a container lives as long as anything obtained from it.
// The owner (the object showing a value) is kept in the table beside the
// handle, so finding the object for a handle reads one slot.
// Memory running out is reported (a null record, a false link) and leaves
// every existing record as it was; releasing never allocates.
// Platform-free: owners are opaque, disposal and debug output are callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace newtonlink {

struct Record {
    uint32_t handle;
    std::vector<Record*> containers;  // newest first
    int32_t count;
    // The registry's own: the record's number in the table, and the next
    // record in a list (of those being released, or of free records).
    uint32_t id;
    Record* next;
};

class Registry {
public:
    using DeepDispose = void (*)(uint32_t handle, void* context);
    using DebugOutput = void (*)(const char* text, void* context);
    // Asked before each allocation (a record, a longer container list, a
    // larger table); false fails it as if memory had run out.
    using AllocationGate = bool (*)(void* context);

    static constexpr std::size_t kInitialSize = 10007;

    Registry(DeepDispose dispose, DebugOutput debug, void* context);
    ~Registry();   // frees the records, disposes nothing
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The record of a handle, or null (never registered, or freed since).
    Record* Find(uint32_t handle) const;
    // The object showing a handle's value, or null.
    void* OwnerOf(uint32_t handle) const;
    // The handle's record, made with count 1 and this owner when there is
    // none; an existing record gains a count, and this owner if it has none.
    // Null when memory runs out (nothing changed).
    Record* Register(uint32_t handle, void* owner);
    // The owner lets go of the record (it keeps its count until released).
    void Disown(Record* record, void* owner);

    // The child was obtained from the container: false when memory runs
    // out or either is missing (nothing changed).
    bool Link(Record* child, Record* container);
    // Takes one entry naming the container out of the child's list and
    // releases the container; false (and nothing released) when the list
    // has no such entry.
    bool Unlink(Record* child, Record* container);
    // Unlinks the record of a handle that left the container, if it has one.
    void Detach(uint32_t oldHandle, Record* container);
    void Release(Record* record);

    int32_t Live() const { return live_; }
    bool trace = false;   // writes "++ Error in rmvRef!" for an unlink without a link
    void SetAllocationGate(AllocationGate gate, void* context) {
        gate_ = gate;
        gateContext_ = context;
    }

private:
    // Open addressing over handles in buckets of one cache line each,
    // holding as many handles as fit beside their owners (five on a 64-bit
    // machine, eight on a 32-bit one), so finding a handle's owner reads one
    // line and decides without a branch per slot. The records' numbers sit
    // in an array beside the table, read only when the record is wanted.
    // Keys are never removed: a freed record leaves its key with number 0.
    static constexpr int kWays = int(64 / (sizeof(uint32_t) + sizeof(void*)));
    struct alignas(64) Bucket {
        uint32_t keys[kWays];
        void* owners[kWays];
    };
    static_assert(sizeof(Bucket) == 64, "a bucket is one cache line");
    struct Place {
        uint32_t* record = nullptr;   // null when the handle has no key
        void** owner = nullptr;
    };
    std::vector<Bucket> buckets_;
    std::vector<uint32_t> records_;   // by place: bucket * kWays + way
    unsigned shift_ = 0;   // 32 less the bits of the bucket count
    std::size_t keys_ = 0;
    uint32_t zeroRecord_ = 0;   // the handle 0, which marks a free slot
    void* zeroOwner_ = nullptr;
    Place Locate(uint32_t handle);
    Place Locate(uint32_t handle) const { return const_cast<Registry*>(this)->Locate(handle); }
    Place Insert(uint32_t handle);   // an empty place when the table cannot grow
    Place Put(uint32_t handle);
    bool Grow();
    std::size_t Home(uint32_t handle) const { return (handle * 0x9E3779B1u) >> shift_; }

    // Records live in chunks that never move (objects hold pointers to
    // them), numbered from 1; freed ones wait in a list for reuse.
    static constexpr uint32_t kChunkBits = 10;
    std::vector<std::unique_ptr<Record[]>> chunks_;
    uint32_t made_ = 1;
    Record* spare_ = nullptr;
    Record* At(uint32_t id) const { return &chunks_[id >> kChunkBits][id & ((1u << kChunkBits) - 1)]; }
    Record* NewRecord(uint32_t handle);
    void FreeRecord(Record* r);

    bool MayAllocate() const { return !gate_ || gate_(gateContext_); }

    DeepDispose dispose_;
    DebugOutput debug_;
    void* context_;
    AllocationGate gate_ = nullptr;
    void* gateContext_ = nullptr;
    int32_t live_ = 0;
};

}  // namespace newtonlink
