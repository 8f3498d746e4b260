// Record layouts of the application image's data block, shared by the image
// builder and the runtime readers. All words are 32-bit little-endian and
// every record starts on a 4-byte boundary. References are offsets into the
// code or data block until the loader's fixups turn them into addresses.
//
// String constant (16 bytes, a string object with count 1): refCount = 1,
// data reference to the text, buffer size (= length), length. Its text sits
// right before it: length byte, characters, NUL, zeros to a 4-byte boundary.
// Application record: class count, class references; resource count,
// resource references (0 = empty slot).
// Class record: kind 1 (runtime class: name reference) or kind 0 (image class,
// fields listed below). Resource record: kind word, then the kind's layout.
// Window description: stream length, window stream (streamcodec.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::records {

constexpr uint32_t kRecordAlignment = 4;

// String constant record.
constexpr size_t kStringRefCountOffset = 0;
constexpr size_t kStringTextOffset = 4;
constexpr size_t kStringBufferSizeOffset = 8;
constexpr size_t kStringLengthOffset = 12;
constexpr size_t kStringConstantSize = 16;
constexpr uint32_t kStringConstantRefCount = 1;
constexpr uint32_t kStringLengthByteMax = 255;  // the text's length byte saturates

// Class records.
constexpr uint32_t kClassKindImage = 0;
constexpr uint32_t kClassKindRuntime = 1;
constexpr int32_t kNoSuperclass = -1;
constexpr uint32_t kInterfaceFlagMask = 0xFF;  // only the low byte of the flag counts

// Resource records.
constexpr uint32_t kResourcePicture = 1;
constexpr uint32_t kResourceMenuBar = 2;
constexpr uint32_t kResourceSettings = 4;
constexpr uint32_t kResourceCursor = 9;
constexpr uint32_t kResourceKindFirst = 1;
constexpr uint32_t kResourceKindLast = 10;

// Settings stream: a reserved byte and two reserved big-endian words lead it.
constexpr size_t kSettingsReservedWords = 2;

// Menu-bar stream.
constexpr int32_t kMenuKindOrdinary = 0;
constexpr int32_t kMenuKindTopPlaceholder = 1;
constexpr int32_t kMenuKindPlaceholder = 2;
constexpr int32_t kMenuNoIndex = int32_t(0x80000000u);
constexpr int32_t kMenuNoIndexAlt1 = int32_t(0x80000010u);
constexpr int32_t kMenuNoIndexAlt2 = int32_t(0x80100000u);
constexpr char kMenuSeparatorText[] = "-";
// Deepest item level below a top-level menu (level 0) that readers accept:
// the streams are read without recursion, but a menu nested deeper is no
// menu anyone can use, so it marks a damaged stream.
constexpr int kMenuMaxDepth = 32;

// Older compilers wrote two other values for "no index"; readers fold them.
inline int32_t NormalizeMenuIndex(int32_t index) {
    return index == kMenuNoIndexAlt1 || index == kMenuNoIndexAlt2 ? kMenuNoIndex : index;
}

// Window stream: control properties with a meaning of their own.
constexpr char kControlIndexProperty[] = "Index";
constexpr char kControlNameProperty[] = "Name";
constexpr int32_t kNoControlIndex = int32_t(0x80000000u);

}  // namespace vx::records
