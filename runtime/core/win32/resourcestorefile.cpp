#include "runtime/core/win32/resourcestorefile.h"

#include <windows.h>

#include "runtime/core/image/imageformat.h"
#include "runtime/core/win32/loader.h"

namespace vx {
namespace {

struct MappedStore {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Maps the whole file read-only and returns the part from `offset` on; an
// empty store when the file is missing, empty or shorter than the offset.
MappedStore MapFrom(const char* path, uint32_t offset) {
    MappedStore store;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return store;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    HANDLE mapping = nullptr;
    if (high == 0 && size != INVALID_FILE_SIZE && size > offset)
        mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);  // the mapping keeps the file open
    if (!mapping) return store;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);  // and the view keeps the mapping
    if (!view) return store;
    store.bytes = static_cast<const uint8_t*>(view) + offset;
    store.size = size - offset;
    return store;
}

const MappedStore& Store() {
    static const MappedStore store = [] {
        const uint32_t offset = ResourceStoreOffset();
        if (offset == image::kNoResourceStore) return MappedStore{};
        if (offset == 0) return MapFrom(image::kLooseResourceStoreName, 0);
        char path[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
        return n > 0 && n < sizeof path ? MapFrom(path, offset) : MappedStore{};
    }();
    return store;
}

}  // namespace

bool FindResourceStoreEntry(int32_t index, image::StoreEntry* entry) {
    const MappedStore& store = Store();
    return image::FindStoreEntry(store.bytes, store.size, index, entry);
}

}  // namespace vx
