// Wrapping frames handles that are already registered, as newtonlink's wrap
// does for a value it has shown before: the pointer test of the frames
// library, the owner from the registry's table and a reference on it; beside a
// baseline that finds the owner by index in a plain table. 1,000,000
// handles, each wrapped once per run, shuffled and in the order they were
// made; best of 5 runs.
// Goal: under 100 ns per wrap.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "plugins/newtonlink/dil2/dil2.h"
#include "plugins/newtonlink/registry/registry.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kHandles = 1000000;

struct Owner {
    int32_t references = 1;
};

template <typename Run>
double BestNs(Run run) {
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        run();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kHandles;
        best = std::min(best, ns);
    }
    return best;
}

}  // namespace

int main() {
    if (FD_RealStartup(0, 8) != 0) return 1;
    std::vector<Owner> owners(kHandles);
    std::vector<FD_Handle> handles(kHandles);
    newtonlink::Registry registry([](uint32_t, void*) {}, [](const char*, void*) {}, nullptr);
    for (int i = 0; i < kHandles; ++i) {
        handles[size_t(i)] = FD_MakeFrame();
        registry.Register(handles[size_t(i)], &owners[size_t(i)]);
    }
    std::vector<int> order(kHandles);
    for (int i = 0; i < kHandles; ++i) order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));

    int64_t sink = 0;
    auto wrapAll = [&](const std::vector<int>& sequence) {
        return BestNs([&] {
            for (int i : sequence) {
                const FD_Handle h = handles[size_t(i)];
                if (!FD_IsPointerObject(h)) continue;
                if (void* owner = registry.OwnerOf(h)) ++static_cast<Owner*>(owner)->references;
            }
        });
    };
    auto tableAll = [&](const std::vector<int>& sequence) {
        return BestNs([&] {
            for (int i : sequence) {
                if (!FD_IsPointerObject(handles[size_t(i)])) continue;
                ++owners[size_t(i)].references;
            }
        });
    };
    std::vector<int> inOrder(kHandles);
    for (int i = 0; i < kHandles; ++i) inOrder[size_t(i)] = i;
    for (const auto& run : {std::make_pair("shuffled", &order), std::make_pair("in order made", &inOrder)}) {
        const double wrap = wrapAll(*run.second), table = tableAll(*run.second);
        std::printf("wrap of %d registered handles, %s: %.1f ns each; by index in a plain table: %.1f ns; "
                    "ratio %.2f (goal under 100 ns)\n",
                    kHandles, run.first, wrap, table, wrap / table);
    }
    for (const Owner& o : owners) sink += o.references;
    std::printf("(%lld references)\n", static_cast<long long>(sink));
    FD_Shutdown();
    return 0;
}
