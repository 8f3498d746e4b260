// Fuzzes single page images inside an otherwise sound file: byte 0 picks
// the page to replace, the rest is its image (padded with zeros).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "db_fuzz_common.h"
#include "db_seed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = vx::db::fuzz::seedFile(60, 300);
    if (size < 1) return 0;
    size_t pages = (base.size() - vx::db::kHeaderSize) / vx::db::kPageSize;
    size_t page = data[0] % pages;
    std::vector<uint8_t> file = base;
    uint8_t* p = &file[vx::db::kHeaderSize + page * vx::db::kPageSize];
    std::memset(p, 0, vx::db::kPageSize);
    std::memcpy(p, data + 1, std::min<size_t>(size - 1, vx::db::kPageSize));
    vx::db::MemoryVfs vfs;
    vfs.keepDurable = false;
    vfs.put("p.db", std::move(file));
    vx::db::fuzz::exercise(vfs, "p.db");
    return 0;
}
