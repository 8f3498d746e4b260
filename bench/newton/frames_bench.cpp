// Flatten and Unflatten of a structure of about 100,000 frames objects
// (20,000 frames, each with a string, a real and an array holding a string,
// all sharing one string and pointing back at the root array) through the
// FD_ routines, beside a baseline that copies the same number of 32-bit
// words into a buffer and back. Goal: under 200 ns per object for flatten
// and unflatten together. Best of 5 runs (or of the count given, for a
// profiler).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugins/newtonlink/dil2/dil2.h"

namespace {

using Clock = std::chrono::steady_clock;

DIL_Error Collect(const void* p, int32_t n, void* context) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return 0;
}

struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at;
};
DIL_Error Feed(void* p, int32_t n, void* context) {
    auto* s = static_cast<Source*>(context);
    if (size_t(n) > s->bytes->size() - s->at) return -1;
    std::memcpy(p, s->bytes->data() + s->at, size_t(n));
    s->at += size_t(n);
    return 0;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    constexpr int kFrames = 20000;
    FD_RealStartup(0, 8);
    const FD_Handle root = FD_MakeArray(0, nullptr), shared = FD_MakeString("shared kind");
    int objects = 2;
    for (int i = 0; i < kFrames; ++i) {
        const FD_Handle f = FD_MakeFrame(), tags = FD_MakeArray(0, "tags");
        FD_SetFrameSlot(f, "name", FD_MakeString("entry name"));
        FD_SetFrameSlot(f, "id", FD_MakeInt(i));
        FD_SetFrameSlot(f, "score", FD_MakeReal(i * 0.5));
        FD_AppendArraySlot(tags, FD_MakeString("tag"));
        FD_SetFrameSlot(f, "tags", tags);
        FD_SetFrameSlot(f, "kind", shared);
        FD_SetFrameSlot(f, "root", root);
        FD_AppendArraySlot(root, f);
        objects += 5;
    }
    double bestFlatten = 1e9, bestUnflatten = 1e9, bestBaseline = 1e9;
    size_t streamBytes = 0;
    for (int run = 0; run < runs; ++run) {
        std::vector<uint8_t> stream;
        stream.reserve(4 << 20);
        const auto t0 = Clock::now();
        if (FD_Flatten(root, Collect, &stream) != 0) return 1;
        const auto t1 = Clock::now();
        Source source{&stream, 0};
        const FD_Handle copy = FD_Unflatten(Feed, &source);
        const auto t2 = Clock::now();
        if (!FD_IsArray(copy) || FD_GetLength(copy) != kFrames) return 1;
        FD_DeepDispose(copy);
        streamBytes = stream.size();
        bestFlatten = std::min(bestFlatten, Seconds(t0, t1));
        bestUnflatten = std::min(bestUnflatten, Seconds(t1, t2));

        // Baseline: as many words out to a buffer and back, one call each way.
        std::vector<uint32_t> words(size_t(objects) * 3, 7), back(words.size());
        std::vector<uint8_t> buffer;
        const auto b0 = Clock::now();
        Collect(words.data(), int32_t(words.size() * 4), &buffer);
        Source again{&buffer, 0};
        Feed(back.data(), int32_t(back.size() * 4), &again);
        const auto b1 = Clock::now();
        if (back[words.size() - 1] != 7) return 1;
        bestBaseline = std::min(bestBaseline, Seconds(b0, b1));
    }
    const double perObject = (bestFlatten + bestUnflatten) * 1e9 / objects;
    std::printf("objects                 %d (stream %zu bytes)\n", objects, streamBytes);
    std::printf("flatten                 %.2f ms\n", bestFlatten * 1e3);
    std::printf("unflatten               %.2f ms\n", bestUnflatten * 1e3);
    std::printf("per object, both ways   %.1f ns (goal under 200 ns: %s)\n", perObject, perObject < 200 ? "met" : "missed");
    std::printf("baseline word copy      %.2f ms; ratio %.1fx\n", bestBaseline * 1e3,
                (bestFlatten + bestUnflatten) / bestBaseline);
    FD_Shutdown();
    return 0;
}
