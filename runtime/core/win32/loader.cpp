/*
 * Loads the application image and starts it. LoadApplicationImage takes the image offset from the
 * locator resource of the running executable. It reads the four blocks either from that offset in
 * the executable or from loose files. PrepareImage then records the blocks in g_image, links them,
 * applies the data fixups and checks the entry address before the routine is called. Each failure
 * shows one start-up message box and makes LoadApplicationImage return false. ReadLocator also
 * stores the resource store offset that ResourceStoreOffset reports later.
 */
#include "runtime/core/win32/loader.h"

#include <windows.h>

#include "runtime/core/base/heap.h"
#include "runtime/core/image/imagecontainer.h"
#include "runtime/core/image/imageformat.h"
#include "runtime/core/win32/imagelink.h"
#include "runtime/core/text/string.h"

namespace vx {
namespace {

using namespace vx::image;

// Stays 0 until ReadLocator reads a locator that gives a nonzero image offset.
uint32_t g_resourceStoreOffset = 0;

const char kImageMissingMessage[] =
    "The application could not be loaded because its image could not be found or is incomplete.";

// The code block must be executable: data execution prevention stops code
// in ordinary heap memory at its first instruction.
uint8_t* AllocateBlock(int index, uint32_t size) {
    // Only the code block gets executable pages from VirtualAlloc; the other blocks come from the
    // runtime heap. A size of 0 still allocates 1 byte, so a null result means failure, never an
    // empty block.
    if (index == kCodeBlock) {
        return static_cast<uint8_t*>(
            VirtualAlloc(nullptr, size ? size : 1, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    }
    return static_cast<uint8_t*>(RuntimeHeapAllocate(size ? size : 1));
}

// ReadFile may deliver fewer bytes than asked, so the read loops. A read of 0 bytes means end of
// file and fails, so a short file cannot make the loop spin forever.
bool ReadExactly(HANDLE file, void* buffer, uint32_t size) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(file, p, size, &got, nullptr) || got == 0) return false;
        p += got;
        size -= got;
    }
    return true;
}

// Returns 0 when the module has no locator resource or ReadImageLocator gives 0. Only a nonzero
// offset updates g_resourceStoreOffset.
uint32_t ReadLocator(HMODULE module) {
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(kLocatorResourceId), kLocatorResourceType);
    if (!resource) return 0;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* locator = loaded ? LockResource(loaded) : nullptr;
    uint32_t store = 0;
    uint32_t offset = ReadImageLocator(static_cast<const uint8_t*>(locator), SizeofResource(module, resource), &store);
    if (offset != 0) g_resourceStoreOffset = store;
    return offset;
}

// Reads the four length-prefixed blocks that start at `offset` in the
// executable. Every length is checked against what the file still holds.
bool ReadEmbeddedImage(const char* path, uint32_t offset, ImageBlock (&blocks)[kBlockCount]) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    DWORD high = 0;
    DWORD fileSize = GetFileSize(file, &high);
    // Files of 4 GiB or more (nonzero high word) and offsets at or past the end are refused before
    // any block is read.
    if (high == 0 && fileSize != INVALID_FILE_SIZE && offset < fileSize &&
        SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
        // left counts the bytes after the current position, so an oversized length fails before
        // allocation. For example, a 100-byte file with offset 90 leaves 10 bytes; the length word
        // leaves 6, so a block length of 7 is refused.
        uint32_t left = fileSize - offset;
        ok = true;
        for (int i = 0; ok && i < kBlockCount; ++i) {
            uint8_t lengthWord[4];
            ok = left >= 4 && ReadExactly(file, lengthWord, 4);
            if (!ok) break;
            left -= 4;
            uint32_t size = ReadLE32(lengthWord);
            ok = size <= left && (blocks[i].bytes = AllocateBlock(i, size)) != nullptr &&
                 ReadExactly(file, blocks[i].bytes, size);
            blocks[i].size = size;
            left -= ok ? size : 0;
        }
    }
    CloseHandle(file);
    return ok;
}

