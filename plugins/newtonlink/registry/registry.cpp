#include "plugins/newtonlink/registry/registry.h"

#include <algorithm>

namespace newtonlink {

Registry::Registry(DeepDispose dispose, DebugOutput debug, void* context)
    : dispose_(dispose), debug_(debug), context_(context) {
    map_.reserve(kInitialSize);
}

Registry::~Registry() {
    for (auto& entry : map_) delete entry.second;
}

Record* Registry::Find(uint32_t handle) const {
    auto found = map_.find(handle);
    return found == map_.end() ? nullptr : found->second;
}

Record* Registry::Register(uint32_t handle, void* owner) {
    Record*& slot = map_[handle];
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
        auto found = map_.find(r->handle);
        if (found == map_.end() || found->second != r) continue;   // not this registry's: left alone
        if (r->containers.empty()) {
            dispose_(r->handle, context_);
        } else {
            pending.insert(pending.end(), r->containers.begin(), r->containers.end());
        }
        found->second = nullptr;
        --live_;
        delete r;
    }
}

}  // namespace newtonlink
