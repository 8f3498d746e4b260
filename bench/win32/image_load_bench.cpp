// The time to load, link and fix up an application image (from reading the
// executable to the moment the entry routine would be called), beside a
// plain read of the same bytes from the same file, in one run; the best of
// several rounds of each, and the first load, which also builds the index of
// entry names. Not a test.
//
// Usage: image_load_bench APPLICATION_EXE
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/benchclock.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/text/string.h"
#include "runtime/core/win32/entrytable.h"
#include "runtime/core/win32/loader.h"
#include "runtime/main/win32/runtimemain.h"

namespace {

constexpr int kRounds = 200;

using bench::Clock;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The image's bytes as the loader finds them: from `offset` to the file's end.
bool PlainRead(const char* path, uint32_t offset, std::vector<uint8_t>* bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE && size > offset &&
              SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    if (ok) {
        bytes->resize(size - offset);
        DWORD got = 0;
        ok = ReadFile(file, bytes->data(), DWORD(bytes->size()), &got, nullptr) && got == bytes->size();
    }
    CloseHandle(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_load_bench APPLICATION_EXE\n");
        return 2;
    }
    const char* path = argv[1];
    vx::InstallEntryTable(vx::GeneratedEntryTable());
    vx::RuntimeHeapInit();
    vx::StringLockInit();
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const uint32_t offset = module ? vx::ImageOffsetOf(module) : 0;
    if (offset == 0) {
        std::fprintf(stderr, "%s carries no image\n", path);
        return 1;
    }
    double load = 1e30, copy = 1e30, first = 0;
    size_t bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        vx::ImageBlock blocks[vx::image::kBlockCount];
        const Clock::time_point start = Clock::now();
        const bool loaded = vx::ReadImageBlocks(path, offset, blocks) && vx::PrepareImage(blocks) != nullptr;
        const Clock::time_point end = Clock::now();
        if (!loaded) {
            std::fprintf(stderr, "the image did not load\n");
            return 1;
        }
        if (round == 0) first = Microseconds(end - start);
        load = std::min(load, Microseconds(end - start));

        std::vector<uint8_t> plain;
        const Clock::time_point copyStart = Clock::now();
        if (!PlainRead(path, offset, &plain)) return 1;
        copy = std::min(copy, Microseconds(Clock::now() - copyStart));
        bytes = plain.size();
    }
    std::printf("image bytes:               %zu\n", bytes);
    std::printf("load, link and fix up:     %.1f us (best of %d)\n", load, kRounds);
    std::printf("first load (builds the entry-name index): %.1f us\n", first);
    std::printf("plain read of the bytes:   %.1f us (best of %d)\n", copy, kRounds);
    std::printf("ratio load / plain read:   %.2f\n", load / copy);
    std::printf("goal: under 1000 us:       %s\n", load < 1000 ? "met" : "not met");
    return 0;
}
