#include "plugins/newtonlink/registry/registry.h"

#include <algorithm>

namespace newtonlink {

namespace {
// A power of two holding kInitialSize keys below the load limit.
constexpr std::size_t kFirstCapacity = 16384;
static_assert(kFirstCapacity * 7 / 10 >= Registry::kInitialSize, "room for the first keys");
std::size_t Hash(uint32_t handle) { return std::size_t((handle * 0x9E3779B1u) >> 7); }
}  // namespace

Registry::Registry(DeepDispose dispose, DebugOutput debug, void* context)
    : slots_(kFirstCapacity, Slot{0, nullptr}), dispose_(dispose), debug_(debug), context_(context) {}

Registry::~Registry() {
    for (Slot& slot : slots_) delete slot.record;
    delete zero_;
}

Record** Registry::Locate(uint32_t handle) {
    if (handle == 0) return &zero_;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(handle) & mask;; i = (i + 1) & mask) {
        if (slots_[i].key == handle) return &slots_[i].record;
        if (slots_[i].key == 0) return nullptr;
    }
}

Record** Registry::Insert(uint32_t handle) {
    if (Record** found = Locate(handle)) return found;
    if ((keys_ + 1) * 10 > slots_.size() * 7) Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Hash(handle) & mask;
    while (slots_[i].key != 0) i = (i + 1) & mask;
    slots_[i] = Slot{handle, nullptr};
    ++keys_;
    return &slots_[i].record;
}

void Registry::Grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{0, nullptr});
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.key == 0) continue;
        std::size_t i = Hash(slot.key) & mask;
        while (slots_[i].key != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

Record* Registry::Find(uint32_t handle) const {
    Record** found = const_cast<Registry*>(this)->Locate(handle);
    return found ? *found : nullptr;
}

Record* Registry::Register(uint32_t handle, void* owner) {
    Record*& slot = *Insert(handle);
    if (!slot) {
        slot = new Record{handle, owner, {}, 1};
        ++live_;
    } else {
        ++slot->count;
        if (!slot->owner) slot->owner = owner;
    }
    return slot;
}

void Registry::Disown(Record* record, void* owner) {
    if (record && record->owner == owner) record->owner = nullptr;
}

void Registry::Link(Record* child, Record* container) {
    if (!child || !container) return;
    ++container->count;
    child->containers.insert(child->containers.begin(), container);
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

// Iterative: a chain of containers as long as the data is deep does not
// deepen the stack.
void Registry::Release(Record* record) {
    std::vector<Record*> pending{record};
    while (!pending.empty()) {
        Record* r = pending.back();
        pending.pop_back();
        if (--r->count > 0) continue;
        Record** found = Locate(r->handle);
        if (!found || *found != r) continue;   // not this registry's: left alone
        if (r->containers.empty()) {
            dispose_(r->handle, context_);
        } else {
            pending.insert(pending.end(), r->containers.begin(), r->containers.end());
        }
        *found = nullptr;
        --live_;
        delete r;
    }
}

}  // namespace newtonlink
