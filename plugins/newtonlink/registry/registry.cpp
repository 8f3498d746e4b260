#include "plugins/newtonlink/registry/registry.h"

#include <algorithm>
#include <new>

namespace newtonlink {

namespace {
// Buckets are grown at four fifths full: with several ways to a bucket a
// handle still nearly always lies in its home bucket.
constexpr std::size_t kLoadTenths = 8;
// The first bucket count: the least power of two holding kInitialSize keys below the load limit.
constexpr unsigned FirstBits(std::size_t ways) {
    unsigned bits = 0;
    while ((std::size_t(1) << bits) * ways * kLoadTenths / 10 < Registry::kInitialSize) ++bits;
    return bits;
}
}  // namespace

Registry::Registry(DeepDispose dispose, DebugOutput debug, void* context)
    : buckets_(std::size_t(1) << FirstBits(kWays), Bucket{}),
      records_(buckets_.size() * kWays, 0),
      shift_(32 - FirstBits(kWays)),
      dispose_(dispose),
      debug_(debug),
      context_(context) {}

Registry::~Registry() = default;

Registry::Place Registry::Locate(uint32_t handle) {
    if (handle == 0) return {&zeroRecord_, &zeroOwner_};
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t i = Home(handle);; i = (i + 1) & mask) {
        Bucket& b = buckets_[i];
        unsigned hit = 0;
        for (int j = 0; j < kWays; ++j) hit |= unsigned(b.keys[j] == handle) << j;
        if (hit) {
            const int j = __builtin_ctz(hit);
            return {&records_[i * kWays + std::size_t(j)], &b.owners[j]};
        }
        if (b.keys[kWays - 1] == 0) return {};   // keys fill a bucket from the front
    }
}

Registry::Place Registry::Insert(uint32_t handle) {
    if (Place found = Locate(handle); found.record) return found;
    if ((keys_ + 1) * 10 > buckets_.size() * kWays * kLoadTenths && !Grow()) return {};
    const Place place = Put(handle);
    ++keys_;
    return place;
}

// The first free place in the handle's chain (the table always has one).
Registry::Place Registry::Put(uint32_t handle) {
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t i = Home(handle);; i = (i + 1) & mask) {
        Bucket& b = buckets_[i];
        for (int j = 0; j < kWays; ++j) {
            if (b.keys[j] != 0) continue;
            b.keys[j] = handle;
            return {&records_[i * kWays + std::size_t(j)], &b.owners[j]};
        }
    }
}

bool Registry::Grow() {
    std::vector<Bucket> buckets;
    std::vector<uint32_t> records;
    try {
        if (!MayAllocate()) return false;
        buckets.assign(buckets_.size() * 2, Bucket{});
        records.assign(buckets.size() * kWays, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    buckets.swap(buckets_);
    records.swap(records_);
    --shift_;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        const Bucket& from = buckets[i];
        for (int k = 0; k < kWays && from.keys[k] != 0; ++k) {
            const Place place = Put(from.keys[k]);
            *place.record = records[i * kWays + std::size_t(k)];
            *place.owner = from.owners[k];
        }
    }
    return true;
}

Record* Registry::NewRecord(uint32_t handle) {
    Record* r = spare_;
    if (r) {
        spare_ = r->next;
    } else {
        if ((made_ >> kChunkBits) == chunks_.size()) {
            if (!MayAllocate()) return nullptr;
            std::unique_ptr<Record[]> chunk(new (std::nothrow) Record[std::size_t(1) << kChunkBits]);
            if (!chunk) return nullptr;
            try {
                chunks_.push_back(std::move(chunk));
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        r = At(made_);
        r->id = made_++;
    }
    r->handle = handle;
    r->count = 1;
    r->next = nullptr;
    return r;
}

void Registry::FreeRecord(Record* r) {
    std::vector<Record*>().swap(r->containers);
    r->next = spare_;
    spare_ = r;
}

Record* Registry::Find(uint32_t handle) const {
    const Place found = Locate(handle);
    return found.record && *found.record ? At(*found.record) : nullptr;
}

void* Registry::OwnerOf(uint32_t handle) const {
    const Place found = Locate(handle);
    return found.owner ? *found.owner : nullptr;
}

Record* Registry::Register(uint32_t handle, void* owner) {
    if (Place found = Locate(handle); found.record && *found.record) {
        Record* r = At(*found.record);
        ++r->count;
        if (!*found.owner) *found.owner = owner;
        return r;
    }
    // The record first: a key without one is a freed record's, which is harmless.
    Record* r = NewRecord(handle);
    if (!r) return nullptr;
    const Place place = Insert(handle);
    if (!place.record) {
        FreeRecord(r);
        return nullptr;
    }
    *place.record = r->id;
    *place.owner = owner;
    ++live_;
    return r;
}

void Registry::Disown(Record* record, void* owner) {
    if (!record) return;
    const Place place = Locate(record->handle);
    if (place.record && *place.record == record->id && *place.owner == owner) *place.owner = nullptr;
}

bool Registry::Link(Record* child, Record* container) {
    if (!child || !container) return false;
    auto& list = child->containers;
    try {
        if (list.size() == list.capacity() && !MayAllocate()) return false;
        list.insert(list.begin(), container);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++container->count;
    return true;
}

bool Registry::Unlink(Record* child, Record* container) {
    if (!child || !container) return false;
    auto& list = child->containers;
    auto found = std::find(list.begin(), list.end(), container);
    if (found == list.end()) {
        if (trace) debug_("++ Error in rmvRef!\n", context_);
        return false;   // releasing anyway would free a container something still holds
    }
    list.erase(found);
    Release(container);
    return true;
}

void Registry::Detach(uint32_t oldHandle, Record* container) {
    if (Record* record = Find(oldHandle)) Unlink(record, container);
}

// Iterative, and without allocating: the records whose containers are
// being released form a stack through their own `next`, so a chain of
// containers as long as the data is deep neither deepens the stack nor
// needs memory.
void Registry::Release(Record* record) {
    Record* releasing = nullptr;
    auto drop = [&](Record* r) {
        if (--r->count > 0) return;
        const Place place = Locate(r->handle);
        if (!place.record || *place.record != r->id || At(r->id) != r) return;   // not this registry's: left alone
        *place.record = 0;
        *place.owner = nullptr;
        --live_;
        if (r->containers.empty()) dispose_(r->handle, context_);
        r->next = releasing;
        releasing = r;
    };
    drop(record);
    while (releasing) {
        Record* r = releasing;
        if (r->containers.empty()) {
            releasing = r->next;
            FreeRecord(r);
            continue;
        }
        Record* container = r->containers.back();
        r->containers.pop_back();
        drop(container);
    }
}

}  // namespace newtonlink