// The block comes from the fixed file name for its index. An empty file yields a one-byte
// allocation recorded with size 0.
bool ReadLooseFile(int index, ImageBlock* block) {
    HANDLE file =
        CreateFileA(kLooseFileNames[index], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    bool ok = high == 0 && size != INVALID_FILE_SIZE && (block->bytes = AllocateBlock(index, size)) != nullptr &&
              ReadExactly(file, block->bytes, size);
    block->size = ok ? size : 0;
    CloseHandle(file);
    return ok;
}

}  // namespace

uint32_t ResourceStoreOffset() { return g_resourceStoreOffset; }

uint32_t ImageOffsetOf(HMODULE module) { return ReadLocator(module); }

bool ReadImageBlocks(const char* executable, uint32_t offset, ImageBlock (&blocks)[kBlockCount]) {
    // A nonzero offset means an embedded image. For 0, the loose files are read in block order,
    // stopping at the first that fails.
    if (offset != 0) return ReadEmbeddedImage(executable, offset, blocks);
    for (int i = 0; i < kBlockCount; ++i)
        if (!ReadLooseFile(i, &blocks[i])) return false;
    return true;
}

EntryRoutine PrepareImage(ImageBlock (&blocks)[kBlockCount]) {
    // The entry routine's address is the first data word: an image without
    // it cannot run.
    if (blocks[kDataBlock].size < kDataHeaderSize) {
        ShowStartupMessage(kImageMissingMessage);
        return nullptr;
    }
    // Set before LinkImage and ApplyDataFixups, which read these fields through CurrentLinkTarget.
    g_image.code = blocks[kCodeBlock].bytes;
    g_image.codeSize = blocks[kCodeBlock].size;
    g_image.data = blocks[kDataBlock].bytes;
    g_image.dataSize = blocks[kDataBlock].size;
    StringHandle message = nullptr;
    if (!LinkImage(blocks[kLinkBlock].bytes, blocks[kLinkBlock].size, &message)) {
        ShowStartupMessage(StringBytes(message));
        // The failure text is a runtime string owned here, so it is unlocked once shown.
        RuntimeUnlockString(message);
        return nullptr;
    }
    if (!ApplyDataFixups(blocks[kFixupBlock].bytes, blocks[kFixupBlock].size)) {
        ShowStartupMessage(kDamagedImageMessage);
        return nullptr;
    }
    // Read only after the fixups have been applied to the data block.
    uint32_t entry = ReadLE32(g_image.data + kDataEntryRoutineOffset);
    uint32_t codeBase = uint32_t(reinterpret_cast<uintptr_t>(g_image.code));
    // Unsigned subtraction folds both bounds into one test. With codeBase 0x400000 and size
    // 0x1000, entry 0x400800 gives 0x800 and passes; 0x3FFFF0 wraps to a huge value and fails.
    if (entry - codeBase >= g_image.codeSize) {
        ShowStartupMessage(kDamagedImageMessage);
        return nullptr;
    }
    return reinterpret_cast<EntryRoutine>(uintptr_t(entry));
}

// No owner window, so it can be shown before any window exists.
void ShowStartupMessage(const char* text) { MessageBoxA(nullptr, text, "Message", MB_OK | MB_ICONINFORMATION); }

}  // namespace vx

using namespace vx;
using namespace vx::image;

extern "C" bool LoadApplicationImage(void) {
    char path[512];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ImageBlock blocks[kBlockCount];
    EntryRoutine routine = nullptr;
    // A return of sizeof path means the path was cut short; that counts as a missing image.
    // ReadLocator(nullptr) looks in the running executable.
    if (n > 0 && n < sizeof path && ReadImageBlocks(path, ReadLocator(nullptr), blocks)) {
        routine = PrepareImage(blocks);
    } else {
        ShowStartupMessage(kImageMissingMessage);
    }
    // Null after either failure path, and each path has already shown exactly one message.
    if (!routine) return false;
    routine();
    return true;
}
