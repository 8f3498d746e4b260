// Runtime strings: immutable, reference-counted byte strings in the system's
// 8-bit code page. A handle is a pointer to a StringRecord; null is the empty
// string, and no record of length 0 is ever created.
//
// String record (16 bytes on i686):
//   offset 0   refCount    signed 32   1 at creation
//   offset 4   text        pointer     the text buffer
//   offset 8   bufferSize  signed 32   length + 2 for runtime-made strings
//   offset 12  length      signed 32   text bytes, > 0
// Text buffer: byte 0 = min(length, 255), bytes 1..length the text, then NUL.
//
// Every reference-count change happens inside the process-wide string lock.
// Routines return owned handles (count raised); arguments are borrowed.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct StringRecord {
    int32_t refCount;
    uint8_t* text;
    int32_t bufferSize;
    int32_t length;
};

typedef StringRecord* StringHandle;

void RuntimeLockString(StringHandle s);
void RuntimeUnlockString(StringHandle s);
// New string from a byte range (plug-in interface).
StringHandle VEXABuildString(const char* bytes, int32_t length);

}  // extern "C"

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(StringRecord) == 16, "string record layout");
static_assert(offsetof(StringRecord, text) == 4, "string record layout");
static_assert(offsetof(StringRecord, bufferSize) == 8, "string record layout");
static_assert(offsetof(StringRecord, length) == 12, "string record layout");
#endif

namespace vx {

// 16 on i686 (asserted above); wider where pointers are.
constexpr size_t kStringRecordSize = sizeof(StringRecord);
// Longest text whose buffer size (length + 2) still fits the record's field.
constexpr int32_t kMaxStringLength = 0x7FFFFFFF - 2;

// Must run once at start-up before a second thread touches strings.
void StringLockInit();
// Until this is called, strings belong to the UI thread alone and their
// counts change without taking the string lock; the thread-starting code
// calls it before a further thread exists, and it cannot be undone.
void StringsSharedBetweenThreads();

// New string holding bytes[0..n); null for n <= 0 or when the text buffer
// cannot be allocated.
StringHandle NewString(const char* bytes, int32_t n);
// New string from a NUL-terminated text.
StringHandle NewStringFromCString(const char* text);
// Reserves a string of length n (> 0) whose text the caller fills before
// sharing it, its buffer with room for max(n, room) bytes of text; null when
// n <= 0 or the buffer cannot be allocated.
StringHandle AllocateString(int32_t n, int32_t room = 0);
// Length and text of a possibly null handle.
inline int32_t StringLength(StringHandle s) { return s ? s->length : 0; }
inline const char* StringBytes(StringHandle s) { return s ? reinterpret_cast<const char*>(s->text + 1) : ""; }
// Returns s with its count raised (handles shared by substring routines).
StringHandle ShareString(StringHandle s);
// For a producer that keeps a reference to the last string it handed out
// (a stream's last line): when that reference is the only one left and the
// buffer holds n bytes, the string is rewritten to bytes[0..n) and returned
// with its count raised for the receiver; otherwise null, and the producer
// makes a new string. n > 0. Inline: a stream calls it for every line.
inline StringHandle RewriteUnsharedString(StringHandle kept, const char* bytes, int32_t n) {
    if (!kept || n > kept->bufferSize - 2) return nullptr;
    // A count of 1 is the producer's own reference: no other thread holds
    // the string, so none can change the count while it is rewritten. The
    // acquire load orders the rewrite after the last holder's release.
    if (__atomic_load_n(&kept->refCount, __ATOMIC_ACQUIRE) != 1) return nullptr;
    kept->refCount = 2;
    // Lines are mostly a few bytes long, and for those the platform's memcpy
    // costs more than a loop.
    constexpr int32_t kShortCopy = 16;
    uint8_t* text = kept->text;
    if (n > kShortCopy) {
        __builtin_memcpy(text + 1, bytes, size_t(n));
    } else {
        for (int32_t i = 0; i < n; ++i) text[i + 1] = uint8_t(bytes[i]);
    }
    text[0] = uint8_t(n < 256 ? n : 255);
    text[n + 1] = 0;
    kept->length = n;
    return kept;
}
// Bytes [offset, offset + count) of s, within its length: s itself (shared)
// when that is all of it, null when count <= 0, else a new string.
StringHandle SubString(StringHandle s, int32_t offset, int32_t count);

}  // namespace vx
