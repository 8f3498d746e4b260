// The runtime heap: a size-class allocator over the system heap, guarded by
// its own lock. Requests of up to 63 words come from 64 free lists carved out
// of 8192-byte chunks and never go back to the system; larger requests go to
// the system heap directly. Release takes the size that was requested.
//
// Internal records (list nodes, class objects, handler records) carry an
// 8-byte prefix { requested size, guard word } that release checks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx {

constexpr size_t kHeapSmallMaxWords = 63;
constexpr size_t kHeapSmallMaxBytes = kHeapSmallMaxWords * 4;
constexpr size_t kHeapChunkBytes = 8192;
constexpr uint32_t kRecordGuard = 0xDEADBEEFu;
constexpr uint32_t kRecordGuardReleased = 0xDEADDEADu;
constexpr size_t kRecordPrefixBytes = 8;

// Must run once before a second thread uses the heap.
void RuntimeHeapInit();

// n > 0. Returns null when the system heap refuses (callers that cannot cope
// use RuntimeHeapAllocateOrDie).
void* RuntimeHeapAllocate(size_t n);
// p from RuntimeHeapAllocate(n) with the same n; null is ignored.
void RuntimeHeapRelease(void* p, size_t n);
// As RuntimeHeapAllocate, but memory exhaustion ends the process.
void* RuntimeHeapAllocateOrDie(size_t n);

// Records with the guard prefix; zero-filled. Release checks the guard.
void* RuntimeAllocateRecord(size_t n);
void RuntimeReleaseRecord(void* record);

// Bytes currently allocated through the small-block path.
uint32_t RuntimeHeapBytesInUse();

// Memory exhaustion: runs the emergency clean-up, then ends the process.
[[noreturn]] void RuntimeOutOfMemory(size_t requested);
using EmergencyCleanup = void (*)();
void SetEmergencyCleanup(EmergencyCleanup cleanup);

// Fault injection for tests: the Nth system allocation from now fails
// (1 = the next one); 0 switches it off.
void SetHeapSystemFailureForTesting(int nth);
// Hook that replaces the process exit on memory exhaustion in tests.
using OutOfMemoryExit = void (*)();
void SetOutOfMemoryExitForTesting(OutOfMemoryExit exit);

}  // namespace vx
