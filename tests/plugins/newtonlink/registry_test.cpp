// newtonlink's registry of frames values: one record per value, containers
// kept alive by what was obtained from them, detaching, and release of the
// last count deep-disposing only values that lie in no container.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "plugins/newtonlink/registry/registry.h"

namespace newtonlink {
namespace {

class RegistryTest : public ::testing::Test {
public:
    std::vector<uint32_t> disposed;
    std::string debug;
    Registry registry{[](uint32_t h, void* c) { static_cast<RegistryTest*>(c)->disposed.push_back(h); },
                      [](const char* t, void* c) { static_cast<RegistryTest*>(c)->debug += t; }, this};
    int owner1 = 0, owner2 = 0;
};

TEST_F(RegistryTest, OneRecordPerValueSharedByItsObjects) {
    Record* a = registry.Register(0x100, &owner1);
    EXPECT_EQ(registry.Register(0x100, &owner2), a);
    EXPECT_EQ(registry.OwnerOf(0x100), &owner1);
    EXPECT_EQ(a->count, 2);
    EXPECT_EQ(registry.Live(), 1);
    // The owner lets go: the next object to show the value owns it.
    registry.Disown(a, &owner1);
    EXPECT_EQ(registry.OwnerOf(0x100), nullptr);
    registry.Release(a);
    registry.Register(0x100, &owner2);
    EXPECT_EQ(registry.OwnerOf(0x100), &owner2);
    registry.Release(a);
    registry.Release(a);
    EXPECT_EQ(disposed, std::vector<uint32_t>{0x100});
    EXPECT_EQ(registry.Find(0x100), nullptr);
    EXPECT_EQ(registry.Live(), 0);
    // The key stays without a record; registering again makes a fresh one.
    Record* again = registry.Register(0x100, &owner1);
    EXPECT_EQ(again->count, 1);
    EXPECT_EQ(registry.Live(), 1);
}

// A value obtained from a frame keeps the frame alive; releasing the value
// last disposes the frame (which owns the value), never the value itself.
TEST_F(RegistryTest, ContainerLivesAsLongAsWhatCameFromIt) {
    Record* frame = registry.Register(0x200, &owner1);
    Record* slot = registry.Register(0x300, &owner2);
    registry.Link(slot, frame);
    registry.Link(slot, frame);   // obtained twice: two links, two counts
    EXPECT_EQ(frame->count, 3);
    registry.Release(frame);
    EXPECT_TRUE(disposed.empty());
    registry.Release(slot);
    EXPECT_EQ(disposed, std::vector<uint32_t>{0x200});
    EXPECT_EQ(registry.Live(), 0);
}

TEST_F(RegistryTest, ContainersAreListedNewestFirst) {
    Record* outer = registry.Register(1, &owner1);
    Record* inner = registry.Register(2, &owner1);
    Record* leaf = registry.Register(3, &owner1);
    registry.Link(leaf, outer);
    registry.Link(leaf, inner);
    ASSERT_EQ(leaf->containers.size(), 2u);
    EXPECT_EQ(leaf->containers[0], inner);
    EXPECT_EQ(leaf->containers[1], outer);
    registry.Release(outer);
    registry.Release(inner);
    registry.Release(leaf);
    EXPECT_EQ(disposed, (std::vector<uint32_t>{1, 2}));
}

// A value removed from its container owns it again and is disposed by itself.
TEST_F(RegistryTest, DetachedValueIsDisposedByItself) {
    Record* array = registry.Register(0x10, &owner1);
    Record* element = registry.Register(0x20, &owner2);
    registry.Link(element, array);
    registry.Detach(0x20, array);
    EXPECT_TRUE(element->containers.empty());
    EXPECT_EQ(array->count, 1);
    registry.Detach(0x99, array);   // a value never wrapped: nothing to do
    registry.Release(element);
    EXPECT_EQ(disposed, std::vector<uint32_t>{0x20});
    registry.Release(array);
    EXPECT_EQ(disposed, (std::vector<uint32_t>{0x20, 0x10}));
}

TEST_F(RegistryTest, UnlinkWithoutLinkReleasesNothing) {
    Record* container = registry.Register(0x10, &owner1);
    Record* child = registry.Register(0x20, &owner2);
    EXPECT_FALSE(registry.Unlink(child, container));
    EXPECT_EQ(container->count, 1);
    EXPECT_EQ(debug, "");
    registry.trace = true;
    EXPECT_FALSE(registry.Unlink(child, container));
    EXPECT_EQ(debug, "++ Error in rmvRef!\n");
    EXPECT_FALSE(registry.Unlink(nullptr, container));   // immediates have no record
    registry.Release(child);
    registry.Release(container);
    EXPECT_EQ(disposed.size(), 2u);
}

// Far more handles than the first room, handles that collide in the low
// bits, and the handle 0: each keeps its own record through the growth.
TEST_F(RegistryTest, ManyHandlesStayFindableAsTheTableGrows) {
    std::vector<uint32_t> handles{0};
    for (uint32_t i = 1; i <= 60000; ++i) handles.push_back(i << 16 | 1);   // same low bits
    for (uint32_t i = 1; i <= 60000; ++i) handles.push_back(i * 4 + 3);
    std::vector<Record*> records;
    for (uint32_t h : handles) records.push_back(registry.Register(h, &owner1));
    EXPECT_EQ(registry.Live(), int32_t(handles.size()));
    for (size_t i = 0; i < handles.size(); ++i) {
        ASSERT_EQ(registry.Find(handles[i]), records[i]) << handles[i];
        ASSERT_EQ(records[i]->handle, handles[i]);
    }
    EXPECT_EQ(registry.Find(2), nullptr);
    for (Record* r : records) registry.Release(r);
    EXPECT_EQ(disposed.size(), handles.size());
    EXPECT_EQ(registry.Find(handles.back()), nullptr);
    EXPECT_EQ(registry.Register(handles.back(), &owner2)->count, 1);
}

// Each value was obtained from the one before: releasing the last one
// walks the whole chain and disposes only the outermost container.
TEST_F(RegistryTest, LongChainOfContainersReleasesWithoutRecursion) {
    constexpr uint32_t kDepth = 200000;
    Record* previous = registry.Register(1, &owner1);
    std::vector<Record*> records{previous};
    for (uint32_t h = 2; h <= kDepth; ++h) {
        Record* r = registry.Register(h, &owner1);
        registry.Link(r, previous);
        registry.Release(previous);   // only the link holds it now
        previous = r;
    }
    EXPECT_EQ(registry.Live(), int32_t(kDepth));
    registry.Release(previous);
    EXPECT_EQ(disposed, std::vector<uint32_t>{1});
    EXPECT_EQ(registry.Live(), 0);
}

// Memory running out at any one allocation (a record, a container list, the
// table's growth): the call that needed it reports the failure, every
// record made before keeps its handle, owner and count, and releasing
// everything afterwards disposes each value exactly as it would have.
TEST(RegistryMemory, RunningOutAtAnyAllocationLosesNothing) {
    struct Gate {
        int calls = 0, failAt = 0;
        static bool Allow(void* c) {
            auto* g = static_cast<Gate*>(c);
            return ++g->calls != g->failAt;
        }
    };
    constexpr uint32_t kHandles = 20000;   // past the first room: the table grows once
    constexpr size_t kChildren = 40;
    int owner = 0;
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        Gate gate{0, failAt};
        std::vector<uint32_t> disposed;
        Registry registry([](uint32_t h, void* c) { static_cast<std::vector<uint32_t>*>(c)->push_back(h); },
                          [](const char*, void*) {}, &disposed);
        registry.SetAllocationGate(Gate::Allow, &gate);
        int failures = 0;
        std::vector<std::pair<uint32_t, Record*>> kept;
        for (uint32_t i = 1; i <= kHandles; ++i) {
            const uint32_t h = i << 10 | 1;
            if (Record* r = registry.Register(h, &owner)) {
                kept.emplace_back(h, r);
            } else {
                ++failures;
                EXPECT_EQ(registry.Find(h), nullptr);
                EXPECT_EQ(registry.OwnerOf(h), nullptr);
            }
        }
        ASSERT_GT(kept.size(), kChildren);
        // Values obtained from the first one, each linked twice.
        Record* container = kept[0].second;
        std::vector<uint32_t> expected;
        for (size_t i = 1; i < kept.size(); ++i) {
            Record* child = kept[i].second;
            int links = 0;
            for (int twice = 0; i <= kChildren && twice < 2; ++twice) {
                const int32_t before = container->count;
                if (registry.Link(child, container)) {
                    ++links;
                } else {
                    ++failures;
                    EXPECT_EQ(container->count, before);
                    EXPECT_EQ(child->containers.size(), size_t(links));
                }
            }
            if (links == 0) expected.push_back(kept[i].first);   // lies in no container: disposed by itself
        }
        EXPECT_EQ(registry.Live(), int32_t(kept.size()));
        for (const auto& [h, r] : kept) {
            ASSERT_EQ(registry.Find(h), r);
            ASSERT_EQ(registry.OwnerOf(h), &owner);
            ASSERT_EQ(r->handle, h);
        }
        for (size_t i = 1; i < kept.size(); ++i) registry.Release(kept[i].second);
        EXPECT_EQ(disposed.size(), expected.size());
        registry.Release(container);
        expected.push_back(kept[0].first);
        std::sort(disposed.begin(), disposed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(disposed, expected);
        EXPECT_EQ(registry.Live(), 0);
        if (gate.calls < failAt) {   // every allocation of the run has had its turn to fail
            EXPECT_EQ(failures, 0);
            break;
        }
        EXPECT_EQ(failures, 1);
    }
}

// Records left at shutdown are freed, their values not disposed (the
// frames library is going with them).
TEST_F(RegistryTest, DestroyingFreesRecordsWithoutDisposing) {
    auto* other = new Registry([](uint32_t, void* c) { static_cast<RegistryTest*>(c)->disposed.push_back(0); },
                               [](const char*, void*) {}, this);
    Record* a = other->Register(5, &owner1);
    other->Link(other->Register(6, &owner1), a);
    delete other;
    EXPECT_TRUE(disposed.empty());
}

}  // namespace
}  // namespace newtonlink
