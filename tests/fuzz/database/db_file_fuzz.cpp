// Fuzzes whole database files, and files left with a rollback journal.
// Input: byte 0 bit 0 set -> bytes 1..3 give a journal length L (big-endian),
// the next L bytes are the journal and the rest the file; else bytes 1.. are
// the file.
#include <cstddef>
#include <cstdint>

#include "db_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    vx::db::MemoryVfs vfs;
    vfs.keepDurable = false;
    size_t at = 1;
    if (data[0] & 1) {
        if (size < 4) return 0;
        size_t len = size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3];
        at = 4;
        if (len > size - at) len = size - at;
        vfs.put("f.db-journal", std::vector<uint8_t>(data + at, data + at + len));
        at += len;
    }
    vfs.put("f.db", std::vector<uint8_t>(data + at, data + size));
    vx::db::fuzz::exercise(vfs, "f.db");
    return 0;
}
